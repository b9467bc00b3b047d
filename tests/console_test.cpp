// The text console, keyboard and speaker operations on a fresh machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/console.hpp"
#include "platform/frontend.hpp"
#include "platform/keys.hpp"
#include "platform/machine.hpp"

namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  // There is no frontend, and the clock is a fixed virtual one. Loops call SetUp again to start
  // each case from a fresh machine.
  void SetUp() override {
    m().Reset(nullptr, &clock_);
    InitConsole();
  }
  // Every helper reaches the emulated machine through pc::machine().
  static pc::Machine& m() { return pc::machine(); }

  // The characters of screen row `row` (1-based), columns from..to.
  static std::string Row(int row, int from = 1, int to = 80) {
    // Rows and columns here are 1-based; char_at is 0-based.
    std::string s;
    for (int c = from; c <= to; ++c) s += static_cast<char>(m().char_at(c - 1, row - 1));
    return s;
  }
  template <typename RowChar>
  static void FillScreen(RowChar row_char) {
    // Only the character byte of each of the 80x25 = 2000 cells is written; attributes stay as
    // they were. row_char receives a 1-based row.
    uint8_t* mem = m().text_memory_for_write();
    for (int cell = 0; cell < 2000; ++cell) mem[cell * 2] = static_cast<uint8_t>(row_char(cell / 80 + 1));
  }
  // PushKey refuses when the keyboard buffer is full, and that failure stops the test.
  static void Type(std::initializer_list<pc::Keystroke> keys) {
    for (const auto& k : keys) ASSERT_TRUE(m().PushKey(k.character, k.scan_code));
  }
  static void TypeText(std::string_view text) {
    for (char c : text) ASSERT_TRUE(m().PushKey(static_cast<uint8_t>(c), 0));
  }
  // Returns the exit code of the ProgramExit that `body` throws, or -1 if it returns normally.
  static int ExitCodeOf(void (*body)()) {
    try {
      body();
    } catch (const pc::ProgramExit& e) {
      return e.code;
    }
    return -1;
  }

  // Fixed virtual time makes the date checks and the tone timings exact.
  pc::VirtualClock clock_{pc::CivilTime{1994, 4, 1, 5, 12, 0, 0, 0}};
};

// 0x9E has the blink bit 0x80. The start attribute keeps the colours (0x1E) without blink, and
// SetTextMode restores that value rather than 0x4F.
TEST_F(ConsoleTest, StartsOnTheAttributeUnderTheCursorWithoutBlink) {
  m().text_memory_for_write()[1] = 0x9E;  // blinking yellow on blue at 1,1
  InitConsole();
  EXPECT_EQ(CurrentAttribute, 0x1E);
  CurrentAttribute = 0x4F;
  SetTextMode(TextMode::Colour80x25);
  EXPECT_EQ(CurrentAttribute, 0x1E) << "a mode change goes back to the start value";
}

TEST_F(ConsoleTest, PutCharControlCodes) {
  struct Case {
    const char* what;
    int start_column, start_row;
    uint8_t ch;
    int column, row;
  };
  const Case cases[] = {
      {"8 moves one left", 10, 5, 8, 9, 5},
      {"8 stops at column 1", 1, 5, 8, 1, 5},
      {"13 returns to column 1", 10, 5, 13, 1, 5},
      {"10 goes down, column kept", 10, 5, 10, 10, 6},
      {"a character advances", 10, 5, 'x', 11, 5},
      {"0 is written like any other", 10, 5, 0, 11, 5},
      {"past the right edge to the next row", 80, 5, 'x', 1, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    MoveCursor(c.start_column, c.start_row);
    const uint8_t before = m().char_at(c.start_column - 1, c.start_row - 1);
    PutChar(c.ch);
    EXPECT_EQ(CursorColumn(), c.column);
    EXPECT_EQ(CursorRow(), c.row);
    // Codes 8, 10 and 13 only move the cursor; code 0 is stored like any other character.
    const bool writes = c.ch != 8 && c.ch != 10 && c.ch != 13;
    EXPECT_EQ(m().char_at(c.start_column - 1, c.start_row - 1), writes ? c.ch : before);
  }
}

TEST_F(ConsoleTest, BackspaceErasesNothing) {
  PutText("ab");
  PutChar(8);
  EXPECT_EQ(Row(1, 1, 2), "ab");
  EXPECT_EQ(CursorColumn(), 2);
}

// The bell gives two tone events, a start with a nonzero frequency and then a stop at 0 Hz, and
// the cursor does not move.
TEST_F(ConsoleTest, BellSoundsTheSpeakerAndWritesNothing) {
  PutChar(7);
  EXPECT_EQ(Row(1, 1, 1), " ");
  EXPECT_EQ(CursorColumn(), 1);
  ASSERT_EQ(m().tone_events().size(), 2u);
  EXPECT_GT(m().tone_events()[0].hz, 0);
  EXPECT_EQ(m().tone_events()[1].hz, 0);
}

// The window covers columns 11 to 20 of rows 3 to 5. The 10 digits fill window row 1 exactly and
// wrap. After MoveCursor(1,3) (screen row 5), "abcdefghij" fills that row and "k" goes past the
// bottom. The window then scrolls up one: screen row 3 receives the 'D's and row 4 the letters.
TEST_F(ConsoleTest, WritingStaysInsideTheWindowAndScrollsIt) {
  FillScreen([](int row) { return static_cast<char>('A' + row - 1); });
  SetWindow(11, 3, 20, 5);  // 10 columns, rows 3..5
  CurrentAttribute = 0x4E;
  PutText("0123456789");  // fills window row 1 and wraps
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 2);
  MoveCursor(1, 3);
  PutText("abcdefghijk");  // past the bottom-right: scrolls
  EXPECT_EQ(CursorRow(), 3);
  EXPECT_EQ(CursorColumn(), 2);
  EXPECT_EQ(Row(3, 11, 20), "DDDDDDDDDD") << "window row 2 moved up";
  EXPECT_EQ(Row(4, 11, 20), "abcdefghij");
  EXPECT_EQ(Row(5, 11, 20), "k         ");
  // attr_at is 0-based, so (15,4) is column 16 of screen row 5, the new blank row.
  EXPECT_EQ(m().attr_at(15, 4), 0x4E) << "the new row is blank in CurrentAttribute";
  EXPECT_EQ(Row(3, 1, 10), "CCCCCCCCCC") << "outside the window nothing moves";
  EXPECT_EQ(Row(6), std::string(80, 'F'));
  EXPECT_EQ(Row(2), std::string(80, 'B'));
}

TEST_F(ConsoleTest, LineFeedAtTheBottomScrolls) {
  MoveCursor(1, 1);
  PutText("top");
  MoveCursor(7, 25);
  PutChar(10);
  EXPECT_EQ(CursorRow(), 25);
  EXPECT_EQ(CursorColumn(), 7);
  EXPECT_EQ(Row(1, 1, 3), "   ");
}

// Each rectangle is either inverted or extends past columns 1 to 80 or rows 1 to 25. Each is
// ignored: the window stays the full screen, 0 to 24, and the cursor stays put.
TEST_F(ConsoleTest, SetWindowIgnoresInvertedAndOffScreenRectangles) {
  MoveCursor(30, 10);
  struct Rect {
    int l, t, r, b;
  };
  for (Rect bad : {Rect{10, 5, 9, 6}, Rect{10, 6, 20, 5}, Rect{0, 1, 80, 25}, Rect{1, 1, 81, 25}, Rect{1, 1, 80, 26},
                   Rect{1, 0, 80, 25}}) {
    SetWindow(bad.l, bad.t, bad.r, bad.b);
    EXPECT_EQ(m().window().left, 0);
    EXPECT_EQ(m().window().bottom, 24);
    EXPECT_EQ(CursorColumn(), 30);
  }
  // A valid window homes the cursor: 0-based machine position (4,5) is window position (1,1).
  SetWindow(5, 6, 20, 10);
  EXPECT_EQ(m().cursor().column, 4);
  EXPECT_EQ(m().cursor().row, 5);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
}

TEST_F(ConsoleTest, MoveCursorIgnoresPositionsOutsideTheWindow) {
  // Rows past 25 are ignored, so the last accepted MoveCursor left the cursor on row 25.
  for (int row = 1; row <= 100; ++row) MoveCursor(1, row);
  EXPECT_EQ(CursorRow(), 25);
  SetWindow(1, 11, 80, 22);
  // The window covers rows 11 to 22, 12 rows, so row 13 is ignored and the cursor keeps the home
  // position SetWindow gave it.
  MoveCursor(5, 13);  // row 13 of a 12-row window
  EXPECT_EQ(CursorRow(), 1);
  MoveCursor(81, 2);
  EXPECT_EQ(CursorColumn(), 1);
  MoveCursor(0, 2);
  EXPECT_EQ(CursorRow(), 1);
  MoveCursor(80, 12);
  EXPECT_EQ(CursorColumn(), 80);
  EXPECT_EQ(CursorRow(), 12);
}

TEST_F(ConsoleTest, ClearScreenAndClearToLineEndBlankInTheAttribute) {
  FillScreen([](int) { return '#'; });
  SetWindow(3, 3, 6, 4);
  CurrentAttribute = 0x2A;
  // Only columns 3 to 6 of rows 3 and 4 are cleared, so columns 2 and 7 keep their '#'.
  ClearScreen();
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
  EXPECT_EQ(Row(3, 2, 7), "#    #");
  EXPECT_EQ(m().attr_at(2, 2), 0x2A);
  SetWindow(1, 1, 80, 25);
  MoveCursor(75, 10);
  CurrentAttribute = 0x70;
  // Columns 75 to 80 are blanked in 0x70, and the cursor stays at column 75.
  ClearToLineEnd();
  EXPECT_EQ(Row(10, 73, 80), "##      ");
  EXPECT_EQ(m().attr_at(79, 9), 0x70);
  EXPECT_EQ(CursorColumn(), 75);
}

// A foreground below 16 replaces the low nibble and clears blink. From 16 up, (value & 15) + 128
// is used, so 16 on 0x1E gives 0x10 | 0x80 = 0x90. A background sets (value & 7) << 4 and keeps
// the foreground and blink, so 12 gives 0x40 | 0x0E = 0x4E.
TEST_F(ConsoleTest, ForegroundAndBackground) {
  struct Case {
    uint8_t start;
    bool foreground;
    uint8_t value;
    uint8_t expected;
  };
  // clang-format off
  const Case cases[] = {
      {0x9E, true, 4, 0x14},     // background kept, blink cleared
      {0x1E, true, 15, 0x1F},
      {0x1E, true, 16, 0x90},    // 16 or more: (value & 15) + 128
      {0x1E, true, 31, 0x9F},
      {0x1E, true, 0x9C, 0x9C},
      {0x9E, false, 7, 0xFE},    // foreground and blink kept
      {0x1E, false, 0, 0x0E},
      {0x1E, false, 12, 0x4E},   // only three background bits
  };
  // clang-format on
  for (const Case& c : cases) {
    CurrentAttribute = c.start;
    if (c.foreground) {
      SetForeground(c.value);
    } else {
      SetBackground(c.value);
    }
    EXPECT_EQ(CurrentAttribute, c.expected) << "start " << int(c.start) << " value " << int(c.value);
  }
}

// A mode change resets the window to the full screen and clears it. In 50-row mode, PutLine on row
// 50 scrolls, keeping the cursor on row 50. Returning to 25 rows homes the cursor.
TEST_F(ConsoleTest, TextModes) {
  SetWindow(5, 5, 10, 10);
  PutText("x");
  SetTextMode(TextMode::Colour80x50);
  EXPECT_EQ(m().text_rows(), 50);
  EXPECT_EQ(m().window().bottom, 49);
  EXPECT_EQ(Row(5, 5, 5), " ");
  for (int row = 1; row <= 60; ++row) MoveCursor(1, row);
  EXPECT_EQ(CursorRow(), 50);
  PutLine("last");
  EXPECT_EQ(CursorRow(), 50);
  SetTextMode(TextMode::Colour80x25);
  EXPECT_EQ(m().text_rows(), 25);
  EXPECT_EQ(CursorRow(), 1);
}

TEST_F(ConsoleTest, PutLineEndsTheLine) {
  MoveCursor(10, 3);
  PutLine("hi");
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 4);
  EXPECT_EQ(Row(3, 10, 11), "hi");
}

TEST_F(ConsoleTest, ReadLine) {
  const pc::Keystroke enter{13, 0x1C}, esc{27, 1}, backspace{8, 0x0E}, left{0, 0x4B}, up{0, 0x48};
  struct Case {
    const char* what;
    std::vector<pc::Keystroke> keys;
    size_t maximum;
    std::string result;
    std::string echo;  // row 1 after the line
  };
  auto keys_of = [](std::string_view text) {
    std::vector<pc::Keystroke> keys;
    for (char c : text) keys.push_back(pc::CharacterKey(static_cast<uint8_t>(c)));
    return keys;
  };
  auto join = [](std::vector<pc::Keystroke> a, const std::vector<pc::Keystroke>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // clang-format off
  const Case cases[] = {
      {"plain", join(keys_of("*.ANS"), {enter}), 12, "*.ANS", "*.ANS"},
      {"backspace deletes one", join(keys_of("abc"), {backspace, enter}), 12, "ab", "ab"},
      {"backspace on nothing", join({backspace}, join(keys_of("a"), {enter})), 12, "a", "a"},
      {"esc erases all", join(join(keys_of("abc"), {esc}), join(keys_of("xy"), {enter})), 12, "xy", "xy"},
      {"extended keys ignored", join(keys_of("a"), join({left, up}, join(keys_of("b"), {enter}))), 12, "ab", "ab"},
      {"cut to the maximum, echo kept", join(keys_of("ABCDEFGHIJKLMN"), {enter}), 12, "ABCDEFGHIJKL",
       "ABCDEFGHIJKLMN"},
      {"empty", {enter}, 12, "", ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    for (const auto& k : c.keys) ASSERT_TRUE(m().PushKey(k.character, k.scan_code));
    char buffer[255];
    // length starts at 99 so the test shows that ReadLine sets it.
    size_t length = 99;
    ReadLine(buffer, length, c.maximum);
    EXPECT_EQ(std::string(buffer, length), c.result);
    EXPECT_EQ(Row(1, 1, 20), (c.echo + std::string(20, ' ')).substr(0, 20));
    EXPECT_EQ(CursorColumn(), 1) << "Enter echoes 13, 10";
    EXPECT_EQ(CursorRow(), 2);
  }
}

// The 130 x's and the CR never fit in the buffer at once, so the frontend's Idle pushes one key
// each time the console waits. It ends the run with kExitScriptEnded if asked for more.
TEST_F(ConsoleTest, ReadLineTakesAtMost126Characters) {
  // The keyboard buffer holds 15 keys, so feed the line as it is read.
  struct Feeder : pc::Frontend {
    std::string pending = std::string(130, 'x') + "\r";
    bool Idle(pc::Machine& mm) override {
      if (pending.empty()) mm.Exit(pc::kExitScriptEnded);
      mm.PushKey(static_cast<uint8_t>(pending[0]), 0);
      pending.erase(0, 1);
      return true;
    }
    bool wants_frames() const override { return false; }
  } feeder;
  m().Reset(&feeder, &clock_);
  InitConsole();
  ShortString<255> line;
  ReadLine(line);
  EXPECT_EQ(line.Length(), 126u);
  // The 126 stored characters are echoed as 80 on row 1 and 46 on row 2; the remaining keys print
  // nothing.
  EXPECT_EQ(Row(2, 1, 47), std::string(46, 'x') + " ") << "the 127th and later are not echoed";
}

// ShortString<12> keeps the first 12 of the 13 characters typed.
TEST_F(ConsoleTest, ShortStringReadLineCutsToItsMaximum) {
  TypeText("LONGNAME.ANSI\r");
  ShortString<12> mask;
  ReadLine(mask);
  EXPECT_EQ(mask.View(), "LONGNAME.ANS");
}

TEST_F(ConsoleTest, ExtendedKeysArriveAsZeroThenScanCode) {
  Type({{0, 72}, {'a', 0x1E}});
  ASSERT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKeyCode(), 0);
  ASSERT_TRUE(KeyWaiting()) << "the second half still waits";
  EXPECT_EQ(ReadKeyCode(), 72);
  EXPECT_EQ(ReadKeyCode(), 'a');
  // With the buffer empty and no frontend to supply keys, reading ends the program with
  // kExitScriptEnded.
  EXPECT_EQ(ExitCodeOf([] { ReadKeyCode(); }), pc::kExitScriptEnded) << "no one can type here";
}

// Break shows "^C" at the cursor, moves to the start of the next row, and ends with code 255 at
// the next key read or output.
TEST_F(ConsoleTest, CtrlBreakEndsAtTheNextKeyReadOrOutput) {
  for (bool by_output : {false, true}) {
    SCOPED_TRACE(by_output ? "output" : "key read");
    SetUp();
    MoveCursor(3, 4);
    m().PressBreak();
    EXPECT_TRUE(KeyWaiting()) << "a program waiting for a key wakes up";
    const int code = by_output ? ExitCodeOf([] { PutText("more"); }) : ExitCodeOf([] { ReadKeyCode(); });
    EXPECT_EQ(code, 255);
    EXPECT_EQ(Row(4, 3, 6), "^C  ");
    EXPECT_EQ(CursorColumn(), 1);
    EXPECT_EQ(CursorRow(), 5);
  }
}

// 18 Hz leaves no event, and DelayMs(0) adds no time. The 19 Hz start and its stop give events 3
// and 4, and the virtual clock moves only by the 50 ms delay.
TEST_F(ConsoleTest, TonesAndDelaysKeepVirtualTime) {
  const int64_t start = m().now_ns();
  StartTone(18);  // too low for the timer: ignored
  StartTone(440);
  DelayMs(50);
  StopTone();
  DelayMs(0);
  StartTone(19);
  StopTone();
  const auto& events = m().tone_events();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].hz, 440);
  EXPECT_EQ(events[1].hz, 0);
  EXPECT_EQ(events[1].time_ns - events[0].time_ns, 50'000'000);
  EXPECT_EQ(events[2].hz, 19);
  EXPECT_EQ(m().now_ns() - start, 50'000'000);
}

TEST_F(ConsoleTest, TodayDateFollowsTheClock) {
  const Date d = TodayDate();
  EXPECT_EQ(d.year, 1994);
  EXPECT_EQ(d.month, 4);
  EXPECT_EQ(d.day, 1);
  EXPECT_EQ(d.day_of_week, 5);  // a Friday
  // Twelve hours of virtual delay carry the clock past midnight into the next day, and the weekday
  // moves on with it.
  DelayMs(12 * 3600 * 1000);
  EXPECT_EQ(TodayDate().day, 2);
  EXPECT_EQ(TodayDate().day_of_week, 6);
  // DayOfWeek is checked on its own dates, apart from the clock.
  EXPECT_EQ(pc::DayOfWeek(2026, 12, 12), 6);
  EXPECT_EQ(pc::DayOfWeek(2000, 2, 29), 2);
}

}  // namespace
