// The text console as the ANSI interpreter's view: every character waits
// the display speed's milliseconds first.
#pragma once

#include "common/console.hpp"
#include "display/ansi_interpreter.hpp"
#include "display/display_state.hpp"

class TextConsoleView final : public AnsiView {
 public:
  int ViewCursorColumn() override { return CursorColumn(); }
  int ViewCursorRow() override { return CursorRow(); }
  // The console itself ignores 0 and positions outside the screen.
  void MoveTo(uint8_t column, uint8_t row) override { MoveCursor(column, row); }
  void ViewClearToLineEnd() override { ClearToLineEnd(); }
  void ViewClearScreen() override { ClearScreen(); }
  void ViewPutChar(uint8_t ch) override {
    DelayMs(DisplaySpeed);
    PutChar(ch);
  }
  void ApplyColours(const AnsiColours& colours) override { CurrentAttribute = colours.TextAttribute(); }
  uint8_t Rows() const override { return ScreenRows; }
};
