// Screen images, the palette fades and PutCell.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/console.hpp"
#include "common/screens.hpp"
#include "platform/machine.hpp"

namespace {

class ScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m().Reset(nullptr, nullptr);
    InitConsole();
  }
  static pc::Machine& m() { return pc::machine(); }
  static std::array<pc::Rgb6, 16> TextColours() {
    std::array<pc::Rgb6, 16> out;
    for (int k = 0; k < 16; ++k) out[k] = m().dac()[DacIndexTable[k]];
    return out;
  }
  static void LoadForeignPalette() {
    m().PortOut(0x3C8, 0);
    for (int i = 0; i < 64 * 3; ++i) m().PortOut(0x3C9, static_cast<uint8_t>((i * 7) & 63));
  }
};

const std::array<pc::Rgb6, 16> kBlack{};

TEST_F(ScreensTest, TablesMatchTheMachinesStartPalette) {
  EXPECT_EQ(TextColours(), DefaultPalette);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(m().attribute_palette()[k], DacIndexTable[k]);
}

TEST_F(ScreensTest, FadesEndAtBlackAndAtTheDefaultPalette) {
  LoadForeignPalette();
  FadeOut();
  EXPECT_EQ(TextColours(), kBlack);
  FadeIn();
  EXPECT_EQ(TextColours(), DefaultPalette);
  // Registers that are no text colour are never touched.
  LoadForeignPalette();
  const pc::Rgb6 untouched = m().dac()[6];
  FadeOut();
  EXPECT_EQ(m().dac()[6], untouched);
}

// Replays the port writes of a fade and checks each step's pattern.
void CheckFadeWrites(const std::vector<pc::PortAccess>& trace, bool out) {
  size_t i = 0;
  int retrace_waits = 0;
  for (int step = 0; step < 64; ++step) {
    int waits_this_step = 0;
    for (int k = 0; k < 16; ++k) {
      if (k % 2 == 0) {
        // Reads of the input status register until one shows the retrace.
        while (i < trace.size() && !trace[i].write && trace[i].port == 0x3DA && !(trace[i].value & 8)) ++i;
        // That access must be the status read with bit 3 set; a DAC write here would mean the fade
        // wrote before its retrace wait.
        ASSERT_LT(i, trace.size());
        ASSERT_FALSE(trace[i].write);
        ASSERT_EQ(trace[i].port, 0x3DA);
        ++i;
        ++waits_this_step;
      }
      // Each colour needs four accesses: its index write plus red, green and blue.
      ASSERT_LE(i + 4, trace.size());
      // The expected access copies its time stamp from the trace, so only direction, port and
      // value are compared.
      EXPECT_EQ(trace[i], (pc::PortAccess{true, 0x3C8, DacIndexTable[k], trace[i].time_ns}));
      const pc::Rgb6& c = DefaultPalette[k];
      const uint8_t components[3] = {c.r, c.g, c.b};
      for (int n = 0; n < 3; ++n) {
        // A component of 42 at step 10 is 42-10 = 32 when fading out and min(42, 10) = 10 when
        // fading in; with components at most 63, step 63 gives black out and the full colour in.
        const int expected = out ? std::max(0, components[n] - step) : std::min<int>(components[n], step);
        EXPECT_EQ(trace[i + 1 + n].port, 0x3C9);
        EXPECT_EQ(trace[i + 1 + n].value, expected) << "step " << step << " colour " << k;
      }
      i += 4;
    }
    // A wait comes before every even colour, which makes 8 of them for the 16 colours of each
    // step.
    EXPECT_EQ(waits_this_step, 8);
    retrace_waits += waits_this_step;
  }
  // Any access after the last step's writes makes the counts differ.
  EXPECT_EQ(i, trace.size()) << "nothing after the last step";
  EXPECT_EQ(retrace_waits, 64 * 8);
}

TEST_F(ScreensTest, FadeWritesIndexThenRedGreenBluePerStepAfterRetraceWaits) {
  for (bool out : {true, false}) {
    SCOPED_TRACE(out ? "FadeOut" : "FadeIn");
    std::vector<pc::PortAccess> trace;
    // Tracing is on only around the fade, so the accesses of SetUp stay out of the trace.
    m().TracePorts(&trace);
    out ? FadeOut() : FadeIn();
    m().TracePorts(nullptr);
    CheckFadeWrites(trace, out);
  }
}

TEST_F(ScreensTest, FadeInFromTheDefaultPaletteFirstGoesBlack) {
  std::vector<pc::PortAccess> trace;
  m().TracePorts(&trace);
  FadeIn();
  m().TracePorts(nullptr);
  // Step 0 writes black to every text colour.
  int writes = 0;
  for (const auto& a : trace) {
    if (a.write && a.port == 0x3C9) {
      EXPECT_EQ(a.value, 0);
      if (++writes == 48) break;
    }
  }
  EXPECT_EQ(writes, 48);
  EXPECT_EQ(TextColours(), DefaultPalette);
}

TEST_F(ScreensTest, AFadeTakesOneStepPerDisplayFrame) {
  const int64_t start = m().now_ns();
  FadeOut();
  // Elapsed machine time, not host time, divided into whole frames; 64 steps each gated on a
  // retrace span 63 or 64 frames depending on the phase at the start.
  const int64_t frames = (m().now_ns() - start) / pc::kFrameNs;
  EXPECT_GE(frames, 63);
  EXPECT_LE(frames, 64);
}

// Character 'A' plus the row mod 26 gives each row its own letter, and attribute 0x10 plus cell
// mod 7 varies along a row; cell 81 (row 1, column 1) is 'B' with 0x14.
ScreenImage PatternImage() {
  ScreenImage image;
  for (int cell = 0; cell < 2000; ++cell) {
    image[cell * 2] = static_cast<uint8_t>('A' + (cell / 80) % 26);
    image[cell * 2 + 1] = static_cast<uint8_t>(0x10 + cell % 7);
  }
  return image;
}

TEST_F(ScreensTest, ShowScreenImageCopiesAndTouchesNothingElse) {
  SetWindow(3, 4, 60, 20);
  MoveCursor(7, 8);
  CurrentAttribute = 0x4E;
  const ScreenImage image = PatternImage();
  ShowScreenImage(image);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), m().text_memory()));
  EXPECT_EQ(CursorColumn(), 7);
  EXPECT_EQ(CursorRow(), 8);
  EXPECT_EQ(CurrentAttribute, 0x4E);
  // SetWindow takes 1-based columns; the window stores column 3 as 2.
  EXPECT_EQ(m().window().left, 2);
  PutText("Z");
  // The cursor is 1-based and window-relative: column 7 in a window from 0-based column 2 lands at
  // 2+6, row 8 under 0-based top 3 at 3+7.
  EXPECT_EQ(m().char_at(2 + 6, 3 + 7), 'Z') << "text lands at the cursor, on top of the image";
}

// 959 cells is one short of 12 full rows of 80, so the window's last cell stays blank.
TEST_F(ScreensTest, PutCellTypes959CellsIntoATwelveRowWindow) {
  // Fill the screen first so that leftovers would show.
  for (int i = 0; i < 2000; ++i) m().text_memory_for_write()[i * 2] = '.';
  const ScreenImage image = PatternImage();
  // Rows 11 to 22, 1-based: 12 rows, 0-based 10 to 21.
  SetWindow(1, 11, 80, 22);
  // The cursor starts on the window's last row, so every completed row scrolls the window; after
  // 11 scrolls the first typed row reaches the top and every '.' in the window has scrolled out.
  MoveCursor(1, 12);
  for (int cell = 0; cell < 959; ++cell) PutCell(image[cell * 2], image[cell * 2 + 1]);
  for (int row = 0; row < 12; ++row) {
    for (int column = 0; column < 80; ++column) {
      const int cell = row * 80 + column;
      SCOPED_TRACE(testing::Message() << "row " << row << " column " << column);
      if (cell < 959) {
        ASSERT_EQ(m().char_at(column, 10 + row), image[cell * 2]);
        ASSERT_EQ(m().attr_at(column, 10 + row), image[cell * 2 + 1]);
      } else {
        ASSERT_EQ(m().char_at(column, 10 + row), ' ') << "the blank the last scroll brought in";
      }
    }
  }
  // After the 959th cell the cursor rests at column 80 instead of wrapping, so no twelfth scroll
  // happens.
  EXPECT_EQ(CursorColumn(), 80);
  EXPECT_EQ(CursorRow(), 12);
  // PutCell leaves the attribute of the last cell written as CurrentAttribute.
  EXPECT_EQ(CurrentAttribute, image[958 * 2 + 1]);
  EXPECT_EQ(m().char_at(0, 9), '.') << "rows above the window untouched";
  EXPECT_EQ(m().char_at(0, 22), '.') << "rows below the window untouched";
}

}  // namespace
