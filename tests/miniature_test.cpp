// The miniature: cells as 2x2 pixels on the 640x200 screen, the window that
// moves down a virtual page folded into four bands, the glyph masks, colours,
// the cursor's edges and the bell.
#include <gtest/gtest.h>

#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "bgi/graph.hpp"
#include "display/art_reader.hpp"
#include "display/display.hpp"
#include "display/miniature.hpp"
#include "golden_image.hpp"
#include "platform/machine.hpp"
#include "platform/picture.hpp"

namespace {

using Pixels = std::set<std::pair<int, int>>;

class Miniature : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::machine().Reset(nullptr, nullptr);
    ResetDisplayState();
    ASSERT_TRUE(MiniStart());
    MiniApplyColours(AnsiColours{15, 0, false, false});
  }
  void TearDown() override { CloseGraph(); }

  static uint8_t At(int x, int y) {
    return pc::machine().framebuffer()[static_cast<size_t>(y) * pc::kGraphicsWidth + static_cast<size_t>(x)];
  }
  static Pixels Lit() {
    Pixels lit;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 640; ++x) {
        if (At(x, y) != 0) lit.insert({x, y});
      }
    }
    return lit;
  }
  static void Place(uint16_t scroll, uint8_t line, uint8_t column) {
    MiniScroll = scroll;
    MiniMoveCursor(column, line);
  }
};

TEST_F(Miniature, StartsIn640x200WithTheCursorHome) {
  EXPECT_EQ(pc::machine().mode(), pc::VideoMode::Ega640x200);
  EXPECT_EQ(MiniColumn, 1);
  EXPECT_EQ(MiniLine, 1);
  EXPECT_EQ(MiniScroll, 0);
}

TEST_F(Miniature, CellsMapToBlocksInFourBandsOf100Lines) {
  // clang-format off
  const struct {
    uint16_t scroll;
    uint8_t line, column;
    int x, y;  // the block's top-left; -1: not on the screen
  } cases[] = {
      {0, 1, 1, 0, 0},
      {0, 25, 80, 158, 48},
      {1, 25, 1, 0, 50},       // line 26
      {99, 1, 1, -1, -1},      // line 100 falls above the screen
      {100, 1, 1, 160, 0},     // line 101 starts band 1
      {200, 1, 1, 320, 0},     // band 2
      {300, 1, 1, 480, 0},     // band 3
      {374, 25, 80, 638, 196}, // line 399, the last cell that shows
      {375, 25, 1, -1, -1},    // line 400 and on: beyond the right edge
      {0, 1, 0, -1, -1},       // column 0 in band 0: left of the screen
      {100, 1, 0, 158, 0},     // column 0 in band 1: the last pair of band 0
      {0, 0, 5, -1, -1},       // line 0 at the top of the page: above the screen
      {5, 0, 1, 0, 8},         // line 0 after scrolling: the line above the window
      // Far down the page the band's x is far beyond the screen; it must not
      // come round onto it.
      {40875, 25, 49, -1, -1},
  };
  // clang-format on
  for (const auto& c : cases) {
    ClearDevice();
    Place(c.scroll, c.line, c.column);
    MiniPutChar(219);
    Pixels expected;
    if (c.x >= 0) expected = {{c.x, c.y}, {c.x + 1, c.y}, {c.x, c.y + 1}, {c.x + 1, c.y + 1}};
    EXPECT_EQ(Lit(), expected) << "scroll " << c.scroll << " line " << int(c.line) << " column " << int(c.column);
  }
}

TEST_F(Miniature, A25LinePictureFillsThe160x50TopLeftCorner) {
  for (int i = 0; i < 80 * 25; ++i) MiniPutChar(219);
  const Pixels lit = Lit();
  EXPECT_EQ(lit.size(), 160u * 50u);
  EXPECT_TRUE(lit.count({159, 49}));
  EXPECT_FALSE(lit.count({160, 0}));
  // The wrap after the last cell moved the window down one line.
  EXPECT_EQ(MiniScroll, 1);
  EXPECT_EQ(MiniLine, 25);
  EXPECT_EQ(MiniColumn, 1);
}

TEST_F(Miniature, GlyphMasksSetTheirInkOverTheCellsBackground) {
  // clang-format off
  const struct {
    uint8_t code;
    const char* cell;  // top row, bottom row; 9 ink, 4 background
  } cases[] = {
      {219, "99/99"}, {220, "44/99"}, {223, "99/44"}, {221, "94/94"}, {222, "49/49"},
      {176, "94/44"}, {177, "94/49"}, {178, "94/99"}, {' ', "44/44"}, {0, "44/44"},
      {'A', "99/99"}, {'.', "44/99"}, {',', "99/44"}, {'!', "94/94"},
  };
  // clang-format on
  // Bold brightens the ink; blink does not show.
  for (const bool blink : {false, true}) {
    MiniApplyColours(AnsiColours{1, 4, true, blink});
    for (const auto& c : cases) {
      Place(0, 1, 1);
      MiniPutChar(c.code);
      const std::string cell = std::to_string(At(0, 0)) + std::to_string(At(1, 0)) + "/" + std::to_string(At(0, 1)) +
                               std::to_string(At(1, 1));
      EXPECT_EQ(cell, c.cell) << "code " << int(c.code) << (blink ? " blinking" : "");
    }
  }
}

TEST_F(Miniature, ControlCodesMoveTheCursorAndDrawNothing) {
  // clang-format off
  const struct {
    uint8_t code;
    uint8_t line, column;
    uint8_t want_line, want_column;
    uint16_t want_scroll;
  } cases[] = {
      {13, 7, 40, 7, 1, 0},
      {10, 7, 40, 8, 40, 0},  // a line feed keeps the column...
      {10, 25, 40, 25, 1, 1}, // ... except on the last line, where the window moves
      {8, 7, 40, 7, 39, 0},
      {8, 7, 1, 7, 0, 0},     // a backspace goes to column 0...
      {8, 7, 0, 7, 0, 0},     // ... and no further
      {7, 7, 40, 7, 40, 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    ClearDevice();
    Place(0, c.line, c.column);
    MiniPutChar(c.code);
    EXPECT_EQ(MiniLine, c.want_line) << "code " << int(c.code);
    EXPECT_EQ(MiniColumn, c.want_column) << "code " << int(c.code);
    EXPECT_EQ(MiniScroll, c.want_scroll) << "code " << int(c.code);
    EXPECT_TRUE(Lit().empty()) << "code " << int(c.code);
  }
  // Column 80 wraps to column 1 of the next line.
  Place(0, 3, 80);
  MiniPutChar('x');
  EXPECT_EQ(MiniLine, 4);
  EXPECT_EQ(MiniColumn, 1);
}

TEST_F(Miniature, TheBellSounds100HzFor10Ms) {
  pc::Machine& m = pc::machine();
  const int64_t start = m.now_ns();
  MiniPutChar(7);
  const std::vector<pc::ToneEvent>& tones = m.tone_events();
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_EQ(tones[0].hz, 100);
  EXPECT_EQ(tones[1].hz, 0);
  EXPECT_EQ(tones[1].time_ns - tones[0].time_ns, 10'000'000);
  EXPECT_GE(tones[0].time_ns, start);
}

TEST_F(Miniature, ClearingEmptiesTheScreenAndReturnsToTheTop) {
  MiniApplyColours(AnsiColours{7, 4, false, false});
  Place(50, 9, 7);
  MiniPutChar('x');
  MiniClear();
  EXPECT_TRUE(Lit().empty());
  EXPECT_EQ(MiniScroll, 0);
  EXPECT_EQ(MiniLine, 1);
  EXPECT_EQ(MiniColumn, 1);
}

TEST_F(Miniature, AtLine400TheWindowGoesBackToTheTopOverThePicture) {
  // The first cell drawn once the window is 400 lines down still goes where
  // it was worked out (beyond the right edge); the next lands at column 2 of
  // line 1, over what is there.
  Place(0, 1, 1);
  MiniPutChar(219);
  Place(400, 3, 7);
  MiniPutChar(219);
  EXPECT_EQ(MiniScroll, 0);
  EXPECT_EQ(MiniLine, 1);
  EXPECT_EQ(MiniColumn, 2);
  EXPECT_EQ(Lit(), (Pixels{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
  MiniPutChar(219);
  EXPECT_EQ(Lit().size(), 8u);
  EXPECT_NE(At(2, 0), 0);
}

TEST_F(Miniature, EscapeSequencesReachTheEdgesOfTheWindow) {
  const struct {
    std::string stream;
    uint8_t column, line;
    uint16_t scroll;
    int x, y, colour;  // a pixel to look at afterwards
  } cases[] = {
      // An erase gives black, home, the top of the page, and blocks in the
      // reset background from then on.
      {"\x1b[44m\n\n\nAB\x1b[2J\xdb", 2, 1, 0, 0, 0, 7},
      {"\x1b[44m\n\n\nAB\x1b[2J ", 2, 1, 0, 0, 6, 0},
      {"\x1b[44m\n\n\nAB\x1b[2J ", 2, 1, 0, 1, 1, 0},
      // Left of column 1 is column 0, off the screen in band 0.
      {"\x1b[D", 0, 1, 0, 0, 0, 0},
      {"\x1b[D\xdb", 1, 1, 0, 0, 0, 0},
      // Above line 1 is line 0; a further step up is refused.
      {"\x1b[A", 1, 0, 0, 0, 0, 0},
      {"\x1b[A\x1b[A", 1, 0, 0, 0, 0, 0},
      // Erasing to the end of the line does nothing here.
      {"\x1b[41mX\x1b[1;1H\x1b[K", 1, 1, 0, 0, 0, 7},
      // Bold blue on red: ink 9 on background 4.
      {"\x1b[1;34;41m\xdf", 2, 1, 0, 0, 1, 4},
      {"\x1b[1;34;41m\xdf", 2, 1, 0, 1, 0, 9},
  };
  for (const auto& c : cases) {
    // Each case a display of its own in view mode 3.
    ResetDisplayState();
    AnsiDisplay display;
    ASSERT_TRUE(display.Prepare(AnsiScreen::Miniature));
    ArtReader reader;
    reader.OpenMemory({reinterpret_cast<const uint8_t*>(c.stream.data()), c.stream.size()});
    display.Stream(reader, nullptr);
    EXPECT_EQ(MiniColumn, c.column) << testing::PrintToString(c.stream);
    EXPECT_EQ(MiniLine, c.line) << testing::PrintToString(c.stream);
    EXPECT_EQ(MiniScroll, c.scroll) << testing::PrintToString(c.stream);
    EXPECT_EQ(At(c.x, c.y), c.colour) << testing::PrintToString(c.stream) << " at " << c.x << "," << c.y;
  }
}

// A 400-line picture in the four bands, each line its own colours and text.
TEST_F(Miniature, FourHundredLinesFillTheFourBands) {
  for (int line = 1; line <= 400; ++line) {
    MiniApplyColours(
        AnsiColours{static_cast<uint8_t>(line % 8), static_cast<uint8_t>(line / 50 % 8), line % 3 == 0, false});
    const std::string text =
        "Line " + std::to_string(line) + std::string(static_cast<size_t>(line % 60), '\xDB') + "\xB0\xB1\xB2 the end";
    for (const char c : text) MiniPutChar(static_cast<uint8_t>(c));
    MiniPutChar(13);
    MiniPutChar(10);
  }
  pc::Picture picture;
  pc::RenderPicture(pc::machine(), picture);
  EXPECT_TRUE(golden::MatchesGolden(picture, "miniature_400_lines"));
}

}  // namespace
