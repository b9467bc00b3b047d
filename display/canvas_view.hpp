// A canvas as the ANSI interpreter's view: the text console's rules (an
// 80x25 window, wrap after column 80, CR, LF, backspace) except that where
// the console would scroll, the window moves down a canvas that grows, so
// no line of a long picture is lost. Art made for a wider screen (132 or 160
// columns) gets a window of its width.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "display/ansi_interpreter.hpp"

class CanvasView final : public AnsiView {
 public:
  static constexpr int kColumns = 80;  // unless set otherwise
  static constexpr int kMaxColumns = 255;
  static constexpr int kWindowRows = 25;

  // The window's width, 1 to kMaxColumns; set before anything is drawn.
  void SetColumns(int columns) { columns_ = columns; }
  int columns() const { return columns_; }

  int ViewCursorColumn() override { return column_; }
  int ViewCursorRow() override { return row_; }
  void MoveTo(uint8_t column, uint8_t row) override;
  void ViewClearToLineEnd() override;
  void ViewClearScreen() override;
  void ViewPutChar(uint8_t ch) override;
  void ApplyColours(const AnsiColours& colours) override { attribute_ = colours.TextAttribute(); }
  uint8_t Rows() const override { return kWindowRows; }
  uint8_t Columns() const override { return static_cast<uint8_t>(columns_); }

  // Character and attribute pairs, columns() to a row, for every row the art
  // reached with a character or a cleared line end.
  const std::vector<uint8_t>& cells() const { return cells_; }
  int rows() const { return static_cast<int>(cells_.size() / (2 * static_cast<size_t>(columns_))); }

  // Keeps at most `rows` rows (0: no limit), so that art running on for
  // millions of lines cannot grow the canvas beyond what its caller can use;
  // what would land below the limit is dropped and past_row_limit() says so.
  void SetRowLimit(int rows) { row_limit_ = rows; }
  bool past_row_limit() const { return past_row_limit_; }

 private:
  // The cell pair of the window's column and row, the canvas grown to hold it.
  uint8_t* Cell(int column, int row);
  void LineFeed();

  std::vector<uint8_t> cells_;
  int columns_ = kColumns;
  int top_ = 0;  // the canvas row (0-based) of the window's first row
  int column_ = 1, row_ = 1;
  uint8_t attribute_ = 7;
  // What rows not yet reached hold: the blank of the last clear.
  uint8_t blank_attribute_ = 7;
  int row_limit_ = 0;
  bool past_row_limit_ = false;
  std::array<uint8_t, 2 * kMaxColumns> dropped_row_{};  // where cells below the limit go
};
