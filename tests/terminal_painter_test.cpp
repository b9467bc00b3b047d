// The terminal painter's bytes for whole frames, as a terminal receives
// them, in each colour depth and character set.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontends/png.hpp"
#include "frontends/terminal/terminal_painter.hpp"
#include "frontends/terminal/terminal_style.hpp"
#include "platform/picture.hpp"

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

// ---- Graphics screens as images --------------------------------------------

constexpr uint32_t kUnset = 0xFF000000;

struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  void Put(int x, int y, uint32_t rgb) {
    if (x >= width || y >= height) {
      const int w = std::max(width, x + 1), h = std::max(height, y + 1);
      std::vector<uint32_t> grown(static_cast<size_t>(w * h), kUnset);
      for (int r = 0; r < height; ++r)
        std::copy_n(&pixels[static_cast<size_t>(r * width)], width, &grown[static_cast<size_t>(r * w)]);
      pixels.swap(grown);
      width = w;
      height = h;
    }
    pixels[static_cast<size_t>(y * width + x)] = rgb;
  }
};

// The body of the first string sequence that starts with `introducer`, to ST.
std::string StringSequence(const std::string& bytes, const std::string& introducer, size_t from = 0) {
  const size_t start = bytes.find(introducer, from);
  if (start == std::string::npos) return "";
  const size_t end = bytes.find("\x1b\\", start);
  return bytes.substr(start + introducer.size(), end - start - introducer.size());
}

int Number(const std::string& s, size_t& i) {
  int v = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') v = v * 10 + (s[i++] - '0');
  return v;
}

// A sixel image: its colour registers (RGB in percent) and bands of six rows.
Image DecodeSixel(const std::string& body) {
  Image image;
  std::map<int, uint32_t> palette;
  size_t i = body.find('q') + 1;
  int x = 0, band = 0, colour = 0;
  while (i < body.size()) {
    const char c = body[i];
    if (c == '"') {
      ++i;
      for (int k = 0; k < 4 && i < body.size(); ++k) {
        Number(body, i);
        if (i < body.size() && body[i] == ';') ++i;
      }
    } else if (c == '#') {
      ++i;
      colour = Number(body, i);
      if (i < body.size() && body[i] == ';') {
        int v[4];
        for (int& p : v) {
          ++i;
          p = Number(body, i);
        }
        auto channel = [](int percent) { return static_cast<uint32_t>(std::lround(percent * 255.0 / 100.0)); };
        if (v[0] == 2) palette[colour] = channel(v[1]) << 16 | channel(v[2]) << 8 | channel(v[3]);
      }
    } else if (c == '$') {
      x = 0, ++i;
    } else if (c == '-') {
      x = 0, ++band, ++i;
    } else {
      int count = 1;
      if (c == '!') {
        ++i;
        count = Number(body, i);
      }
      const int bits = body[i++] - '?';
      for (int n = 0; n < count; ++n, ++x) {
        for (int b = 0; b < 6; ++b) {
          if (bits & (1 << b)) image.Put(x, band * 6 + b, palette[colour]);
        }
      }
    }
  }
  return image;
}

std::vector<uint8_t> Base64(const std::string& text) {
  std::vector<uint8_t> out;
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const char* at = c != 0 ? std::strchr(alphabet, c) : nullptr;
    if (at == nullptr) continue;
    acc = acc << 6 | static_cast<uint32_t>(at - alphabet);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>(acc >> bits));
    }
  }
  return out;
}

// A PNG through a file, as the project reads them.
Image FromPng(const std::vector<uint8_t>& png) {
  // Its own name: other test processes may run beside this one.
  const std::string path = testing::TempDir() + "terminal_image_" + std::to_string(getpid()) + ".png";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(png.data(), 1, png.size(), file);
  std::fclose(file);
  pc::Picture picture;
  Image image;
  if (frontends::ReadPng(path, picture)) image = Image{picture.width, picture.height, picture.pixels};
  std::remove(path.c_str());
  return image;
}

// A kitty image: a PNG in base 64, in chunks each padded on its own.
Image DecodeKitty(const std::string& bytes) {
  std::vector<uint8_t> png;
  for (size_t at = bytes.find("\x1b_G"); at != std::string::npos; at = bytes.find("\x1b_G", at + 1)) {
    const std::string body = StringSequence(bytes, "\x1b_G", at);
    const size_t semicolon = body.find(';');
    if (semicolon == std::string::npos) continue;  // a command without data
    const std::vector<uint8_t> chunk = Base64(body.substr(semicolon + 1));
    png.insert(png.end(), chunk.begin(), chunk.end());
  }
  return FromPng(png);
}

// An iTerm2 image: a PNG in base 64 after the arguments, to BEL.
Image DecodeIterm(const std::string& bytes) {
  const size_t start = bytes.find("\x1b]1337;File=");
  if (start == std::string::npos) return {};
  const size_t colon = bytes.find(':', start), end = bytes.find('\a', start);
  return FromPng(Base64(bytes.substr(colon + 1, end - colon - 1)));
}

// 16 bands of the VGA's colours, other colours below the middle.
pc::Picture Bands() {
  pc::Picture picture{640, 350, std::vector<uint32_t>(640 * 350)};
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < 640; ++x)
      picture.pixels[static_cast<size_t>(y * 640 + x)] = kVga[(x / 40 + (y < 175 ? 0 : 5)) % 16];
  }
  return picture;
}

bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift : {16, 8, 0}) {
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
      return false;
  }
  return true;
}

TEST(TerminalPainter, GraphicsAsImagesDecodeBackToThePicture) {
  struct Case {
    PixelMode mode;
    Image (*decode)(const std::string&);
    const char* introducer;
    // Sixels come scaled here to whole cells at 4:3; PNGs at the picture's
    // own size, for the terminal to scale.
    bool scaled;
    // Sixel colours are given in percent, so each channel may be off by the
    // rounding of one percent (2.55); PNGs hold the bytes themselves.
    int tolerance;
  };
  const std::vector<Case> cases = {
      {PixelMode::Sixel, [](const std::string& out) { return DecodeSixel(StringSequence(out, "\x1bP")); }, "\x1bP",
       true, 2},
      {PixelMode::Kitty, DecodeKitty, "\x1b_Ga=T", false, 0},
      {PixelMode::Iterm, DecodeIterm, "\x1b]1337;", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    TerminalPainter painter(TerminalStyle{ColourDepth::TrueColour, Charset::Utf8, c.mode});
    // 80x31 cells of 8x16 pixels: 640x480 for the picture at 4:3, the last
    // row left free so that the image cannot scroll the terminal.
    painter.SetSize(31, 80, 8, 16);
    pc::Picture picture = Bands();
    std::string out;
    painter.PaintPicture(picture, out);
    const Image image = c.decode(out);
    const int height = c.scaled ? 480 : 350;
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, height);
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < 640; ++x) {
        // Rows stretched by repeating: row y shows picture row y * 350 / 480.
        const uint32_t want = picture.pixels[static_cast<size_t>(y * 350 / height * 640 + x)];
        const uint32_t got = image.pixels[static_cast<size_t>(y * 640 + x)];
        if (!Near(got, want, c.tolerance) && ++wrong <= 5) {
          ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got << " for " << want;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(painter.bottom_row(), 30);
    // At the top left of a cleared screen.
    const size_t image_start = out.find(c.introducer), clear = out.find("\x1b[2J");
    ASSERT_NE(image_start, std::string::npos);
    EXPECT_LT(clear, image_start);
    EXPECT_GT(out.rfind("\x1b[H", image_start), clear);

    // Only a changed picture is sent again.
    out.clear();
    painter.PaintPicture(picture, out);
    EXPECT_EQ(out, "");
    picture.pixels[100 * 640 + 100] = 0xFFFFFF;
    painter.PaintPicture(picture, out);
    const Image changed = c.decode(out);
    ASSERT_EQ(changed.height, height);
    EXPECT_EQ(changed.pixels[static_cast<size_t>((c.scaled ? 138 : 100) * 640 + 100)], 0xFFFFFFu);
  }
}

TEST(TerminalPainter, SymbolMosaicsUseTheScreensColours) {
  // Red over blue with a diagonal edge: symbols follow it, in those colours.
  pc::Picture picture{640, 350, std::vector<uint32_t>(640 * 350)};
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < 640; ++x)
      picture.pixels[static_cast<size_t>(y * 640 + x)] = y * 640 < x * 350 ? 0xAA0000 : 0x0000AA;
  }
  TerminalPainter painter(TerminalStyle{ColourDepth::TrueColour, Charset::Utf8, PixelMode::Symbols});
  painter.SetSize(25, 80);
  std::string out;
  painter.PaintPicture(picture, out);
  EXPECT_EQ(painter.bottom_row(), 25);
  size_t colours = 0;
  for (size_t at = out.find("8;2;"); at != std::string::npos; at = out.find("8;2;", at + 1)) {
    size_t end = at + 4;
    for (int n = 0; n < 3; ++n) end = out.find_first_not_of("0123456789", end) + 1;
    const std::string rgb = out.substr(at + 4, end - 1 - at - 4);
    // The two colours, or mixes of them where a cell's pixels are shrunk
    // together; never anything else.
    int r = 0, g = 0, b = 0;
    ASSERT_EQ(std::sscanf(rgb.c_str(), "%d;%d;%d", &r, &g, &b), 3);
    EXPECT_TRUE(g == 0 && (rgb == "0;0;0" || std::abs(r + b - 170) <= 4)) << rgb;
    ++colours;
  }
  EXPECT_GT(colours, 2u);
  // Something other than spaces along the edge.
  EXPECT_TRUE(out.find("\xe2\x96") != std::string::npos || out.find("\xe2\x94") != std::string::npos);
}

}  // namespace
