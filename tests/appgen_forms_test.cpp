// The generator's forms: the built-in field table, the one-line field editor
// and the form run's moves between fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "appgen/forms.hpp"
#include "appgen/generator.hpp"
#include "appgen_support.hpp"
#include "common/console.hpp"

namespace {

using appgen_test::FreshDir;
using appgen_test::ReadFile;
using appgen_test::RunIn;
using appgen_test::ScriptedFrontend;

// ---- The field table ----------------------------------------------------------

struct Field {
  // Column and row are the 1-based screen position of a field's first cell, and length is the
  // number of cells it spans on that row.
  int column, row, length;
};
// count is the number of fields the form declares, and fields lists them in the order
// BuildFormRecords must give them.
struct FormLayout {
  int count;
  std::vector<Field> fields;
};

// The field layouts every form image and every answer rely on, written out
// here once more so that a slip in the built-in table shows.
// clang-format off
const FormLayout kLayouts[kFormCount] = {
    {9, {{34, 6, 20}, {37, 7, 17}, {41, 8, 12}, {35, 12, 19}, {43, 13, 11}, {37, 14, 8}, {39, 18, 15}, {42, 19, 12},
         {44, 20, 10}}},  // General
    {9, {{46, 6, 20}, {50, 7, 16}, {41, 8, 3}, {52, 12, 14}, {51, 13, 15}, {57, 14, 2}, {58, 18, 3}, {52, 19, 14},
         {41, 20, 3}}},  // Ansi Artist
    {9, {{46, 6, 20}, {49, 7, 17}, {45, 8, 20}, {51, 12, 15}, {51, 13, 15}, {57, 14, 2}, {58, 18, 3}, {52, 19, 14},
         {41, 20, 3}}},  // VGA Artist
    {9, {{46, 6, 20}, {48, 7, 18}, {45, 8, 20}, {51, 12, 15}, {51, 13, 15}, {57, 14, 2}, {58, 18, 3}, {52, 19, 14},
         {41, 20, 3}}},  // Rip Artist
    {9, {{48, 6, 18}, {53, 7, 13}, {46, 8, 3}, {48, 12, 17}, {51, 13, 15}, {57, 14, 2}, {60, 18, 3}, {52, 19, 14},
         {41, 20, 3}}},  // Musician
    {9, {{45, 6, 21}, {54, 7, 12}, {38, 8, 3}, {46, 12, 19}, {51, 13, 15}, {55, 14, 2}, {57, 18, 3}, {51, 19, 3},
         {41, 20, 3}}},  // Coder
    {8, {{16, 7, 49}, {16, 8, 49}, {40, 12, 26}, {42, 13, 24}, {30, 14, 3}, {28, 18, 37}, {28, 19, 37},
         {57, 20, 3}}},  // Site
    {7, {{17, 7, 49}, {17, 8, 49}, {17, 13, 49}, {17, 14, 49}, {40, 18, 26}, {41, 19, 3}, {29, 20, 3}}},  // Courier
    {15, {{17, 7, 47}, {17, 8, 47}, {17, 9, 47}, {17, 10, 47}, {17, 11, 47}, {17, 12, 47}, {17, 13, 47}, {17, 14, 47},
          {17, 15, 47}, {17, 16, 47}, {17, 17, 47}, {17, 18, 47}, {17, 19, 47}, {17, 20, 47},
          {17, 21, 47}}},  // Comments
};
// clang-format on

TEST(FormTable, BuildFormRecordsReadsEveryFormsFieldsInOrder) {
  // Each form takes one byte for its count and three per field. The nine forms therefore need 6 ×
  // (1 + 27) + (1 + 24) + (1 + 21) + (1 + 45) = 261 bytes, which must equal kFormTableBytes.
  size_t bytes = 0;
  for (const FormLayout& layout : kLayouts) bytes += 1 + 3 * layout.fields.size();
  EXPECT_EQ(bytes, kFormTableBytes) << "the layouts fill the table exactly";

  // A stale answer in form 3, field 2 must be gone after BuildFormRecords, since the checks below
  // expect every value to be empty.
  FormRecords[3].value[2] = "left over";
  BuildFormRecords();
  // FormRecords and each record's per-field arrays are indexed from 1: form k is at index k and
  // field f at index f.
  for (int k = 1; k <= kFormCount; ++k) {
    SCOPED_TRACE("form " + std::to_string(k));
    const FormLayout& layout = kLayouts[k - 1];
    const FormRecord& record = FormRecords[static_cast<size_t>(k)];
    ASSERT_EQ(record.count, layout.count);
    ASSERT_LE(record.count, kMaxFields);
    for (int f = 1; f <= kMaxFields; ++f) {
      // Slots past a form's count must read as zero, so Courier, with 7 fields, has fields 8 to
      // kMaxFields cleared.
      const Field expected = f <= layout.count ? layout.fields[static_cast<size_t>(f - 1)] : Field{0, 0, 0};
      EXPECT_EQ(record.column[f], expected.column) << "field " << f;
      EXPECT_EQ(record.row[f], expected.row) << "field " << f;
      EXPECT_EQ(record.length[f], expected.length) << "field " << f;
      EXPECT_TRUE(record.value[f].Empty()) << "field " << f;
      // One row each, inside the 80 columns.
      EXPECT_LE(expected.column + expected.length - 1, 80) << "field " << f;
    }
  }
}

// ---- The field editor -----------------------------------------------------------

constexpr int kFieldColumn = 10, kFieldRow = 5;
// The screen colour outside the field, which lets the checks tell cells the editor painted from
// cells it left alone.
constexpr uint8_t kScreenAttribute = 0x1E;

// EditOneField takes no arguments, so each case's inputs and the editor's results pass through
// these globals.
Answer g_value;
uint8_t g_length = 0;
FieldExit g_exit = ExitEnter;
uint8_t g_attribute_after = 0;

// Paints the screen in kScreenAttribute and places a '#' just past the field. It then puts the
// cursor on the field's first cell before EditField runs, and keeps the attribute that is current
// when EditField returns.
void EditOneField() {
  InitConsole();
  CurrentAttribute = kScreenAttribute;
  ClearScreen();
  // kFieldColumn + g_length is the cell right after a field of g_length cells that starts at
  // kFieldColumn.
  MoveCursor(kFieldColumn + g_length, kFieldRow);
  PutChar('#');  // the cell after the field must stay as it is
  MoveCursor(kFieldColumn, kFieldRow);
  g_exit = EditField(g_value, g_length);
  g_attribute_after = CurrentAttribute;
}

struct EditCase {
  const char* what;
  std::string start;  // the answer the field opens with
  uint8_t length;
  // A key script for ScriptedFrontend: quoted text is typed character by character, and bare words
  // name single keys.
  std::string keys;
  std::string value;
  FieldExit exit;
  // The field while the last key waited ('.' for a filler dot), and where
  // the cursor stood then, counted from the field's first cell.
  std::string shown;
  int cursor;
};

// Quoted keys are written as Unicode characters, and the case names give their codes: 255 is
// refused, while 128 and 254 are typed. A start value of xy shows that a reopened field continues
// after its existing text.
const EditCase kEditCases[] = {
    {"typing appends", "", 5, "\"abc\" Enter", "abc", ExitEnter, "abc..", 3},
    {"a full field refuses more, silently", "", 5, "\"abcdefg\" Enter", "abcde", ExitEnter, "abcde", 5},
    {"backspace takes the last character", "", 5, "\"abc\" Backspace Enter", "ab", ExitEnter, "ab...", 2},
    {"backspace on a full field", "", 3, "\"abc\" Backspace Enter", "ab", ExitEnter, "ab.", 2},
    {"backspace on an empty field", "", 5, "Backspace Backspace Enter", "", ExitEnter, ".....", 0},
    {"Ctrl+X on a full field", "", 5, "\"abcde\" Ctrl+X Enter", "", ExitEnter, ".....", 0},
    {"Ctrl+X on an empty field", "", 5, "Ctrl+X Enter", "", ExitEnter, ".....", 0},
    {"typing after Ctrl+X starts afresh", "xy", 5, "Ctrl+X \"q\" Enter", "q", ExitEnter, "q....", 1},
    {"code 255 is refused", "", 5, "\"a\u00A0b\" Enter", "ab", ExitEnter, "ab...", 2},
    {"codes 128 and 254 are typed", "", 5, "\"\u00C7\u25A0\" Enter", "\x80\xFE", ExitEnter, "\x80\xFE...", 2},
    {"other control and extended keys do nothing", "ab", 5, "Tab Ctrl+Enter Ctrl+A Home End Del F1 Enter", "ab",
     ExitEnter, "ab...", 2},
    {"a field opened again goes on at its end", "xy", 5, "\"z\" Enter", "xyz", ExitEnter, "xyz..", 3},
    {"Up leaves the field", "ab", 5, "Up", "ab", ExitUp, "ab...", 2},
    {"Down leaves the field", "ab", 5, "\"c\" Down", "abc", ExitDown, "abc..", 3},
    {"Left leaves the field", "ab", 5, "Left", "ab", ExitLeft, "ab...", 2},
    {"Right leaves the field", "ab", 5, "Right", "ab", ExitRight, "ab...", 2},
    {"Esc leaves the field, keeping the answer", "", 5, "\"ab\" Esc", "ab", ExitEscape, "ab...", 2},
};

TEST(EditField, KeySequences) {
  const auto dir = FreshDir("edit");
  for (const EditCase& c : kEditCases) {
    SCOPED_TRACE(c.what);
    g_value = c.start;
    g_length = c.length;
    ScriptedFrontend frontend(c.keys);
    // RunIn runs EditOneField against the scripted keys and must return 0. Every case reuses the
    // same directory.
    ASSERT_EQ(RunIn(dir, frontend, EditOneField), 0);
    const pc::Machine& m = pc::machine();

    EXPECT_EQ(g_value.View(), c.value);
    EXPECT_EQ(g_exit, c.exit);
    // EditField leaves CurrentAttribute at 0x78, the colour it edits in.
    EXPECT_EQ(g_attribute_after, 0x78);
    EXPECT_TRUE(m.tone_events().empty()) << "the editor never beeps";

    // Each moment is a snapshot of the screen taken when the program waited for a key. The last
    // one is the screen as the final key was read.
    ASSERT_FALSE(frontend.moments.empty());
    const auto& last = frontend.moments.back();
    std::string shown;
    for (int i = 0; i < c.length; ++i) {
      // Snapshot cells are zero-based and row-major, 80 per row, so the field's first cell is (5 -
      // 1) * 80 + 10 - 1 = 329.
      const uint8_t ch = last.text[static_cast<size_t>((kFieldRow - 1) * 80 + kFieldColumn - 1 + i)];
      // Code 250 is the filler the editor shows in empty cells, written as '.' in the cases.
      shown += ch == 250 ? '.' : static_cast<char>(ch);
    }
    EXPECT_EQ(shown, c.shown);
    for (int i = 0; i < c.length; ++i)
      EXPECT_EQ(last.attributes[static_cast<size_t>((kFieldRow - 1) * 80 + kFieldColumn - 1 + i)], 0x78)
          << "while editing, cell " << i;
    // cursor_column is zero-based, so subtracting kFieldColumn - 1 gives the offset from the
    // field's first cell. A full field leaves the cursor at offset length, one past its last cell.
    EXPECT_EQ(last.cursor_column - (kFieldColumn - 1), c.cursor);
    EXPECT_EQ(last.cursor_row, kFieldRow - 1);

    // Finished: the answer padded with blanks in light grey, no dots, the
    // cursor after the field and the next cell untouched.
    for (int i = 0; i < c.length; ++i) {
      const int column = kFieldColumn - 1 + i;
      const char expected = i < static_cast<int>(c.value.size()) ? c.value[static_cast<size_t>(i)] : ' ';
      EXPECT_EQ(static_cast<char>(m.char_at(column, kFieldRow - 1)), expected) << "cell " << i;
      EXPECT_EQ(m.attr_at(column, kFieldRow - 1), 0x07) << "cell " << i;
    }
    // The cell after the field keeps both its '#' and kScreenAttribute, so the editor writes no
    // more than length cells.
    EXPECT_EQ(m.char_at(kFieldColumn - 1 + c.length, kFieldRow - 1), '#');
    EXPECT_EQ(m.attr_at(kFieldColumn - 1 + c.length, kFieldRow - 1), kScreenAttribute);
    // Zero-based column 9 + length is the first cell after the field.
    EXPECT_EQ(m.cursor().column, kFieldColumn - 1 + c.length);
  }
  appgen_test::fs::remove_all(dir);
}

// ---- Moving through a form ----------------------------------------------------------

// Three fields of four cells at column 10 of rows 5, 6 and 7, on a screen
// of '+' so that the fields stand out in the file.
constexpr int kFormSlot = 9;
constexpr int kNavColumn = 10, kNavLength = 4;
const int kNavRows[3] = {5, 6, 7};

// Built once, on first use. Each cell is two bytes, a character then an attribute, and the twelve
// field cells (three fields of four) are set blank.
const ScreenImage& PlusImage() {
  static const ScreenImage image = [] {
    ScreenImage s{};
    for (size_t i = 0; i < s.size(); i += 2) s[i] = '+', s[i + 1] = 0x07;
    for (int row : kNavRows)
      for (int c = 0; c < kNavLength; ++c) s[static_cast<size_t>(((row - 1) * 80 + kNavColumn - 1 + c) * 2)] = ' ';
    return s;
  }();
  return image;
}

// Copied into BeepsMuted by RunThreeFieldForm, so each case can choose a silent run.
bool g_muted = false;

void RunThreeFieldForm() {
  InitConsole();
  BuildFormRecords();
  FormRecord tiny;
  tiny.count = 3;
  for (int f = 1; f <= 3; ++f) {
    tiny.column[f] = kNavColumn;
    tiny.row[f] = static_cast<uint8_t>(kNavRows[f - 1]);
    tiny.length[f] = kNavLength;
  }
  // kFormSlot, 9, is the last built-in form's slot. Replacing it after BuildFormRecords keeps the
  // table build from overwriting the three-field layout.
  FormRecords[kFormSlot] = tiny;
  BeepsMuted = g_muted;
  // RunForm writes the finished screen into ApplicationFile, so FORM.TXT is created before the run
  // and closed after it for the test to read back.
  ASSERT_EQ(pc::dos_files().CreateText("FORM.TXT", ApplicationFile), pc::kDosOk);
  RunForm(PlusImage(), kFormSlot);
  ASSERT_EQ(ApplicationFile.Close(), pc::kDosOk);
}

struct NavigationCase {
  const char* what;
  std::string keys;
  std::array<std::string, 3> values;
  // The number of beeps expected; each beep shows as two tone events.
  int beeps;
  bool muted = false;
};

// Enter moves to the next field, and on the last field it ends the form. Up and Down move one
// field and wrap: Down from field 3 goes to field 1, and Up from field 1 goes to field 3. Left and
// Right reopen the same field, which continues at its end, so a, b and c typed around them join
// into abc. Esc ends the form at once and keeps what was typed.
const NavigationCase kNavigationCases[] = {
    {"Enter through every field ends on the last", "\"a\" Enter \"b\" Enter \"c\" Enter", {"a", "b", "c"}, 0},
    {"Down on the last field goes to the first", "Enter Enter Down \"x\" Esc", {"x", "", ""}, 0},
    {"Up on the first field goes to the last", "Up \"z\" Esc", {"", "", "z"}, 0},
    {"Enter on the last field ends the form, however it was reached", "Up \"z\" Enter", {"", "", "z"}, 0},
    {"Up and Down move one field", "Down \"b\" Down \"c\" Up Up \"a\" Esc", {"a", "b", "c"}, 0},
    {"Left and Right beep and open the same field again", "\"a\" Left \"b\" Right \"c\" Esc", {"abc", "", ""}, 2},
    {"muted, Left and Right are silent", "\"a\" Left Right Esc", {"a", "", ""}, 0, true},
    {"Esc ends the form from any field", "Enter \"b\" Esc", {"", "b", ""}, 0},
    {"Esc at once still writes the screen", "Esc", {"", "", ""}, 0},
};

TEST(RunForm, MovesBetweenFieldsAndWritesTheScreen) {
  const auto dir = FreshDir("form");
  for (const NavigationCase& c : kNavigationCases) {
    SCOPED_TRACE(c.what);
    g_muted = c.muted;
    ScriptedFrontend frontend(c.keys);
    // Any key left over, or one missing, shows as a run that does not end
    // where the script does.
    ASSERT_EQ(RunIn(dir, frontend, RunThreeFieldForm), 0);
    for (int f = 1; f <= 3; ++f)
      EXPECT_EQ(FormRecords[kFormSlot].value[f].View(), c.values[static_cast<size_t>(f - 1)]) << "field " << f;

    const auto& tones = pc::machine().tone_events();
    // Each beep is a 32 Hz tone, followed 50'000'000 ns (50 ms) later by a tone of 0 Hz.
    ASSERT_EQ(tones.size(), static_cast<size_t>(2 * c.beeps));
    for (size_t i = 0; i < tones.size(); i += 2) {
      EXPECT_EQ(tones[i].hz, 32);
      EXPECT_EQ(tones[i + 1].hz, 0);
      EXPECT_EQ(tones[i + 1].time_ns - tones[i].time_ns, 50'000'000);
    }

    // The expected file is 25 lines of 80 '+' characters, each ended by CR LF. Each field's value
    // is padded with blanks to its four cells at column 10 of its row, so abc on row 5 fills
    // columns 10 to 12 and column 13 is blank.
    std::string expected;
    for (int row = 1; row <= 25; ++row) {
      std::string line(80, '+');
      for (int f = 0; f < 3; ++f) {
        if (row != kNavRows[f]) continue;
        std::string cells = c.values[static_cast<size_t>(f)];
        cells.resize(kNavLength, ' ');
        line.replace(kNavColumn - 1, kNavLength, cells);
      }
      expected += line + "\r\n";
    }
    EXPECT_EQ(ReadFile(dir / "FORM.TXT"), expected);
  }
  appgen_test::fs::remove_all(dir);
}

}  // namespace
