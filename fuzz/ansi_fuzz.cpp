// Arbitrary bytes through the ANSI interpreter onto the emulated text
// screen, in both text view modes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/console.hpp"
#include "platform/machine.hpp"
#include "viewer/ansi_interpreter.hpp"
#include "viewer/art_reader.hpp"
#include "viewer/text_console_view.hpp"
#include "viewer/viewer_state.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pc::Machine& m = pc::machine();
  m.Reset(nullptr, nullptr);
  InitConsole();
  const bool tall = size > 0 && (data[0] & 1);
  SetTextMode(tall ? TextMode::Colour80x50 : TextMode::Colour80x25);
  ScreenRows = tall ? 50 : 25;
  DisplaySpeed = size > 1 && (data[1] & 1) ? SpeedSlow : SpeedFast;

  TextConsoleView view;
  AnsiInterpreter interpreter(view);
  ArtFile.OpenMemory({data, size});
  interpreter.ResetColours();
  interpreter.ApplyColours();
  do {
    interpreter.Step(ArtFile);
  } while (BytesLeft() > 0);
  ArtFile.Close();

  // The cursor never leaves the screen.
  if (m.cursor().column < 0 || m.cursor().column >= pc::kTextColumns || m.cursor().row < 0 ||
      m.cursor().row >= m.text_rows()) {
    std::abort();
  }
  return 0;
}
