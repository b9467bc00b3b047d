// Arbitrary bytes through the ANSI interpreter onto the emulated text
// screen, in both text view modes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/console.hpp"
#include "display/art_reader.hpp"
#include "display/display.hpp"
#include "platform/machine.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pc::Machine& m = pc::machine();
  m.Reset(nullptr, nullptr);
  InitConsole();
  ResetDisplayState();
  const bool tall = size > 0 && (data[0] & 1);
  DisplaySpeed = size > 1 && (data[1] & 1) ? SpeedSlow : SpeedFast;

  AnsiDisplay display;
  if (!display.Prepare(tall ? AnsiScreen::Text80x50 : AnsiScreen::Text80x25)) std::abort();
  ArtReader reader;
  reader.OpenMemory({data, size});
  display.Stream(reader, nullptr);
  reader.Close();

  // The cursor never leaves the screen.
  if (m.cursor().column < 0 || m.cursor().column >= pc::kTextColumns || m.cursor().row < 0 ||
      m.cursor().row >= m.text_rows()) {
    std::abort();
  }
  display.Finish();
  return 0;
}
