// The art byte reader and the ANSI interpreter on the text console.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/console.hpp"
#include "display/ansi_interpreter.hpp"
#include "display/art_reader.hpp"
#include "display/display_state.hpp"
#include "display/text_console_view.hpp"
#include "platform/dos_files.hpp"
#include "platform/machine.hpp"

namespace fs = std::filesystem;

namespace {

// Each test works in its own directory under the system temp path, named with the process id, and
// the DOS file layer is pointed at it, so a file written there with Write is what OpenArtFile
// finds by its bare name.
class ArtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("corvanth-ansi-" + std::to_string(getpid()));
    // Removing first clears anything an earlier run with the same process id left behind, so every
    // test starts from an empty directory.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    pc::dos_files().Reset(dir_);
    // Tests that run a single stream rely on this; the table tests call FreshDisplay again before
    // each case.
    FreshDisplay();
  }
  // A fresh machine and display state: each case of a table is a display
  // of its own.
  static void FreshDisplay() {
    pc::machine().Reset(nullptr, nullptr);
    InitConsole();
    ResetDisplayState();
  }
  void TearDown() override {
    // Closing here covers tests that leave the art file open, such as the shrunken-file test,
    // which leaves its read loop through an exception before any CloseArtFile; the file layer is
    // reset before the directory is removed.
    ArtFile.Close();
    pc::dos_files().Reset();
    fs::remove_all(dir_);
  }
  void Write(const std::string& name, const std::string& bytes) {
    // Binary mode keeps embedded NUL and 0x1A bytes, and the temporary stream is flushed and
    // closed at the end of the statement, before any test opens the file.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  fs::path dir_;
};

// ---- The reader -------------------------------------------------------------

struct Read {
  std::vector<int> bytes;  // every byte delivered while the stream lasted
  // The number of blocks the art file loaded, taken from ArtFile.refills() before the checks past
  // the end.
  int refills;
};

// Drains the named art file through the same calls the display uses: it reads while BytesLeft is
// positive, then checks that one more read yields 0 and leaves BytesLeft at 0, and closes the
// file.
Read ReadAll(ArtTest& test, const std::string& content, std::string_view name = "ART.ANS") {
  (void)test;
  EXPECT_TRUE(OpenArtFile(name));
  Read r;
  while (BytesLeft() > 0) r.bytes.push_back(ReadArtByte());
  r.refills = ArtFile.refills();
  EXPECT_EQ(ReadArtByte(), 0) << "reads after the end give 0";
  EXPECT_EQ(BytesLeft(), 0);
  CloseArtFile();
  (void)content;
  return r;
}

// The reader loads 10000 bytes per block: 10000 bytes take one refill, and 10001 take two, the
// second holding just 'z'. A 0x1A byte ends the stream and is itself delivered as 0. In sub_at_end
// it is the 10000th byte, the last of the first block, so the 500 bytes of 'y' never cause a
// second refill. A NUL does not end the stream.
TEST_F(ArtTest, ReaderBlocksAndTheEndOfText) {
  struct Case {
    const char* what;
    std::string content;
    size_t delivered;  // bytes delivered before the stream ends
    int refills;
    int last;  // the last byte delivered
  };
  std::string ten_thousand(10000, 'x');
  std::string sub_at_end = std::string(9999, 'x') + "\x1A" + std::string(500, 'y');
  const Case cases[] = {
      {"empty", "", 0, 0, -1},
      {"10000 bytes, one block", ten_thousand, 10000, 1, 'x'},
      {"10001 bytes, a second block of one", ten_thousand + "z", 10001, 2, 'z'},
      {"0x1A first", std::string("\x1A") + "more", 1, 1, 0},
      {"0x1A at byte 10000, no further block", sub_at_end, 10000, 1, 0},
      {"NUL inside goes on", std::string("a\0b", 3), 3, 1, 'b'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("ART.ANS", c.content);
    const Read r = ReadAll(*this, c.content);
    EXPECT_EQ(r.bytes.size(), c.delivered);
    EXPECT_EQ(r.refills, c.refills);
    // A last of -1 marks the empty case, where back() must not be called on an empty vector.
    if (c.last >= 0) {
      EXPECT_EQ(r.bytes.back(), c.last);
    }
  }
  // The NUL in the middle of the three-byte file is checked on its own, since the table compares
  // only the last byte.
  Write("ART.ANS", std::string("a\0b", 3));
  EXPECT_EQ(ReadAll(*this, "").bytes[1], 0);
}

// A 64-byte trailer starting with 0x1A follows the art. The 0x1A is delivered as 0 and ends the
// stream, so the 63 bytes after it never reach the caller.
TEST_F(ArtTest, TrailerIsNeverDelivered) {
  std::string trailer = std::string("\x1A") + "CrvInfFmt01" + std::string(30, 'T') + std::string(15, 'A');
  // 1 + 11 + 30 + 15 = 57 bytes, padded with 7 NULs to 64.
  trailer += std::string(64 - trailer.size(), '\0');
  Write("ART.ANS", "art" + trailer);
  const Read r = ReadAll(*this, "");
  EXPECT_EQ(r.bytes, (std::vector<int>{'a', 'r', 't', 0}));
}

TEST_F(ArtTest, MissingFileAndNulPaddedNames) {
  EXPECT_FALSE(OpenArtFile("NOPE.ANS"));
  EXPECT_EQ(BytesLeft(), 0);
  Write("ART.ANS", "hi");
  // A 12-byte name whose last five bytes are NULs opens the same file as ART.ANS, so NUL padding
  // is not taken as part of the name.
  EXPECT_TRUE(OpenArtFile(std::string_view("ART.ANS\0\0\0\0\0", 12)));
  EXPECT_EQ(ReadArtByte(), 'h');
  CloseArtFile();
}

TEST_F(ArtTest, AFileThatShrankIsARunTimeError) {
  Write("ART.ANS", std::string(25000, 'x'));
  ASSERT_TRUE(OpenArtFile("ART.ANS"));
  // Cutting the file to 12000 bytes after it opened at 25000 means the byte count left no longer
  // matches the file. The loop must then end through pc::ProgramExit with code 100 rather than by
  // running out.
  fs::resize_file(dir_ / "ART.ANS", 12000);
  int code = -1;
  try {
    while (BytesLeft() > 0) ReadArtByte();
  } catch (const pc::ProgramExit& e) {
    code = e.code;
  }
  EXPECT_EQ(code, 100);
  // char_at takes a zero-based column and row, so this is the top-left cell, where the report
  // begins with 'R'.
  EXPECT_EQ(pc::machine().char_at(0, 0), 'R') << "the report is on the screen";
}

TEST_F(ArtTest, FilesOfTwoGigabytesOrMoreReadAsTheirFirst2147483647Bytes) {
  { std::ofstream(dir_ / "BIG.ANS", std::ios::binary); }
  // 3ULL << 30 is 3221225472 bytes. resize_file extends the empty file, and the added range reads
  // back as zeros. BytesLeft caps at INT32_MAX, 2147483647, and each read takes one off it.
  fs::resize_file(dir_ / "BIG.ANS", 3ULL << 30);  // sparse: reads as NULs
  ASSERT_TRUE(OpenArtFile("BIG.ANS"));
  EXPECT_EQ(BytesLeft(), INT32_MAX);
  EXPECT_EQ(ReadArtByte(), 0);
  EXPECT_EQ(BytesLeft(), INT32_MAX - 1);
  CloseArtFile();
}

// ---- The interpreter on the text console -------------------------------------

class InterpreterTest : public ArtTest {
 protected:
  // Runs `bytes` through the interpreter as the display loop does: one item
  // after another while the stream lasts.
  AnsiInterpreter& Run(const std::string& bytes) {
    Write("ART.ANS", bytes);
    EXPECT_TRUE(OpenArtFile("ART.ANS"));
    // Colours are reset and applied before every stream, so a run does not inherit the attribute
    // left by the one before it.
    interpreter_.ResetColours();
    interpreter_.ApplyColours();
    // The do-while steps once even when the file is empty. That one step reads the 0 given past
    // the end and shows it as a cell, which OddStreams checks.
    do interpreter_.Step(ArtFile);
    while (BytesLeft() > 0);
    CloseArtFile();
    return interpreter_;
  }
  // Columns from and to are 1-based and inclusive, so Row(1, 1, 10) reads cells 0 to 9 of screen
  // row 0.
  static std::string Row(int row, int from = 1, int to = 80) {
    std::string s;
    for (int c = from; c <= to; ++c) s += static_cast<char>(pc::machine().char_at(c - 1, row - 1));
    return s;
  }
  static uint8_t Attr(int column, int row) { return pc::machine().attr_at(column - 1, row - 1); }

  // view_ is declared before interpreter_, so it is constructed first, and the reference the
  // interpreter takes points at an object that is already built.
  TextConsoleView view_;
  AnsiInterpreter interpreter_{view_};
};

// An explicit count of 0 moves nothing, while an empty count moves one: after 10;10H, [0C stays at
// column 10 and [C goes to 11. Moves and positions clamp to 80 columns and 25 rows, so 99;99H
// lands at 80,25. The first parameter is the row, so [;5H goes to row 1, column 5. A position with
// three parameters, as in [1;2;3H, leaves the cursor where it was.
TEST_F(InterpreterTest, CursorMovesAndPositions) {
  struct Case {
    const char* bytes;
    int column, row;
  };
  // clang-format off
  const Case cases[] = {
      {"\x1b[10;10H\x1b[0C", 10, 10},   {"\x1b[10;10H\x1b[C", 11, 10},   {"\x1b[10;10H\x1b[200C", 80, 10},
      {"\x1b[5;1H\x1b[D", 1, 5},        {"\x1b[5;5H\x1b[3D", 2, 5},      {"\x1b[1;7H\x1b[A", 7, 1},
      {"\x1b[3;7H\x1b[2A", 7, 1},       {"\x1b[24;7H\x1b[5B", 7, 25},    {"\x1b[5;5H\x1b[H", 1, 1},
      {"\x1b[5;5H\x1b[f", 1, 1},        {"\x1b[5H", 1, 5},               {"\x1b[;5H", 5, 1},
      {"\x1b[5;5H\x1b[5;H", 1, 1},      {"\x1b[99;99H", 80, 25},         {"\x1b[5;5H\x1b[1;2;3H", 5, 5},
      {"\x1b[7;9H\x1b[s\x1b[H\x1b[u", 9, 7}, {"\x1b[0;0H", 1, 1},        {"\x1b[12;40f", 40, 12},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    // Each case starts on a fresh display, so the cursor and saved position of one case cannot
    // carry into the next.
    FreshDisplay();
    Run(c.bytes);
    EXPECT_EQ(CursorColumn(), c.column);
    EXPECT_EQ(CursorRow(), c.row);
    EXPECT_EQ(Row(1, 1, 10), std::string(10, ' ')) << "no byte of a sequence is shown";
  }
}

// With no earlier save, ESC[u leaves the cursor at row 4, column 6, set by the position before it.
TEST_F(InterpreterTest, RestoreBeforeAnySaveIsIgnoredByTheConsole) {
  Run("\x1b[4;6H\x1b[u");
  EXPECT_EQ(CursorColumn(), 6);
  EXPECT_EQ(CursorRow(), 4);
}

// The attribute holds blink in bit 7, background in bits 4 to 6, bright in bit 3 and foreground in
// bits 0 to 2. For 1;5;34;43, blink 0x80, the yellow background 6 shifted to 0x60, bold 0x08 and
// blue 1 give 0xE9. For 1;31;44 they give 0x10 + 0x08 + 4 = 0x1C.
TEST_F(InterpreterTest, Colours) {
  struct Case {
    const char* bytes;
    uint8_t attribute;  // of the "x" written last
  };
  // clang-format off
  const Case cases[] = {
      {"\x1b[1;5;34;43mx", 0xE9},
      {"\x1b[31m\x1b[mx", 0x04},            // ESC[m changes nothing
      {"\x1b[1;31m\x1b[0mx", 0x07},
      {"\x1b[1;31m\x1b[1;mx", 0x07},        // the empty last parameter makes the 1 a 0
      {"\x1b[1;31;44mx", 0x1C},
      {"\x1b[0;0;0;0;0;0;0;0;0;31;32mx", 0x02},  // the eleventh overwrites the tenth
      {"\x1b[300mx", 0x17},                 // 300 keeps its low 8 bits: 44
      {"\x1b[31;256mx", 0x07},              // 256 is 0: reset
      {"\x1b[1;99999999999mx", 0x07},       // beyond 32 bits: 0
      {"\x1b[5;22;25mx", 0x87},             // only 0 turns blink off
      {"\x1b[1;32;?mx", 0x07},              // "?" is the digit 0
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    FreshDisplay();
    Run(c.bytes);
    // The x lands in column 1 and column 2 stays blank, so no byte of the sequence was printed.
    EXPECT_EQ(Row(1, 1, 2), "x ");
    EXPECT_EQ(Attr(1, 1), c.attribute);
  }
}

TEST_F(InterpreterTest, ClearingAndErasing) {
  // 2J resets the colours before it clears, so the whole screen goes blank in 0x07, not in the
  // 0x1E that 1;33;44 selected.
  Run("\x1b[1;33;44mhello\x1b[2J");
  EXPECT_EQ(Row(1, 1, 5), "     ");
  EXPECT_EQ(Attr(1, 1), 0x07) << "colours are reset before the clear";
  EXPECT_EQ(Attr(40, 20), 0x07);

  // J, 0J and 1J leave the text on the screen as it was.
  for (const char* keep : {"\x1b[J", "\x1b[0J", "\x1b[1J"}) {
    FreshDisplay();
    Run(std::string("abc") + keep);
    EXPECT_EQ(Row(1, 1, 3), "abc") << keep;
  }
  // K, 2K and 1K all blank the row from the cursor's column 3 to column 80 in the current colour,
  // grey on a red background (0x47), and leave the cursor in place.
  for (const char* erase : {"\x1b[K", "\x1b[2K", "\x1b[1K"}) {
    FreshDisplay();
    Run(std::string("abcdef\x1b[1;3H\x1b[41m") + erase);
    EXPECT_EQ(Row(1, 1, 6), "ab    ") << erase;
    EXPECT_EQ(Attr(80, 1), 0x47);
    EXPECT_EQ(CursorColumn(), 3);
  }
}

// In the 0x1A case, the 0 the reader delivers shows as a cell holding code 0, and CD is never
// read. An empty file gives the same cell through the one step Run always takes. A sequence cut
// off by the end of the stream shows nothing.
TEST_F(InterpreterTest, OddStreams) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string row1;
    int column;
  };
  // clang-format off
  const Case cases[] = {
      {"ESC and the byte after it are dropped", "\x1bxAB", "AB  ", 3},
      {"unknown final bytes are consumed", "\x1b[?7hA\x1b[3zB", "AB  ", 3},
      {"0x1A shows as one blank cell", "AB\x1A" "CD", std::string("AB\0 ", 4), 4},
      {"an empty file shows one blank cell", "", std::string("\0   ", 4), 2},
      {"a sequence cut short by the end", "AB\x1b[12", "AB  ", 3},
      {"a space ends the parameters", "\x1b[1 A", "A   ", 2},
      {"digits past 255 of one parameter are dropped", "\x1b[" + std::string(300, '1') + "mA", "A   ", 2},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshDisplay();
    Run(c.bytes);
    EXPECT_EQ(Row(1, 1, 4), c.row1);
    EXPECT_EQ(CursorColumn(), c.column);
  }
}

TEST_F(InterpreterTest, TextWrapsAndScrollsLikeTheConsole) {
  std::string art;
  // Thirty lines, each ended by CR LF, plus the empty line the last CR LF opens, need 31 rows. The
  // 25-row screen therefore scrolls six times, leaving line6 on row 1, line29 on row 24 and the
  // cursor on the empty row 25.
  for (int i = 0; i < 30; ++i) art += "line" + std::to_string(i) + "\r\n";
  Run(art);
  EXPECT_EQ(Row(1, 1, 6), "line6 ");
  EXPECT_EQ(Row(24, 1, 7), "line29 ");
  EXPECT_EQ(CursorRow(), 25);
}

}  // namespace
