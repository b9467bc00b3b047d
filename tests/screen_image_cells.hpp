// Reading the cells of a built-in ScreenImage by 1-based column and row.
#pragma once

#include <cstdint>
#include <string>

#include "common/screens.hpp"

inline uint8_t Char(const ScreenImage& image, int column, int row) {
  return image[static_cast<size_t>(((row - 1) * 80 + (column - 1)) * 2)];
}
inline uint8_t Attr(const ScreenImage& image, int column, int row) {
  return image[static_cast<size_t>(((row - 1) * 80 + (column - 1)) * 2 + 1)];
}
// `length` characters of a row from `column` on.
inline std::string Text(const ScreenImage& image, int column, int row, int length) {
  std::string s;
  for (int c = column; c < column + length; ++c) s += static_cast<char>(Char(image, c, row));
  return s;
}
