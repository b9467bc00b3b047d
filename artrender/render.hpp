// One art file to a picture, drawn by the viewer's own display code on the
// emulated PC of this process.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/picture.hpp"

namespace artrender {

enum class Mode { Text80x25, Text80x50, Mini, Canvas };
enum class Kind { FromFile, Ansi, Rip };

struct RenderOptions {
  Mode mode = Mode::Text80x25;
  Kind kind = Kind::FromFile;
  int cell_width = 9;  // 8 or 9
  bool viewer_palette = false;
  // The most rows of text cells a canvas may have (0: no limit); art that
  // goes further is not drawn.
  int canvas_row_limit = 0;
  // The processor time one file may take to draw, in seconds (0: no limit).
  // Processor time rather than wall-clock time, so that what is given up on
  // does not depend on how busy the machine is or on -j.
  double time_limit = 0;
};

// The height in pixels of a canvas's row of text cells.
inline constexpr int kCanvasCellHeight = 16;

// What a render gives: a screen's picture whole, or the canvas as its text
// cells, drawn into pixels a row of cells at a time as the pixel rows are
// asked for, so that a tall canvas never lies in memory as pixels.
class ArtPicture {
 public:
  void SetScreen(pc::IndexedPicture picture);
  void SetCanvas(std::vector<uint8_t> cells, int rows, const uint32_t (&colours)[16], bool blink, int cell_width);

  int width() const { return width_; }
  int height() const { return height_; }
  const uint32_t* colours() const { return pixels_.colours; }
  // Pixel row `y` as colour numbers 0-15.
  const uint8_t* Row(int y);

 private:
  int width_ = 0, height_ = 0;
  pc::IndexedPicture pixels_;   // the screen, or the canvas's current row of cells
  std::vector<uint8_t> cells_;  // the canvas; empty for a screen
  int cell_row_ = -1;           // the row of cells now in `pixels_`
  bool blink_ = true;
  int cell_width_ = 9;
};

// Renders `bytes` (the whole file as read) as `options` say; the kind comes
// from the trailer or the extension of `host_name` unless overridden. False
// with a reason when it cannot be drawn: out of memory, past the canvas's row
// limit, or out of time.
bool RenderArt(std::string_view host_name, std::span<const uint8_t> bytes, const RenderOptions& options,
               ArtPicture& out, std::string* error);

}  // namespace artrender
