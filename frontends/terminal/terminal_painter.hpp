// Turns frames of the emulated screen into the bytes that bring a terminal
// from what it shows to the new frame: a text screen cell for cell, a
// graphics screen as a mosaic of cells or as an image. It owns no terminal:
// bytes out only, so its output can be checked as it is.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frontends/terminal/terminal_style.hpp"
#include "platform/picture.hpp"

namespace frontends {

// What the emulated text screen shows.
struct TextScreen {
  int rows = 25;                       // 25 or 50, of 80 columns
  const uint8_t* cells = nullptr;      // character, attribute pairs
  std::array<uint32_t, 16> colours{};  // attribute colours as 0xRRGGBB
  int cursor_row = 0, cursor_column = 0;
  bool cursor_visible = false;
};

class PixelCanvas;  // an image protocol or symbol mosaic, through a library

class TerminalPainter {
 public:
  explicit TerminalPainter(const TerminalStyle& style);
  ~TerminalPainter();
  TerminalPainter(const TerminalPainter&) = delete;
  TerminalPainter& operator=(const TerminalPainter&) = delete;

  // The terminal's size in cells, and a cell's size in pixels when the
  // terminal tells (0: unknown). The next frame is drawn whole.
  void SetSize(int rows, int columns, int cell_width = 0, int cell_height = 0);
  // Whatever the terminal shows is unknown (after a suspend): the next frame
  // is drawn whole.
  void Invalidate() { valid_ = false; }

  // Append the bytes for the next frame to `out`; nothing if nothing changed.
  void PaintText(const TextScreen& screen, std::string& out);
  void PaintPicture(const pc::Picture& picture, std::string& out);

  // How many terminal rows the picture takes from the top: the prompt goes
  // on the row below.
  int bottom_row() const { return bottom_row_; }
  // Whether our window title is set over the user's, to be popped at the end.
  bool title_pushed() const { return title_pushed_; }
  const TerminalStyle& style() const { return style_; }

 private:
  // What one terminal cell shows, its colours as the terminal takes them
  // (TerminalColour). Blank cells show only their background, so their
  // foreground and blink are kAnyColour and false.
  struct Cell {
    char32_t glyph = 0;
    uint32_t fg = 0, bg = 0;
    bool blink = false;
    friend bool operator==(const Cell&, const Cell&) = default;
  };
  static constexpr uint32_t kAnyColour = 0xFF000000;

  // Starts a view of rows x columns cells from a terminal cleared to black.
  void ResetView(int rows, int columns, int top, int left, int shape, std::string& out);
  void SetCropTitle(int text_rows, std::string& out);
  void PaintMosaic(const pc::Picture& picture, std::string& out);
  void PaintImage(const pc::Picture& picture, std::string& out);
  // Sends the cells of want_ that differ from what the row shows.
  void EmitRow(int view_row, std::string& out);
  void ScaleDown(const pc::Picture& picture, int width, int height);
  void MoveTo(int row, int column, std::string& out);
  void SetPen(const Cell& cell, std::string& out);
  void AppendColour(bool foreground, uint32_t colour, std::string& out) const;
  void AppendGlyph(char32_t glyph, std::string& out) const;
  void Finish(size_t start, std::string& out);
  uint32_t Colour(uint32_t rgb) const { return TerminalColour(style_.colours, rgb); }

  TerminalStyle style_;
  int term_rows_ = 25, term_columns_ = 80;
  int cell_width_ = 0, cell_height_ = 0;

  // The part of the screen the terminal shows, and what each cell shows.
  bool valid_ = false;
  int shape_ = 0;  // text rows, or minus the graphics height
  int view_rows_ = 0, view_columns_ = 0, view_top_ = 0, view_left_ = 0;
  std::vector<Cell> shown_;  // view_rows_ x view_columns_
  std::vector<Cell> want_;   // one row as it should show
  int bottom_row_ = 0;
  bool title_pushed_ = false;

  // The terminal's own state, to send only what changes.
  int at_row_ = -1, at_column_ = -1;  // -1: unknown
  bool pen_valid_ = false;
  Cell pen_;
  int cursor_shown_ = -1;  // -1: unknown

  std::vector<uint32_t> scaled_;  // a graphics screen averaged down
  std::vector<uint32_t> column_sums_;
  std::vector<uint32_t> image_shown_;  // the last image sent, to send only a changed one
  std::unique_ptr<PixelCanvas> canvas_;
};

}  // namespace frontends
