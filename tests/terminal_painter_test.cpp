// The terminal painter's bytes for whole frames, as a terminal receives
// them, in each colour depth and character set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontends/terminal/terminal_painter.hpp"
#include "frontends/terminal/terminal_style.hpp"

namespace {

using frontends::Charset;
using frontends::ColourDepth;
using frontends::PixelMode;
using frontends::TerminalPainter;
using frontends::TerminalStyle;
using frontends::TextScreen;

// The VGA's 16 text colours.
constexpr std::array<uint32_t, 16> kVga = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                           0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                           0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

struct Screen {
  std::vector<uint8_t> cells = std::vector<uint8_t>(80 * 25 * 2);
  Screen() {
    for (size_t i = 0; i < cells.size(); i += 2) cells[i] = ' ', cells[i + 1] = 0x07;
  }
  void Put(int row, int column, const std::string& text, uint8_t attr) {
    for (size_t i = 0; i < text.size(); ++i) {
      cells[((row * 80 + column) + i) * 2] = static_cast<uint8_t>(text[i]);
      cells[((row * 80 + column) + i) * 2 + 1] = attr;
    }
  }
  TextScreen View(int cursor_row = 0, int cursor_column = 0, bool cursor_visible = false) const {
    TextScreen s;
    s.cells = cells.data();
    s.colours = kVga;
    s.cursor_row = cursor_row;
    s.cursor_column = cursor_column;
    s.cursor_visible = cursor_visible;
    return s;
  }
};

const std::string kBegin = "\x1b[?2026h", kEnd = "\x1b[?2026l";

TEST(TerminalPainter, FramesAsBytes) {
  Screen first;  // a box corner and yellow on blue on a black screen
  first.Put(2, 3, "\xC9Hi", 0x1E);
  Screen second = first;  // one cell changed
  second.Put(10, 40, "X", 0x07);
  Screen bottom;  // something at the bottom right, where the cursor is
  bottom.Put(24, 70, "Hi", 0x1E);

  struct Case {
    const char* name;
    TerminalStyle style;
    int rows, columns;
    std::vector<TextScreen> before;  // painted first, bytes not checked
    TextScreen frame;
    std::string expected;
  };
  const TerminalStyle truecolour{ColourDepth::TrueColour, Charset::Utf8, PixelMode::HalfBlocks};
  const TerminalStyle palette{ColourDepth::Palette256, Charset::Utf8, PixelMode::HalfBlocks};
  const TerminalStyle ansi{ColourDepth::Ansi16, Charset::Ascii, PixelMode::HalfBlocks};
  const std::vector<Case> cases = {
      {"full 80x25 redraw in 24-bit colour: black cells come with the clear",
       truecolour,
       25,
       80,
       {},
       first.View(),
       kBegin + "\x1b[0;48;2;0;0;0m\x1b[H\x1b[2J" + "\x1b[3;4H\x1b[0;38;2;255;255;85;48;2;0;0;170m\xe2\x95\x94Hi" +
           "\x1b[?25l" + kEnd},
      {"full redraw in 256 colours",
       palette,
       25,
       80,
       {},
       first.View(),
       kBegin + "\x1b[0;48;5;16m\x1b[H\x1b[2J" + "\x1b[3;4H\x1b[0;38;5;227;48;5;19m\xe2\x95\x94Hi" + "\x1b[?25l" +
           kEnd},
      {"full redraw in 16 colours and ASCII",
       ansi,
       25,
       80,
       {},
       first.View(),
       kBegin + "\x1b[0;40m\x1b[H\x1b[2J" + "\x1b[3;4H\x1b[0;93;44m+Hi" + "\x1b[?25l" + kEnd},
      {"one changed cell",
       truecolour,
       25,
       80,
       {first.View()},
       second.View(),
       kBegin + "\x1b[11;41H\x1b[38;2;170;170;170;48;2;0;0;0mX" + kEnd},
      {"nothing changed: nothing sent", ansi, 25, 80, {first.View()}, first.View(), ""},
      {"the cursor moved: only the cursor",
       ansi,
       25,
       80,
       {first.View(5, 5, true)},
       first.View(6, 0, true),
       kBegin + "\x1b[7H" + kEnd},
      {"cropped to 60x20 around the cursor, and said so in the title",
       ansi,
       20,
       60,
       {},
       bottom.View(24, 79, true),
       kBegin + "\x1b[0;40m\x1b[H\x1b[2J" +
           "\x1b[22;0t\x1b]2;80x25 screen cropped: rows 6-25, columns 21-80 shown\x1b\\" +
           "\x1b[20;51H\x1b[0;93;44mHi" + "\x1b[20;60H\x1b[?25h" + kEnd},
      {"uncropped again: the user's title back",
       ansi,
       25,
       80,
       {},
       first.View(),
       kBegin + "\x1b[0;40m\x1b[H\x1b[2J" + "\x1b[3;4H\x1b[0;93;44m+Hi" + "\x1b[?25l" + kEnd},
  };
  for (const Case& c : cases) {
    TerminalPainter painter(c.style);
    painter.SetSize(c.rows, c.columns);
    std::string out;
    for (const TextScreen& s : c.before) painter.PaintText(s, out);
    out.clear();
    painter.PaintText(c.frame, out);
    EXPECT_EQ(testing::PrintToString(out), testing::PrintToString(c.expected)) << c.name;
  }

  // A terminal that grows past a cropped screen gets the user's title back.
  TerminalPainter painter(ansi);
  painter.SetSize(20, 60);
  std::string out;
  painter.PaintText(bottom.View(24, 79, true), out);
  EXPECT_TRUE(painter.title_pushed());
  EXPECT_EQ(painter.bottom_row(), 20);
  painter.SetSize(30, 100);
  out.clear();
  painter.PaintText(bottom.View(24, 79, true), out);
  EXPECT_NE(out.find("\x1b[23;0t"), std::string::npos);
  EXPECT_FALSE(painter.title_pushed());
  EXPECT_EQ(painter.bottom_row(), 25);
}

TEST(TerminalPainter, ColoursForEachDepth) {
  struct Case {
    uint32_t rgb;
    uint32_t ansi16, palette256;
  };
  // The VGA's colours are the ANSI ones (brown as yellow); others go to the
  // nearest, greys to the grey ramp.
  const std::vector<Case> cases = {
      {0x000000, 0, 16},  {0xAA0000, 1, 124},  {0xAA5500, 3, 130},  {0xAAAAAA, 7, 248},
      {0x555555, 8, 240}, {0xFFFF55, 11, 227}, {0xFFFFFF, 15, 231}, {0x0000AA, 4, 19},
      {0x102030, 0, 234}, {0xF0A000, 3, 214},  {0x80FF80, 10, 120}, {0x3F3F3F, 8, 238},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frontends::TerminalColour(ColourDepth::Ansi16, c.rgb), c.ansi16) << std::hex << c.rgb;
    EXPECT_EQ(frontends::TerminalColour(ColourDepth::Palette256, c.rgb), c.palette256) << std::hex << c.rgb;
    EXPECT_EQ(frontends::TerminalColour(ColourDepth::TrueColour, c.rgb), c.rgb);
  }
}

TEST(TerminalPainter, AsciiKeepsCodePage437Legible) {
  // Every code is one printable ASCII character.
  for (int code = 0; code < 256; ++code) {
    const char ch = frontends::Cp437ToAscii(static_cast<uint8_t>(code));
    EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << code;
  }
  std::string row;
  for (uint8_t code : {0xC9, 0xCD, 0xBB, 0xBA, 0xB3, 0xC4, 0xC5, 0xB0, 0xB1, 0xB2,
                       0xDB, 0xDC, 0xDF, 0x82, 0x9A, 0xE1, 0xF8, 0x10, 0x11, 0x41}) {
    row += frontends::Cp437ToAscii(code);
  }
  EXPECT_EQ(row, "+=+||-+.:%#_\"eUBo><A");
}

}  // namespace
