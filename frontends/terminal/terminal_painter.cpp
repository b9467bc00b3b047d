#include "frontends/terminal/terminal_painter.hpp"

#include <chafa.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "frontends/png.hpp"
#include "platform/cp437.hpp"

namespace frontends {

// A graphics screen through the image library: as an image in one of the
// terminals' protocols, or as a mosaic of symbols, its cells read back one
// by one so that only changed cells are sent. Remade when its geometry
// changes.
class PixelCanvas {
 public:
  PixelCanvas(PixelMode mode, int columns, int rows, int cell_width, int cell_height)
      : mode_(mode), columns_(columns), rows_(rows), cell_width_(cell_width), cell_height_(cell_height) {
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, columns, rows);
    chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
    // Pixel art: no dithering, which would add colours the screen has not.
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    if (mode == PixelMode::Symbols) {
      chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SYMBOLS);
      // Blocks, which every terminal font has and which keep pixel art
      // solid; no shades (they mix colours the screen does not show), lines
      // or letters.
      ChafaSymbolMap* symbols = chafa_symbol_map_new();
      chafa_symbol_map_add_by_tags(symbols,
                                   static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
      chafa_symbol_map_remove_by_tags(symbols,
                                      static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_STIPPLE | CHAFA_SYMBOL_TAG_BAD));
      chafa_canvas_config_set_symbol_map(config, symbols);
      chafa_symbol_map_unref(symbols);
      chafa_canvas_config_set_work_factor(config, 0.5f);
      // Each cell in two of the colours it covers, not their mean.
      chafa_canvas_config_set_color_extractor(config, CHAFA_COLOR_EXTRACTOR_MEDIAN);
    } else {
      chafa_canvas_config_set_pixel_mode(config, mode == PixelMode::Sixel   ? CHAFA_PIXEL_MODE_SIXELS
                                                 : mode == PixelMode::Kitty ? CHAFA_PIXEL_MODE_KITTY
                                                                            : CHAFA_PIXEL_MODE_ITERM2);
      chafa_canvas_config_set_cell_geometry(config, cell_width, cell_height);
    }
    canvas_ = chafa_canvas_new(config);
    chafa_canvas_config_unref(config);
    term_ = TermInfo();
  }
  ~PixelCanvas() {
    chafa_canvas_unref(canvas_);
    chafa_term_info_unref(term_);
  }
  PixelCanvas(const PixelCanvas&) = delete;
  PixelCanvas& operator=(const PixelCanvas&) = delete;

  bool Fits(PixelMode mode, int columns, int rows, int cell_width, int cell_height) const {
    return mode == mode_ && columns == columns_ && rows == rows_ && cell_width == cell_width_ &&
           cell_height == cell_height_;
  }

  // `pixels` 0x00RRGGBB, width x height.
  void Draw(const uint32_t* pixels, int width, int height) {
    rgba_.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (size_t i = 0; i < rgba_.size() / 4; ++i) {
      rgba_[i * 4] = static_cast<uint8_t>(pixels[i] >> 16);
      rgba_[i * 4 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
      rgba_[i * 4 + 2] = static_cast<uint8_t>(pixels[i]);
      rgba_[i * 4 + 3] = 0xFF;
    }
    chafa_canvas_draw_all_pixels(canvas_, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba_.data(), width, height, width * 4);
  }

  // The image as the terminal takes it.
  void AppendImage(std::string& out) {
    GString* printed = chafa_canvas_print(canvas_, term_);
    out.append(printed->str, printed->len);
    g_string_free(printed, TRUE);
  }

  // A symbol cell: its character and colours (0xRRGGBB).
  void CellAt(int column, int row, char32_t& glyph, uint32_t& fg, uint32_t& bg) {
    glyph = chafa_canvas_get_char_at(canvas_, column, row);
    gint f = 0, b = 0;
    chafa_canvas_get_colors_at(canvas_, column, row, &f, &b);
    fg = static_cast<uint32_t>(f) & 0xFFFFFF;
    bg = static_cast<uint32_t>(b) & 0xFFFFFF;
  }

 private:
  // The library's sequences for the image protocols, whatever TERM says:
  // we asked the terminal itself.
  static ChafaTermInfo* TermInfo() {
    ChafaTermInfo* info = chafa_term_db_get_fallback_info(chafa_term_db_get_default());
    const struct {
      ChafaTermSeq seq;
      const char* text;
    } kSequences[] = {
        {CHAFA_TERM_SEQ_BEGIN_SIXELS, "\x1bP%1;%2;%3q"},
        {CHAFA_TERM_SEQ_END_SIXELS, "\x1b\\"},
        {CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1, "\x1b_Ga=T,f=%1,s=%2,v=%3,c=%4,r=%5,m=1\x1b\\"},
        {CHAFA_TERM_SEQ_BEGIN_KITTY_IMAGE_CHUNK, "\x1b_Gm=1;"},
        {CHAFA_TERM_SEQ_END_KITTY_IMAGE_CHUNK, "\x1b\\"},
        {CHAFA_TERM_SEQ_END_KITTY_IMAGE, "\x1b_Gm=0\x1b\\"},
        {CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE, "\x1b]1337;File=inline=1;width=%1;height=%2;preserveAspectRatio=0:"},
        {CHAFA_TERM_SEQ_END_ITERM2_IMAGE, "\a"},
    };
    for (const auto& s : kSequences) {
      if (!chafa_term_info_have_seq(info, s.seq)) chafa_term_info_set_seq(info, s.seq, s.text, nullptr);
    }
    return info;
  }

  PixelMode mode_;
  int columns_, rows_, cell_width_, cell_height_;
  ChafaCanvas* canvas_ = nullptr;
  ChafaTermInfo* term_ = nullptr;
  std::vector<uint8_t> rgba_;
};

namespace {

constexpr char kSyncBegin[] = "\x1b[?2026h";
constexpr char kSyncEnd[] = "\x1b[?2026l";
// The window title saved before we set our own, and brought back.
constexpr char kPushTitle[] = "\x1b[22;0t";
constexpr char kPopTitle[] = "\x1b[23;0t";

// Unchanged cells between two changed ones are redrawn rather than jumped
// over when they are fewer than this: a cursor move costs about as much.
constexpr int kBridgeCells = 6;

void AppendNumber(std::string& out, unsigned value) {
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) out += digits[--n];
}

bool Blank(uint8_t ch) { return ch == 0x00 || ch == 0x20 || ch == 0xFF; }

void AppendBase64(std::string& out, const uint8_t* data, size_t size) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (size_t i = 0; i < size; i += 3) {
    const uint32_t n = uint32_t{data[i]} << 16 | (i + 1 < size ? uint32_t{data[i + 1]} << 8 : 0) |
                       (i + 2 < size ? uint32_t{data[i + 2]} : 0);
    out += kAlphabet[n >> 18];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < size ? kAlphabet[(n >> 6) & 63] : '=';
    out += i + 2 < size ? kAlphabet[n & 63] : '=';
  }
}

// The picture as a four-bit PNG, as small as it gets: a graphics screen has
// at most 16 colours. Empty if it has more.
std::string IndexedPng(const pc::Picture& picture) {
  uint32_t colours[16];
  int count = 0;
  std::vector<uint8_t> indices(picture.pixels.size());
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    const uint32_t rgb = picture.pixels[i];
    int k = 0;
    while (k < count && colours[k] != rgb) ++k;
    if (k == count) {
      if (count == 16) return "";
      colours[count++] = rgb;
    }
    indices[i] = static_cast<uint8_t>(k);
  }
  for (int k = count; k < 16; ++k) colours[k] = 0;
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* file = open_memstream(&buffer, &size);
  if (file == nullptr) return "";
  IndexedRows rows;
  rows.width = picture.width;
  rows.height = picture.height;
  rows.colours = colours;
  rows.row = [&](int y) { return &indices[static_cast<size_t>(y) * static_cast<size_t>(picture.width)]; };
  const bool ok = WriteIndexedPng(file, "terminal image", rows);
  std::fclose(file);
  std::string png = ok ? std::string(buffer, size) : "";
  std::free(buffer);
  return png;
}

}  // namespace

TerminalPainter::TerminalPainter(const TerminalStyle& style) : style_(style) {}

TerminalPainter::~TerminalPainter() = default;

void TerminalPainter::SetSize(int rows, int columns, int cell_width, int cell_height) {
  term_rows_ = std::max(1, rows);
  term_columns_ = std::max(1, columns);
  cell_width_ = cell_width;
  cell_height_ = cell_height;
  valid_ = false;
}

void TerminalPainter::ResetView(int rows, int columns, int top, int left, int shape, std::string& out) {
  view_rows_ = rows;
  view_columns_ = columns;
  view_top_ = top;
  view_left_ = left;
  shape_ = shape;
  // Clear the whole terminal to black (terminals fill with the current
  // background), so that no theme colour frames the picture, and so that
  // black cells need not be sent.
  const uint32_t black = Colour(0);
  out += "\x1b[0;";
  AppendColour(false, black, out);
  out += "m\x1b[H\x1b[2J";
  // Kitty keeps images over a cleared screen.
  if (style_.pixels == PixelMode::Kitty) out += "\x1b_Ga=d,d=A\x1b\\";
  pen_valid_ = false;
  at_row_ = at_column_ = 0;
  shown_.assign(static_cast<size_t>(rows * columns), Cell{U' ', kAnyColour, black, false});
  image_shown_.clear();
  valid_ = true;
}

// A cropped text screen says so in the window title: which part of it shows.
// The user's title comes back once all of it fits again, or at the end.
void TerminalPainter::SetCropTitle(int text_rows, std::string& out) {
  const bool cropped = text_rows > 0 && (view_rows_ < text_rows || view_columns_ < pc::kTextColumns);
  if (!cropped) {
    if (title_pushed_) out += kPopTitle;
    title_pushed_ = false;
    return;
  }
  if (!title_pushed_) out += kPushTitle;
  title_pushed_ = true;
  char title[128];
  std::snprintf(title, sizeof title, "\x1b]2;%dx%d screen cropped: rows %d-%d, columns %d-%d shown\x1b\\",
                pc::kTextColumns, text_rows, view_top_ + 1, view_top_ + view_rows_, view_left_ + 1,
                view_left_ + view_columns_);
  out += title;
}

void TerminalPainter::PaintText(const TextScreen& screen, std::string& out) {
  const size_t start = out.size();
  const int text_rows = screen.rows;
  const int rows = std::min(term_rows_, text_rows);
  const int columns = std::min(term_columns_, pc::kTextColumns);
  const int cursor_row = std::clamp(screen.cursor_row, 0, text_rows - 1);
  const int cursor_column = std::clamp(screen.cursor_column, 0, pc::kTextColumns - 1);

  // A terminal smaller than the screen shows the part holding the cursor.
  int top = std::clamp(view_top_, 0, text_rows - rows);
  if (cursor_row < top) top = cursor_row;
  if (cursor_row >= top + rows) top = cursor_row - rows + 1;
  int left = std::clamp(view_left_, 0, pc::kTextColumns - columns);
  if (cursor_column < left) left = cursor_column;
  if (cursor_column >= left + columns) left = cursor_column - columns + 1;

  out += kSyncBegin;
  if (!valid_ || rows != view_rows_ || columns != view_columns_ || top != view_top_ || left != view_left_ ||
      text_rows != shape_) {
    ResetView(rows, columns, top, left, text_rows, out);
    SetCropTitle(text_rows, out);
  }
  const size_t before_rows = out.size();
  const bool hide_while_drawing = cursor_shown_ == 1;
  if (hide_while_drawing) out += "\x1b[?25l";
  const size_t rows_start = out.size();

  std::array<uint32_t, 16> colours;
  for (int i = 0; i < 16; ++i) colours[static_cast<size_t>(i)] = Colour(screen.colours[static_cast<size_t>(i)]);
  want_.resize(static_cast<size_t>(view_columns_));
  for (int row = 0; row < view_rows_; ++row) {
    const uint8_t* cells = screen.cells + ((view_top_ + row) * pc::kTextColumns + view_left_) * 2;
    for (int c = 0; c < view_columns_; ++c) {
      const uint8_t ch = cells[2 * c], attr = cells[2 * c + 1];
      Cell& cell = want_[static_cast<size_t>(c)];
      cell.bg = colours[(attr >> 4) & 7];
      if (Blank(ch)) {
        cell = Cell{U' ', kAnyColour, cell.bg, false};
      } else {
        cell.glyph = style_.charset == Charset::Utf8 ? pc::Cp437ToUnicode(ch) : static_cast<char32_t>(Cp437ToAscii(ch));
        cell.fg = colours[attr & 15];
        cell.blink = (attr & 0x80) != 0;
      }
    }
    EmitRow(row, out);
  }
  const bool drew_cells = out.size() != rows_start;
  if (!drew_cells) out.resize(before_rows);
  if (hide_while_drawing && drew_cells) cursor_shown_ = 0;

  if (screen.cursor_visible) {
    MoveTo(cursor_row - view_top_, cursor_column - view_left_, out);
    if (cursor_shown_ != 1) out += "\x1b[?25h";
    cursor_shown_ = 1;
  } else if (cursor_shown_ != 0) {
    out += "\x1b[?25l";
    cursor_shown_ = 0;
  }
  Finish(start, out);
}

void TerminalPainter::PaintPicture(const pc::Picture& picture, std::string& out) {
  switch (style_.pixels) {
    case PixelMode::Sixel:
    case PixelMode::Kitty:
    case PixelMode::Iterm: PaintImage(picture, out); break;
    case PixelMode::Symbols:
    case PixelMode::HalfBlocks: PaintMosaic(picture, out); break;
  }
}

void TerminalPainter::PaintImage(const pc::Picture& picture, std::string& out) {
  const size_t start = out.size();
  // The cell's size in pixels, when the terminal does not say: a common one.
  const int cw = cell_width_ > 0 ? cell_width_ : 10, ch = cell_height_ > 0 ? cell_height_ : 20;
  // 4:3 in the terminal less its last row, so that the image never scrolls it.
  const int room_width = term_columns_ * cw, room_height = std::max(1, term_rows_ - 1) * ch;
  int width = std::min(room_width, room_height * 4 / 3);
  int height = width * 3 / 4;
  const int columns = std::max(1, (width + cw - 1) / cw), rows = std::max(1, (height + ch - 1) / ch);
  // Whole cells, scaled here (area average down, nearest up) so that the
  // library draws the pixels as they are.
  width = columns * cw;
  height = rows * ch;

  out += kSyncBegin;
  if (!valid_ || rows != view_rows_ || columns != view_columns_ || shape_ != -picture.height) {
    ResetView(rows, columns, 0, 0, -picture.height, out);
    SetCropTitle(0, out);
  }
  if (cursor_shown_ != 0) {
    out += "\x1b[?25l";
    cursor_shown_ = 0;
  }
  // Kitty and iTerm2 take a PNG and scale it to the cells themselves: the
  // picture at its own size, tens of kilobytes where raw pixels would be
  // megabytes.
  if (style_.pixels != PixelMode::Sixel && picture.pixels != image_shown_) {
    const std::string png = IndexedPng(picture);
    if (!png.empty()) {
      std::string data;
      AppendBase64(data, reinterpret_cast<const uint8_t*>(png.data()), png.size());
      out += "\x1b[H";
      if (style_.pixels == PixelMode::Kitty) {
        out += "\x1b_Ga=d,d=A\x1b\\";
        // In chunks of at most 4096 bytes, as the protocol asks.
        for (size_t at = 0; at < data.size(); at += 4096) {
          out += "\x1b_G";
          if (at == 0) {
            out += "a=T,f=100,q=2,c=";
            AppendNumber(out, static_cast<unsigned>(columns));
            out += ",r=";
            AppendNumber(out, static_cast<unsigned>(rows));
            out += ',';
          }
          out += at + 4096 < data.size() ? "m=1;" : "m=0;";
          out.append(data, at, 4096);
          out += "\x1b\\";
        }
      } else {
        out += "\x1b]1337;File=inline=1;size=";
        AppendNumber(out, static_cast<unsigned>(png.size()));
        out += ";width=";
        AppendNumber(out, static_cast<unsigned>(columns));
        out += ";height=";
        AppendNumber(out, static_cast<unsigned>(rows));
        out += ";preserveAspectRatio=0:";
        out += data;
        out += '\a';
      }
      at_row_ = at_column_ = -1;  // where the image left the cursor
      image_shown_ = picture.pixels;
      Finish(start, out);
      return;
    }
  }
  if (style_.pixels != PixelMode::Sixel && picture.pixels == image_shown_) {
    Finish(start, out);
    return;
  }
  ScaleDown(picture, width, height);
  if (scaled_ != image_shown_) {
    if (!canvas_ || !canvas_->Fits(style_.pixels, columns, rows, cw, ch)) {
      canvas_ = std::make_unique<PixelCanvas>(style_.pixels, columns, rows, cw, ch);
    }
    canvas_->Draw(scaled_.data(), width, height);
    // Kitty keeps every image it was sent: the last one goes first.
    if (style_.pixels == PixelMode::Kitty) out += "\x1b_Ga=d,d=A\x1b\\";
    out += "\x1b[H";
    canvas_->AppendImage(out);
    at_row_ = at_column_ = -1;  // where the image left the cursor
    image_shown_ = scaled_;
  }
  Finish(start, out);
}

// Area average of the picture onto width x height pixels: every picture pixel
// counts, so a one-pixel line still tints the cell it falls in.
void TerminalPainter::ScaleDown(const pc::Picture& picture, int width, int height) {
  const int source_width = picture.width, source_height = picture.height;
  scaled_.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  column_sums_.assign(static_cast<size_t>(source_width) * 3, 0);
  for (int y = 0; y < height; ++y) {
    const int y0 = y * source_height / height;
    const int y1 = std::max(y0 + 1, (y + 1) * source_height / height);
    std::fill(column_sums_.begin(), column_sums_.end(), 0u);
    for (int sy = y0; sy < y1; ++sy) {
      const uint32_t* row = &picture.pixels[static_cast<size_t>(sy) * static_cast<size_t>(source_width)];
      for (int sx = 0; sx < source_width; ++sx) {
        column_sums_[static_cast<size_t>(sx) * 3] += (row[sx] >> 16) & 0xFF;
        column_sums_[static_cast<size_t>(sx) * 3 + 1] += (row[sx] >> 8) & 0xFF;
        column_sums_[static_cast<size_t>(sx) * 3 + 2] += row[sx] & 0xFF;
      }
    }
    for (int x = 0; x < width; ++x) {
      const int x0 = x * source_width / width;
      const int x1 = std::max(x0 + 1, (x + 1) * source_width / width);
      uint32_t r = 0, g = 0, b = 0;
      for (int sx = x0; sx < x1; ++sx) {
        r += column_sums_[static_cast<size_t>(sx) * 3];
        g += column_sums_[static_cast<size_t>(sx) * 3 + 1];
        b += column_sums_[static_cast<size_t>(sx) * 3 + 2];
      }
      const uint32_t n = static_cast<uint32_t>((x1 - x0) * (y1 - y0));
      scaled_[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          ((r + n / 2) / n) << 16 | ((g + n / 2) / n) << 8 | ((b + n / 2) / n);
    }
  }
}

void TerminalPainter::PaintMosaic(const pc::Picture& picture, std::string& out) {
  const size_t start = out.size();
  // A terminal cell is about twice as tall as it is wide, so its upper and
  // lower halves are about square: 4:3 is 8 columns for every 3 rows.
  int rows = term_rows_;
  int columns = rows * 8 / 3;
  if (columns > term_columns_) {
    columns = term_columns_;
    rows = std::max(1, columns * 3 / 8);
  }
  columns = std::max(1, columns);

  out += kSyncBegin;
  if (!valid_ || rows != view_rows_ || columns != view_columns_ || view_top_ != 0 || view_left_ != 0 ||
      shape_ != -picture.height) {
    ResetView(rows, columns, 0, 0, -picture.height, out);
    SetCropTitle(0, out);
  }
  if (cursor_shown_ != 0) {
    out += "\x1b[?25l";
    cursor_shown_ = 0;
  }
  if (style_.pixels == PixelMode::Symbols && style_.charset == Charset::Utf8) {
    if (!canvas_ || !canvas_->Fits(PixelMode::Symbols, columns, rows, 0, 0)) {
      canvas_ = std::make_unique<PixelCanvas>(PixelMode::Symbols, columns, rows, 0, 0);
    }
    canvas_->Draw(picture.pixels.data(), picture.width, picture.height);
    want_.resize(static_cast<size_t>(columns));
    for (int row = 0; row < rows; ++row) {
      for (int c = 0; c < columns; ++c) {
        char32_t glyph;
        uint32_t fg, bg;
        canvas_->CellAt(c, row, glyph, fg, bg);
        fg = Colour(fg);
        bg = Colour(bg);
        want_[static_cast<size_t>(c)] =
            glyph == U' ' || fg == bg ? Cell{U' ', kAnyColour, bg, false} : Cell{glyph, fg, bg, false};
      }
      EmitRow(row, out);
    }
    Finish(start, out);
    return;
  }
  // Half blocks need more than ASCII: there each cell is one pixel, its
  // background.
  const bool halves = style_.charset == Charset::Utf8;
  ScaleDown(picture, columns, halves ? rows * 2 : rows);
  want_.resize(static_cast<size_t>(columns));
  for (int row = 0; row < rows; ++row) {
    const uint32_t* top = &scaled_[static_cast<size_t>(row) * (halves ? 2 : 1) * static_cast<size_t>(columns)];
    const uint32_t* bottom = halves ? top + columns : top;
    for (int c = 0; c < columns; ++c) {
      // The upper half block in the top pixel's colour on the bottom one's.
      const uint32_t fg = Colour(top[c]), bg = Colour(bottom[c]);
      want_[static_cast<size_t>(c)] = fg == bg ? Cell{U' ', kAnyColour, bg, false} : Cell{U'\u2580', fg, bg, false};
    }
    EmitRow(row, out);
  }
  Finish(start, out);
}

// Sends what a frame drew, if it drew anything, as one synchronized update.
void TerminalPainter::Finish(size_t start, std::string& out) {
  if (out.size() == start + sizeof(kSyncBegin) - 1) {
    out.resize(start);
    return;
  }
  out += kSyncEnd;
  bottom_row_ = view_rows_;
}

void TerminalPainter::EmitRow(int view_row, std::string& out) {
  Cell* shown = &shown_[static_cast<size_t>(view_row * view_columns_)];
  const Cell* want = want_.data();
  auto changed = [&](int c) { return !(want[c] == shown[c]); };
  int first = -1, last = -1;
  for (int c = 0; c < view_columns_; ++c) {
    if (changed(c)) {
      if (first < 0) first = c;
      last = c;
    }
  }
  if (first < 0) return;
  int c = first;
  while (c <= last) {
    if (!changed(c)) {
      // Bridge a short gap of unchanged cells, jump over a long one.
      int next = c;
      while (!changed(next)) ++next;
      if (next - c >= kBridgeCells) {
        c = next;
        continue;
      }
    }
    MoveTo(view_row, c, out);
    SetPen(want[c], out);
    AppendGlyph(want[c].glyph, out);
    shown[c] = want[c];
    ++c;
    at_column_ = c;
    // With autowrap off the cursor stays in the last column.
    if (c >= term_columns_) at_row_ = at_column_ = -1;
  }
}

void TerminalPainter::AppendGlyph(char32_t glyph, std::string& out) const {
  if (style_.charset == Charset::Utf8) {
    pc::AppendUtf8(out, glyph);
  } else {
    out += glyph < 0x80 ? static_cast<char>(glyph) : '?';
  }
}

void TerminalPainter::MoveTo(int row, int column, std::string& out) {
  if (row == at_row_ && column == at_column_) return;
  out += "\x1b[";
  AppendNumber(out, static_cast<unsigned>(row + 1));
  if (column != 0) {
    out += ';';
    AppendNumber(out, static_cast<unsigned>(column + 1));
  }
  out += 'H';
  at_row_ = row;
  at_column_ = column;
}

void TerminalPainter::AppendColour(bool foreground, uint32_t colour, std::string& out) const {
  switch (style_.colours) {
    case ColourDepth::TrueColour:
      out += foreground ? "38;2;" : "48;2;";
      AppendNumber(out, (colour >> 16) & 0xFF);
      out += ';';
      AppendNumber(out, (colour >> 8) & 0xFF);
      out += ';';
      AppendNumber(out, colour & 0xFF);
      break;
    case ColourDepth::Palette256:
      out += foreground ? "38;5;" : "48;5;";
      AppendNumber(out, colour);
      break;
    case ColourDepth::Ansi16:
      // 30-37 and 40-47, the bright ones 90-97 and 100-107.
      AppendNumber(out, (foreground ? 30 : 40) + (colour >= 8 ? 60 : 0) + colour % 8);
      break;
  }
}

void TerminalPainter::SetPen(const Cell& cell, std::string& out) {
  const bool blank = cell.fg == kAnyColour;
  const size_t start = out.size();
  out += "\x1b[";
  const size_t params = out.size();
  auto separate = [&] {
    if (out.size() != params) out += ';';
  };
  if (!pen_valid_) {
    out += '0';
    pen_ = Cell{0, kAnyColour, kAnyColour, false};
    pen_valid_ = true;
  }
  if (!blank && cell.blink != pen_.blink) {
    separate();
    out += cell.blink ? "5" : "25";
    pen_.blink = cell.blink;
  }
  if (!blank && cell.fg != pen_.fg) {
    separate();
    AppendColour(true, cell.fg, out);
    pen_.fg = cell.fg;
  }
  if (cell.bg != pen_.bg) {
    separate();
    AppendColour(false, cell.bg, out);
    pen_.bg = cell.bg;
  }
  if (out.size() == params) {
    out.resize(start);
  } else {
    out += 'm';
  }
}

}  // namespace frontends
