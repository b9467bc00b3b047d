// The miniature as the ANSI interpreter's view: never paced.
#pragma once

#include "display/ansi_interpreter.hpp"
#include "display/display_state.hpp"
#include "display/miniature.hpp"

class MiniatureView final : public AnsiView {
 public:
  int ViewCursorColumn() override { return MiniColumn; }
  int ViewCursorRow() override { return MiniLine; }
  void MoveTo(uint8_t column, uint8_t row) override { MiniMoveCursor(column, row); }
  void ViewClearToLineEnd() override {}
  void ViewClearScreen() override { MiniClear(); }
  void ViewPutChar(uint8_t ch) override { MiniPutChar(ch); }
  void ApplyColours(const AnsiColours& colours) override { MiniApplyColours(colours); }
  uint8_t Rows() const override { return ScreenRows; }
};
