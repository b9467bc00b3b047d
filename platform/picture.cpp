#include "platform/picture.hpp"

#include <array>
#include <bit>
#include <cstring>

#include "platform/fonts.hpp"

namespace pc {
namespace {

constexpr int kPictureHeight = 400;

// The BIOS cursor shape of the 400-line text mode: scan lines 13-14 of the
// 16-line cell; with the 8x8 font it sets lines 6-7.
constexpr int kCursorTop16 = 13, kCursorBottom16 = 14;
constexpr int kCursorTop8 = 6, kCursorBottom8 = 7;

// Each glyph row as the nine dots the VGA sends out, bit 8 leftmost. The
// ninth dot repeats the eighth for the line-drawing codes C0-DF, so that
// horizontal lines and blocks join across cells; elsewhere it is background.
struct NineDotFonts {
  uint16_t tall[256][16];
  uint16_t ega[256][14];
  uint16_t short_[256][8];

  template <int kHeight>
  const uint16_t* Glyph(uint8_t code) const {
    if constexpr (kHeight == 16) return tall[code];
    if constexpr (kHeight == 14) return ega[code];
    return short_[code];
  }
};

constexpr uint16_t NineDots(uint8_t row, int code) {
  const bool line_graphics = code >= 0xC0 && code <= 0xDF;
  return static_cast<uint16_t>((row << 1) | (line_graphics ? (row & 1) : 0));
}

const NineDotFonts& Fonts() {
  static const NineDotFonts fonts = [] {
    NineDotFonts f{};
    for (int code = 0; code < 256; ++code) {
      for (int y = 0; y < 16; ++y) f.tall[code][y] = NineDots(kFont8x16[code][y], code);
      for (int y = 0; y < 14; ++y) f.ega[code][y] = NineDots(kFont8x14[code][y], code);
      for (int y = 0; y < 8; ++y) f.short_[code][y] = NineDots(kFont8x8[code][y], code);
    }
    return f;
  }();
  return fonts;
}

// Eight-dot cells drop the ninth dot, the lowest bit. `Pixel` is an RGB
// colour or a colour number; either way the same dots.
template <int kCellWidth, typename Pixel>
inline void PutRow(Pixel* p, uint16_t dots, Pixel fg, Pixel bg) {
  const Pixel diff = fg ^ bg;
  for (int x = 0; x < kCellWidth; ++x) {
    const Pixel on = static_cast<Pixel>((dots >> (8 - x)) & 1u);
    p[x] = static_cast<Pixel>(bg ^ (diff & static_cast<Pixel>(0u - on)));
  }
}

// Colour numbers, a byte each: the first eight dots in one 64-bit store
// (the leftmost in the lowest byte, which a little-endian store puts first).
template <int kCellWidth>
inline void PutRow(uint8_t* p, uint16_t dots, uint8_t fg, uint8_t bg) {
  static const auto kByteMasks = [] {
    std::array<uint64_t, 256> masks{};
    for (int bits = 0; bits < 256; ++bits) {
      for (int x = 0; x < 8; ++x) {
        if (bits & (0x80 >> x)) masks[static_cast<size_t>(bits)] |= uint64_t{0xFF} << (8 * x);
      }
    }
    return masks;
  }();
  static_assert(std::endian::native == std::endian::little);
  constexpr uint64_t kEveryByte = 0x0101010101010101u;
  const uint64_t row = (bg * kEveryByte) ^ ((fg ^ bg) * kEveryByte & kByteMasks[(dots >> 1) & 0xFF]);
  std::memcpy(p, &row, sizeof row);
  if constexpr (kCellWidth == 9) p[8] = (dots & 1) ? fg : bg;
}

template <int kCellWidth, int kCellHeight, typename Pixel>
void PutCells(const uint8_t* text, int columns, int rows, const Pixel (&colours)[16], bool blink, bool blink_visible,
              Pixel* pixels, int stride) {
  const NineDotFonts& fonts = Fonts();
  for (int row = 0; row < rows; ++row) {
    Pixel* line = pixels + static_cast<size_t>(row) * kCellHeight * static_cast<size_t>(stride);
    for (int column = 0; column < columns; ++column, text += 2) {
      const uint8_t code = text[0];
      const uint8_t attr = text[1];
      const Pixel bg = colours[blink ? (attr >> 4) & 7 : attr >> 4];
      Pixel fg = colours[attr & 0x0F];
      // In the off phase a blinking character is all background.
      if (blink && (attr & 0x80) && !blink_visible) fg = bg;
      Pixel* p = line + column * kCellWidth;
      const uint16_t* glyph = fonts.Glyph<kCellHeight>(code);
      for (int y = 0; y < kCellHeight; ++y, p += stride) PutRow<kCellWidth>(p, glyph[y], fg, bg);
    }
  }
}

template <int kCellWidth, typename Pixel>
void PutCellsOfHeight(const uint8_t* cells, int columns, int rows, int font_height, const Pixel (&colours)[16],
                      bool blink, bool blink_visible, Pixel* pixels, int stride) {
  if (font_height == 16) {
    PutCells<kCellWidth, 16>(cells, columns, rows, colours, blink, blink_visible, pixels, stride);
  } else if (font_height == 14) {
    PutCells<kCellWidth, 14>(cells, columns, rows, colours, blink, blink_visible, pixels, stride);
  } else {
    PutCells<kCellWidth, 8>(cells, columns, rows, colours, blink, blink_visible, pixels, stride);
  }
}

template <typename Pixel>
void PutTextCells(const uint8_t* cells, int columns, int rows, int font_height, const Pixel (&colours)[16], bool blink,
                  const PictureOptions& options, Pixel* pixels, int stride) {
  if (options.cell_width == 8) {
    PutCellsOfHeight<8>(cells, columns, rows, font_height, colours, blink, options.blink_visible, pixels, stride);
  } else {
    PutCellsOfHeight<9>(cells, columns, rows, font_height, colours, blink, options.blink_visible, pixels, stride);
  }
}

// The whole text screen and, if asked, the cursor, which is drawn in the
// cell's foreground colour whatever the character's blink phase.
template <typename Pixel>
void PutTextScreen(const Machine& m, const Pixel (&colours)[16], const PictureOptions& options,
                   std::vector<Pixel>& pixels, int& width, int& height) {
  const int cell_width = options.cell_width == 8 ? 8 : 9;
  width = kTextColumns * cell_width;
  height = kPictureHeight;
  pixels.resize(static_cast<size_t>(width) * kPictureHeight);
  const bool tall = m.mode() != VideoMode::Text80x50;
  const int cell_height = tall ? 16 : 8;
  const int rows = m.text_rows();
  const bool blink = m.blink_enabled() && !options.bright_backgrounds;
  PutTextCells(m.text_memory(), kTextColumns, rows, cell_height, colours, blink, options, pixels.data(), width);

  const Cursor& cursor = m.cursor();
  if (options.show_cursor && cursor.visible && cursor.column >= 0 && cursor.column < kTextColumns && cursor.row >= 0 &&
      cursor.row < rows) {
    const Pixel fg = colours[m.attr_at(cursor.column, cursor.row) & 0x0F];
    const int top = tall ? kCursorTop16 : kCursorTop8;
    const int bottom = tall ? kCursorBottom16 : kCursorBottom8;
    for (int y = top; y <= bottom; ++y) {
      Pixel* p = pixels.data() + static_cast<size_t>(cursor.row * cell_height + y) * width + cursor.column * cell_width;
      for (int x = 0; x < cell_width; ++x) p[x] = fg;
    }
  }
}

constexpr uint8_t kColourNumbers[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

}  // namespace

uint32_t DacColour(const Machine& m, int dac_index) {
  const Rgb6& c = m.dac()[static_cast<size_t>(dac_index & 0xFF)];
  return (uint32_t{Dac6To8(c.r & 0x3F)} << 16) | (uint32_t{Dac6To8(c.g & 0x3F)} << 8) | Dac6To8(c.b & 0x3F);
}

uint32_t TextColour(const Machine& m, int colour) {
  return DacColour(m, m.attribute_palette()[static_cast<size_t>(colour & 0x0F)]);
}

namespace {

void RenderGraphics(const Machine& m, Picture& out) {
  out.width = kGraphicsWidth;
  out.height = m.graphics_height();
  const size_t count = static_cast<size_t>(out.width) * static_cast<size_t>(out.height);
  out.pixels.resize(count);
  uint32_t colours[16];
  for (int i = 0; i < 16; ++i) colours[i] = TextColour(m, i);
  const uint8_t* pixel = m.framebuffer();
  for (size_t i = 0; i < count; ++i) out.pixels[i] = colours[pixel[i] & 0x0F];
}

}  // namespace

void RenderTextCells(const uint8_t* cells, int columns, int rows, int font_height, bool blink,
                     const PictureOptions& options, IndexedPicture& out, int top) {
  uint8_t* pixels = out.pixels.data() + static_cast<size_t>(top) * static_cast<size_t>(out.width);
  PutTextCells(cells, columns, rows, font_height, kColourNumbers, blink, options, pixels, out.width);
}

void RenderPicture(const Machine& m, Picture& out, const PictureOptions& options) {
  if (m.graphics()) {
    RenderGraphics(m, out);
    return;
  }
  uint32_t colours[16];
  for (int i = 0; i < 16; ++i) colours[i] = TextColour(m, i);
  PutTextScreen(m, colours, options, out.pixels, out.width, out.height);
}

void RenderIndexedPicture(const Machine& m, IndexedPicture& out, const PictureOptions& options) {
  for (int i = 0; i < 16; ++i) out.colours[i] = TextColour(m, i);
  if (!m.graphics()) {
    PutTextScreen(m, kColourNumbers, options, out.pixels, out.width, out.height);
    return;
  }
  out.width = kGraphicsWidth;
  out.height = m.graphics_height();
  const size_t count = static_cast<size_t>(out.width) * static_cast<size_t>(out.height);
  out.pixels.resize(count);
  const uint8_t* pixel = m.framebuffer();
  for (size_t i = 0; i < count; ++i) out.pixels[i] = pixel[i] & 0x0F;
}

}  // namespace pc
