// The built-in fonts, the code page 437 mapping, the text-mode picture and
// the screen dumps made from it.

#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "frontends/dump.hpp"
#include "frontends/png.hpp"
#include "platform/cp437.hpp"
#include "platform/fonts.hpp"
#include "platform/machine.hpp"
#include "platform/picture.hpp"
#include "test_files.hpp"

namespace {
using test_files::ReadFile;

using pc::VideoMode;

pc::Machine& FreshMachine(VideoMode mode = VideoMode::Text80x25) {
  pc::Machine& m = pc::machine();
  m.Reset(nullptr, nullptr);
  m.SetMode(mode);
  return m;
}

void Put(pc::Machine& m, int column, int row, uint8_t code, uint8_t attr) {
  uint8_t* cell = m.text_memory_for_write() + (row * pc::kTextColumns + column) * 2;
  cell[0] = code;
  cell[1] = attr;
}

void SetDac(pc::Machine& m, int index, uint8_t r, uint8_t g, uint8_t b) {
  m.PortOut(0x3C8, static_cast<uint8_t>(index));
  m.PortOut(0x3C9, r);
  m.PortOut(0x3C9, g);
  m.PortOut(0x3C9, b);
}

uint32_t Pixel(const pc::Picture& p, int x, int y) {
  return p.pixels[static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)];
}

std::string MakeTempDir() {
  std::string pattern = testing::TempDir() + "fonts_picture_XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  return pattern;
}

// ---- Fonts -------------------------------------------------------------------

TEST(FontTest, SolidBlankAndCellFillingGlyphs) {
  for (int y = 0; y < 16; ++y) {
    EXPECT_EQ(pc::kFont8x16[0xDB][y], 0xFF) << "row " << y;
    EXPECT_EQ(pc::kFont8x16[' '][y], 0x00) << "row " << y;
    EXPECT_EQ(pc::kFont8x16[0][y], 0x00) << "row " << y;
  }
  for (int y = 0; y < 8; ++y) {
    EXPECT_EQ(pc::kFont8x8[0xDB][y], 0xFF) << "row " << y;
    EXPECT_EQ(pc::kFont8x8[' '][y], 0x00) << "row " << y;
    // The half blocks split the cell at its middle row.
    EXPECT_EQ(pc::kFont8x8[0xDF][y], y < 4 ? 0xFF : 0x00) << "row " << y;
    EXPECT_EQ(pc::kFont8x8[0xDD][y], 0xF0) << "row " << y;
  }
}

// The 8x8 font comes from a Danish-Norwegian font; the three code points
// where that code page differs must show the code page 437 characters.
TEST(FontTest, EightByEightHasTheCodePage437Characters) {
  struct Case {
    int code;
    int row;
    uint8_t bits;
    const char* what;
  };
  const Case cases[] = {
      {155, 0, 0x18, "cent sign: the stroke through the top (o-slash has a blank top row)"},
      {155, 7, 0x18, "cent sign: the stroke through the bottom"},
      {157, 0, 0x66, "yen sign: the two arms (O-slash starts with its stroke)"},
      {157, 7, 0x18, "yen sign: the stem"},
      {175, 1, 0xCC, "right guillemet (the currency sign has a wide top row)"},
      {175, 3, 0x33, "right guillemet: its point"},
  };
  for (const Case& c : cases) EXPECT_EQ(pc::kFont8x8[c.code][c.row], c.bits) << c.what;
}

// The EGA's 14-line font comes from the same Danish-Norwegian font family.
TEST(FontTest, FourteenLineFontHasTheCodePage437Characters) {
  const struct {
    int code;
    int row;
    uint8_t bits;
    const char* what;
  } cases[] = {
      {155, 2, 0x18, "cent sign: the stroke through the top (o-slash has blank top rows)"},
      {157, 3, 0x66, "yen sign: the two arms (O-slash has its round top here)"},
      {175, 7, 0x36, "right guillemet: its point (the currency sign is wide here)"},
      {0xDB, 0, 0xFF, "full block: the top row"},
      {0xDB, 13, 0xFF, "full block: the bottom row"},
      {' ', 6, 0x00, "blank"},
  };
  for (const auto& c : cases) EXPECT_EQ(pc::kFont8x14[c.code][c.row], c.bits) << c.what;
}

// ---- Code page 437 ---------------------------------------------------------------

TEST(Cp437Test, KnownGlyphs) {
  // clang-format off
  const struct {
    uint8_t code;
    char32_t ch;
  } cases[] = {
      {0x00, U' '},    {0x01, 0x263A}, {0x07, 0x2022}, {0x0D, 0x266A}, {0x14, 0x00B6},
      {0x15, 0x00A7},  {0x1F, 0x25BC}, {0x20, U' '},   {0x41, U'A'},   {0x7E, U'~'},
      {0x7F, 0x2302},  {0x80, 0x00C7}, {0x9B, 0x00A2}, {0x9E, 0x20A7}, {0xB0, 0x2591},
      {0xC4, 0x2500},  {0xC9, 0x2554}, {0xDB, 0x2588}, {0xE1, 0x00DF}, {0xE6, 0x00B5},
      {0xFA, 0x00B7},  {0xFE, 0x25A0}, {0xFF, 0x00A0},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(pc::Cp437ToUnicode(c.code), c.ch) << "code " << static_cast<int>(c.code);
}

TEST(Cp437Test, EveryGlyphMapsBackAndIsDistinct) {
  std::vector<char32_t> seen;
  for (int code = 1; code < 256; ++code) {
    const char32_t ch = pc::Cp437ToUnicode(static_cast<uint8_t>(code));
    EXPECT_EQ(pc::UnicodeToCp437(ch), code) << "U+" << std::hex << static_cast<uint32_t>(ch);
    seen.push_back(ch);
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

TEST(Cp437Test, FromUnicodeAcceptsControlsAndRejectsTheUnmapped) {
  EXPECT_EQ(pc::UnicodeToCp437(U'\n'), 0x0A);
  EXPECT_EQ(pc::UnicodeToCp437(0x1B), 0x1B);
  EXPECT_EQ(pc::UnicodeToCp437(0x7F), 0x7F);
  EXPECT_EQ(pc::UnicodeToCp437(0x25D8), 0x08);
  EXPECT_EQ(pc::UnicodeToCp437(0x20AC), -1);  // euro sign
  EXPECT_EQ(pc::UnicodeToCp437(0x00D8), -1);  // O-slash: not in this code page
  EXPECT_EQ(pc::UnicodeToCp437(0x4E00), -1);
  EXPECT_EQ(pc::UnicodeToCp437(0x1F600), -1);
}

TEST(Cp437Test, Utf8RoundTrip) {
  const char32_t chars[] = {U'A', 0x00E9, 0x2554, 0x1F600, 0x10FFFF};
  const size_t lengths[] = {1, 2, 3, 4, 4};
  std::string text;
  for (char32_t ch : chars) pc::AppendUtf8(text, ch);
  EXPECT_EQ(text, "A\xC3\xA9\xE2\x95\x94\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF");
  size_t pos = 0;
  for (size_t i = 0; i < std::size(chars); ++i) {
    const size_t before = pos;
    EXPECT_EQ(pc::DecodeUtf8(text, pos), chars[i]);
    EXPECT_EQ(pos - before, lengths[i]);
  }
  EXPECT_EQ(pos, text.size());
}

TEST(Cp437Test, InvalidUtf8DecodesOneByteAtATime) {
  // clang-format off
  const struct {
    std::string bytes;
    const char* what;
  } cases[] = {
      {"\x80", "lone continuation byte"},
      {"\xC3", "truncated at the end"},
      {"\xC3" "A", "lead byte followed by ASCII"},
      {"\xC0\x80", "overlong NUL"},
      {"\xE0\x80\xAF", "overlong slash"},
      {"\xED\xA0\x80", "surrogate"},
      {"\xF4\x90\x80\x80", "past U+10FFFF"},
      {"\xFF", "never valid"},
  };
  // clang-format on
  for (const auto& c : cases) {
    size_t pos = 0;
    EXPECT_EQ(pc::DecodeUtf8(c.bytes, pos), char32_t{0xFFFD}) << c.what;
    EXPECT_EQ(pos, 1u) << c.what;
  }
  size_t pos = 0;
  const std::string text = "\xC3"
                           "A";
  pc::DecodeUtf8(text, pos);
  EXPECT_EQ(pc::DecodeUtf8(text, pos), U'A');
}

// ---- Picture ---------------------------------------------------------------

TEST(PictureTest, DefaultColoursGoThroughPaletteAndDac) {
  pc::Machine& m = FreshMachine();
  const uint32_t expected[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(pc::TextColour(m, i), expected[i]) << "colour " << i;
}

TEST(PictureTest, ChangedDacEntryRecoloursThroughTheAttributePalette) {
  pc::Machine& m = FreshMachine();
  Put(m, 0, 0, 0xDB, 0x06);  // brown: attribute palette 6 -> DAC 20
  Put(m, 1, 0, 0xDB, 0x01);
  SetDac(m, 20, 63, 0, 32);
  SetDac(m, 6, 0, 63, 0);  // not what colour 6 uses
  pc::Picture picture;
  pc::RenderPicture(m, picture);
  EXPECT_EQ(Pixel(picture, 4, 8), 0xFF0082u);
  EXPECT_EQ(Pixel(picture, 9 + 4, 8), 0x0000AAu);
  SetDac(m, 1, 11, 12, 48);
  pc::RenderPicture(m, picture);
  EXPECT_EQ(Pixel(picture, 9 + 4, 8), 0x2D31C2u);  // 11,12,48 rounded to 8 bits
}

struct ModeCase {
  VideoMode mode;
  int cell_height;
  const uint8_t* (*glyph)(int code);
};

const ModeCase kModes[] = {
    {VideoMode::Text80x25, 16, [](int code) { return pc::kFont8x16[code]; }},
    {VideoMode::Text80x50, 8, [](int code) { return pc::kFont8x8[code]; }},
};

// Every code drawn in a cell: eight columns from the font, and the ninth
// repeating the eighth only for the line-drawing codes.
TEST(PictureTest, EveryGlyphAndTheNinthColumnInBothFonts) {
  for (const ModeCase& mode : kModes) {
    pc::Machine& m = FreshMachine(mode.mode);
    const uint8_t attr = 0x1E;
    for (int code = 0; code < 256; ++code) Put(m, code % 80, code / 80, static_cast<uint8_t>(code), attr);
    pc::Picture picture;
    pc::RenderPicture(m, picture);
    ASSERT_EQ(picture.width, 720);
    ASSERT_EQ(picture.height, 400);
    const uint32_t fg = pc::TextColour(m, 0xE), bg = pc::TextColour(m, 0x1);
    int lit_ninth_outside_range = 0;
    for (int code = 0; code < 256; ++code) {
      const int x0 = (code % 80) * 9, y0 = (code / 80) * mode.cell_height;
      const bool line_graphics = code >= 0xC0 && code <= 0xDF;
      int wrong = 0;
      for (int y = 0; y < mode.cell_height; ++y) {
        const uint8_t bits = mode.glyph(code)[y];
        for (int x = 0; x < 8; ++x) wrong += Pixel(picture, x0 + x, y0 + y) != ((bits & (0x80 >> x)) ? fg : bg);
        const bool ninth = line_graphics && (bits & 1);
        wrong += Pixel(picture, x0 + 8, y0 + y) != (ninth ? fg : bg);
        lit_ninth_outside_range += !line_graphics && (bits & 1);
      }
      EXPECT_EQ(wrong, 0) << "code 0x" << std::hex << code << " at height " << std::dec << mode.cell_height;
    }
    // The rule is exercised both ways: some glyphs outside C0-DF reach the
    // eighth column and must not spill into the ninth.
    EXPECT_GT(lit_ninth_outside_range, 0);
  }
}

TEST(PictureTest, LastRowSitsAtTheBottomInBothModes) {
  for (const ModeCase& mode : kModes) {
    pc::Machine& m = FreshMachine(mode.mode);
    const int last_row = m.text_rows() - 1;
    EXPECT_EQ((last_row + 1) * mode.cell_height, 400);
    Put(m, 79, last_row, 0xDB, 0x0F);
    pc::Picture picture;
    pc::RenderPicture(m, picture);
    EXPECT_EQ(Pixel(picture, 719, 399), 0xFFFFFFu);
    EXPECT_EQ(Pixel(picture, 711, last_row * mode.cell_height), 0xFFFFFFu);
    EXPECT_EQ(Pixel(picture, 711, last_row * mode.cell_height - 1), 0x000000u);
    EXPECT_EQ(Pixel(picture, 710, 399), 0x000000u);  // the cell before
  }
}

TEST(PictureTest, BlinkPhaseAndBackgroundIntensity) {
  struct Case {
    uint8_t attr;
    bool blink_visible;
    int fg, bg;  // colours expected for the solid block's dots and its ninth column
  };
  // clang-format off
  const Case cases[] = {
      {0x4E, false, 0xE, 0x4},  // not blinking: both phases alike
      {0xCE, true, 0xE, 0x4},   // blinking, on phase; bit 7 is not background intensity
      {0xCE, false, 0x4, 0x4},  // off phase: background only
      {0xF0, true, 0x0, 0x7},
      {0xF0, false, 0x7, 0x7},
  };
  // clang-format on
  for (const Case& c : cases) {
    pc::Machine& m = FreshMachine();
    Put(m, 5, 3, 0xB3, c.attr);  // a vertical line: dots 3-4 lit, ninth column background
    pc::PictureOptions options;
    options.blink_visible = c.blink_visible;
    pc::Picture picture;
    pc::RenderPicture(m, picture, options);
    const int x0 = 5 * 9, y = 3 * 16 + 8;
    EXPECT_EQ(Pixel(picture, x0 + 3, y), pc::TextColour(m, c.fg))
        << "attr " << std::hex << int{c.attr} << " visible " << c.blink_visible;
    EXPECT_EQ(Pixel(picture, x0 + 8, y), pc::TextColour(m, c.bg))
        << "attr " << std::hex << int{c.attr} << " visible " << c.blink_visible;
  }
}

TEST(PictureTest, CursorIsAnUnderlineInTheForegroundColour) {
  struct Case {
    VideoMode mode;
    bool show, visible;
    int first_line, last_line;  // -1: no cursor
  };
  const Case cases[] = {
      {VideoMode::Text80x25, true, true, 13, 14},
      {VideoMode::Text80x50, true, true, 6, 7},
      {VideoMode::Text80x25, false, true, -1, -1},
      {VideoMode::Text80x25, true, false, -1, -1},
  };
  for (const Case& c : cases) {
    pc::Machine& m = FreshMachine(c.mode);
    Put(m, 7, 4, ' ', 0x9C);  // blinking too: the cursor ignores the blink phase
    m.SetCursor(7, 4);
    m.SetCursorVisible(c.visible);
    pc::PictureOptions options;
    options.show_cursor = c.show;
    options.blink_visible = false;
    pc::Picture picture;
    pc::RenderPicture(m, picture, options);
    const int height = c.mode == VideoMode::Text80x25 ? 16 : 8;
    std::string lines;
    for (int y = 0; y < height; ++y) {
      int lit = 0;
      for (int x = 0; x < 9; ++x) lit += Pixel(picture, 7 * 9 + x, 4 * height + y) == pc::TextColour(m, 0xC);
      const bool underline = y >= c.first_line && y <= c.last_line;
      EXPECT_EQ(lit, underline ? 9 : 0) << "line " << y << " height " << height;
    }
  }
}

// ---- PNG and screen dumps ---------------------------------------------------

TEST(DumpTest, PngReadsBackAsTheSamePixels) {
  pc::Picture picture;
  picture.width = 3;
  picture.height = 2;
  picture.pixels = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0x000000};
  const std::string path = MakeTempDir() + "/p.png";
  std::string error;
  ASSERT_TRUE(frontends::WritePng(path, picture, &error)) << error;

  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  EXPECT_EQ(image.width, 3u);
  EXPECT_EQ(image.height, 2u);
  EXPECT_EQ(image.format & PNG_FORMAT_FLAG_ALPHA, 0u);
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    const uint32_t p = (uint32_t{rgb[i * 3]} << 16) | (uint32_t{rgb[i * 3 + 1]} << 8) | rgb[i * 3 + 2];
    EXPECT_EQ(p, picture.pixels[i]) << "pixel " << i;
  }
}

TEST(DumpTest, WritesTextAttributesAndPicture) {
  for (VideoMode mode : {VideoMode::Text80x25, VideoMode::Text80x50}) {
    pc::Machine& m = FreshMachine(mode);
    const uint8_t row0[] = {'H', 'i', 0x01, 0x00, 0xC9, 0xCD};
    for (int i = 0; i < 6; ++i) Put(m, i, 0, row0[i], static_cast<uint8_t>(0x1E + i));
    Put(m, 79, m.text_rows() - 1, 0xFE, 0xAF);
    const std::string dir = MakeTempDir();
    std::string error;
    ASSERT_TRUE(frontends::WriteScreenDumps(m, dir, "screen", &error)) << error;

    const std::string blank(80, ' ');
    std::string text = "Hi\u263A \u2554\u2550" + std::string(74, ' ') + "\n";
    for (int row = 1; row < m.text_rows() - 1; ++row) text += blank + "\n";
    text += std::string(79, ' ') + "\u25A0\n";
    EXPECT_EQ(ReadFile(dir + "/screen.txt"), text);

    std::string attrs = "1E1F20212223";
    for (int i = 6; i < 80; ++i) attrs += "07";
    attrs += "\n";
    for (int row = 1; row < m.text_rows() - 1; ++row) {
      for (int i = 0; i < 80; ++i) attrs += "07";
      attrs += "\n";
    }
    for (int i = 0; i < 79; ++i) attrs += "07";
    attrs += "AF\n";
    EXPECT_EQ(ReadFile(dir + "/screen.attr"), attrs);

    const std::string png = ReadFile(dir + "/screen.png");
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1A\n");
    EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x02\xD0\0\0\x01\x90", 8));  // 720 x 400
  }
}

TEST(DumpTest, ReportsAnUnwritableDirectory) {
  pc::Machine& m = FreshMachine();
  std::string error;
  EXPECT_FALSE(frontends::WriteScreenDumps(m, "/nonexistent-dir/for-dumps", "screen", &error));
  EXPECT_NE(error.find("/nonexistent-dir/for-dumps/screen.txt"), std::string::npos) << error;
}

}  // namespace
