// How many bytes the terminal front-end sends: a full 80x25 redraw and a
// one-cell change, for a few kinds of screen, in each colour depth and
// character set; and a 640x350 graphics screen in each pixel mode.
//
//   build/bench/terminal_bytes
//
// Counts bytes, not time: the painter alone, as the terminal receives it.
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "frontends/terminal/terminal_painter.hpp"
#include "frontends/terminal/terminal_style.hpp"
#include "platform/picture.hpp"

namespace {

using frontends::Charset;
using frontends::ColourDepth;
using frontends::PixelMode;
using frontends::TerminalPainter;
using frontends::TerminalStyle;

constexpr std::array<uint32_t, 16> kVga = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                           0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                           0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

struct Screen {
  const char* name;
  std::vector<uint8_t> cells;
};

std::vector<Screen> Screens() {
  std::vector<Screen> screens;
  std::vector<uint8_t> cells(80 * 25 * 2);
  // A dialog: one colour, a frame, a few lines of text.
  for (int i = 0; i < 80 * 25; ++i) {
    const int row = i / 80, column = i % 80;
    const bool frame = row == 1 || row == 23 || column == 1 || column == 78;
    cells[i * 2] = frame ? 0xCD : (row % 4 == 2 && column > 4 && column < 60 ? 'a' + column % 26 : ' ');
    cells[i * 2 + 1] = 0x17;
  }
  screens.push_back({"dialog", cells});
  // Drawn art: blocks and shades in runs of colour on black.
  std::mt19937 random(7);
  const uint8_t blocks[] = {0xDB, 0xB0, 0xB1, 0xB2, 0xDC, 0xDF, ' ', ' '};
  uint8_t attr = 0x07;
  for (int i = 0; i < 80 * 25; ++i) {
    if (random() % 4 == 0) attr = static_cast<uint8_t>(random() % 16 | (random() % 3 == 0 ? (random() % 8) << 4 : 0));
    cells[i * 2] = blocks[random() % 8];
    cells[i * 2 + 1] = attr;
  }
  screens.push_back({"art", cells});
  // The worst case: every cell a new character and colour.
  for (int i = 0; i < 80 * 25; ++i) {
    cells[i * 2] = static_cast<uint8_t>(i * 7 + i / 80 + 1);
    cells[i * 2 + 1] = static_cast<uint8_t>(i * 13 + 5);
  }
  screens.push_back({"every cell differs", cells});
  return screens;
}

size_t Paint(TerminalPainter& painter, const std::vector<uint8_t>& cells) {
  frontends::TextScreen screen;
  screen.cells = cells.data();
  screen.colours = kVga;
  screen.cursor_visible = false;
  std::string out;
  painter.PaintText(screen, out);
  return out.size();
}

}  // namespace

int main() {
  const struct {
    const char* name;
    TerminalStyle style;
  } styles[] = {
      {"24-bit, UTF-8", {ColourDepth::TrueColour, Charset::Utf8, PixelMode::HalfBlocks}},
      {"256, UTF-8", {ColourDepth::Palette256, Charset::Utf8, PixelMode::HalfBlocks}},
      {"16, UTF-8", {ColourDepth::Ansi16, Charset::Utf8, PixelMode::HalfBlocks}},
      {"16, ASCII", {ColourDepth::Ansi16, Charset::Ascii, PixelMode::HalfBlocks}},
  };
  std::printf("%-20s %-16s %12s %12s\n", "screen", "terminal", "full redraw", "one cell");
  for (const Screen& screen : Screens()) {
    for (const auto& s : styles) {
      TerminalPainter painter(s.style);
      painter.SetSize(25, 80);
      const size_t full = Paint(painter, screen.cells);
      std::vector<uint8_t> changed = screen.cells;
      changed[(12 * 80 + 40) * 2] = 'X';
      changed[(12 * 80 + 40) * 2 + 1] = 0x4E;
      const size_t one = Paint(painter, changed);
      std::printf("%-20s %-16s %12zu %12zu\n", screen.name, s.name, full, one);
    }
  }

  // A graphics screen: 16 bands of colour with a diagonal, in a 100x30
  // terminal of 10x20-pixel cells.
  pc::Picture picture{640, 350, std::vector<uint32_t>(640 * 350)};
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < 640; ++x) {
      picture.pixels[static_cast<size_t>(y * 640 + x)] = kVga[(x / 40 + (y * 640 > x * 350 ? 3 : 0)) % 16];
    }
  }
  std::printf("\n%-20s %12s %12s\n", "graphics 640x350", "picture", "one pixel");
  const struct {
    const char* name;
    PixelMode mode;
  } modes[] = {{"half blocks", PixelMode::HalfBlocks},
               {"symbols", PixelMode::Symbols},
               {"sixel", PixelMode::Sixel},
               {"kitty", PixelMode::Kitty},
               {"iterm", PixelMode::Iterm}};
  for (const auto& m : modes) {
    TerminalPainter painter(TerminalStyle{ColourDepth::TrueColour, Charset::Utf8, m.mode});
    painter.SetSize(30, 100, 10, 20);
    std::string out;
    painter.PaintPicture(picture, out);
    const size_t full = out.size();
    pc::Picture changed = picture;
    changed.pixels[100 * 640 + 100] = 0xFFFFFF;
    out.clear();
    painter.PaintPicture(changed, out);
    std::printf("%-20s %12zu %12zu\n", m.name, full, out.size());
  }
}
