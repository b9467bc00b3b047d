// A small program on the emulated PC for the end-to-end tests and the idle
// benchmark: it fades in a framed screen, asks for a name and greets it.
// Typing "fail" ends it with a run-time error, "beep" sounds a tone.
#include "common/console.hpp"
#include "common/screens.hpp"
#include "platform/machine.hpp"
#include "platform/program.hpp"

namespace {

ScreenImage DemoImage() {
  ScreenImage image{};
  auto put = [&image](int column, int row, uint8_t ch, uint8_t attr) {
    const int at = ((row - 1) * 80 + (column - 1)) * 2;
    image[at] = ch;
    image[at + 1] = attr;
  };
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) put(column, row, ' ', 0x17);
  }
  // A double frame with a title bar.
  for (int column = 2; column <= 79; ++column) {
    put(column, 2, 0xCD, 0x1F);
    put(column, 24, 0xCD, 0x1F);
  }
  for (int row = 3; row <= 23; ++row) {
    put(2, row, 0xBA, 0x1F);
    put(79, row, 0xBA, 0x1F);
  }
  put(2, 2, 0xC9, 0x1F);
  put(79, 2, 0xBB, 0x1F);
  put(2, 24, 0xC8, 0x1F);
  put(79, 24, 0xBC, 0x1F);
  const char* title = " Console check ";
  for (int i = 0; title[i]; ++i) put(33 + i, 2, static_cast<uint8_t>(title[i]), 0x1E);
  for (int column = 10; column <= 70; ++column) {
    put(column, 6, 0xDB, static_cast<uint8_t>(column % 16));
    put(column, 7, 0xB0 + column % 3, 0x1B);
  }
  const char* blink = "Blinking text";
  for (int i = 0; blink[i]; ++i) put(34 + i, 10, static_cast<uint8_t>(blink[i]), 0x9F);
  return image;
}

}  // namespace

const pc::CommandLine pc::kCommandLine = {
    "console_demo", "", "A check of the console: a framed screen, a name asked and greeted.\n", nullptr};

void pc::ProgramMain() {
  InitConsole();
  FadeOut();
  ClearScreen();
  ShowScreenImage(DemoImage());
  FadeIn();

  CurrentAttribute = 0x1E;
  MoveCursor(5, 14);
  PutText("Your name: ");
  ShortString<20> name;
  ReadLine(name);

  if (name == "fail") pc::machine().RuntimeError(5, "access denied opening DEMO.DAT");
  if (name == "beep") {
    StartTone(440);
    DelayMs(200);
    StopTone();
  }
  CurrentAttribute = 0x1F;
  MoveCursor(5, 16);
  PutText("Hello, ");
  PutText(name);
  PutText("! Press a key.");
  while (!KeyWaiting()) {
  }
  while (KeyWaiting()) ReadKeyCode();
  MoveCursor(1, 25);
}
