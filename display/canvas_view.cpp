#include "display/canvas_view.hpp"

#include <algorithm>

uint8_t* CanvasView::Cell(int column, int row) {
  const size_t canvas_row = static_cast<size_t>(top_ + row - 1);
  if (row_limit_ > 0 && canvas_row >= static_cast<size_t>(row_limit_)) {
    past_row_limit_ = true;
    return &dropped_row_[static_cast<size_t>(column - 1) * 2];
  }
  const size_t columns = static_cast<size_t>(columns_);
  const size_t needed = (canvas_row + 1) * 2 * columns;
  if (cells_.size() < needed) {
    const size_t old = cells_.size();
    cells_.resize(needed);
    for (size_t i = old; i < needed; i += 2) {
      cells_[i] = ' ';
      cells_[i + 1] = blank_attribute_;
    }
  }
  return &cells_[(canvas_row * columns + static_cast<size_t>(column - 1)) * 2];
}

void CanvasView::MoveTo(uint8_t column, uint8_t row) {
  // As the console: 0 and positions outside the window are ignored.
  if (column < 1 || row < 1 || column > columns_ || row > kWindowRows) return;
  column_ = column;
  row_ = row;
}

void CanvasView::ViewClearToLineEnd() {
  uint8_t* cell = Cell(column_, row_);
  for (int column = column_; column <= columns_; ++column, cell += 2) {
    cell[0] = ' ';
    cell[1] = attribute_;
  }
}

void CanvasView::ViewClearScreen() {
  // The window's rows the canvas has so far; the rest become this blank
  // when the art reaches them.
  const int reached = rows();
  for (int row = top_; row < std::min(reached, top_ + kWindowRows); ++row) {
    uint8_t* cell = &cells_[static_cast<size_t>(row) * 2 * static_cast<size_t>(columns_)];
    for (int column = 0; column < columns_; ++column, cell += 2) {
      cell[0] = ' ';
      cell[1] = attribute_;
    }
  }
  blank_attribute_ = attribute_;
  column_ = 1;
  row_ = 1;
}

void CanvasView::LineFeed() {
  if (row_ < kWindowRows) {
    ++row_;
  } else {
    ++top_;  // where the console scrolls
  }
}

void CanvasView::ViewPutChar(uint8_t ch) {
  switch (ch) {
    case 7: return;  // the bell sounds; a picture has nothing to show of it
    case 8:
      if (column_ > 1) --column_;
      return;
    case 10: LineFeed(); return;
    case 13: column_ = 1; return;
    default: {
      uint8_t* cell = Cell(column_, row_);
      cell[0] = ch;
      cell[1] = attribute_;
      if (column_ < columns_) {
        ++column_;
      } else {
        column_ = 1;
        LineFeed();
      }
    }
  }
}
