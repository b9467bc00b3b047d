// The viewer's built-in screens: the texts and places the program relies on,
// the cells it writes into, the bands it types cell by cell; and the screen
// compiler's refusal of malformed sources.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_files.hpp"
#include "tests/screen_image_cells.hpp"
#include "viewer/images.hpp"

namespace fs = std::filesystem;

namespace {

bool BlankOnBlack(const ScreenImage& image, int column, int row) {
  return Char(image, column, row) == ' ' && (Attr(image, column, row) & 0xF0) == 0;
}

// ---- Fixed texts ------------------------------------------------------------

struct FixedText {
  const char* what;
  const ScreenImage* image;
  int row, column;
  std::string text;
  // One hex digit per cell (attribute 0x0N), or empty: every cell in `attr`.
  std::string split;
  uint8_t attr = 0;
};

const FixedText kFixedTexts[] = {
    {"banner", &BrowserImage, 9, 27, "Corvanth Innovations(tm) 1994", "", 0x78},
    {"footer", &BrowserImage, 24, 29, "Corvanth Ansi/Rip Viewer", "", 0x78},
    {"video label", &BrowserImage, 22, 4, "[V]ideo:", "7F799997"},
    {"mask label", &BrowserImage, 22, 24, "[M]ask:", "7F79997"},
    {"speed label", &BrowserImage, 22, 48, "[+/-] Speed:", "7F7F77999997"},
    {"help label", &BrowserImage, 22, 69, "[?] Help", "7F779999"},
    {"credits title", &ExitImage, 22, 2, "Creditations", "", 0x0F},
};

TEST(ViewerImages, FixedTextsStandWhereTheProgramExpectsThem) {
  for (const FixedText& t : kFixedTexts) {
    SCOPED_TRACE(t.what);
    const int length = static_cast<int>(t.text.size());
    EXPECT_EQ(Text(*t.image, t.column, t.row, length), t.text);
    for (int i = 0; i < length; ++i) {
      const uint8_t expected =
          t.split.empty() ? t.attr
                          : static_cast<uint8_t>(std::stoi(t.split.substr(static_cast<size_t>(i), 1), nullptr, 16));
      EXPECT_EQ(Attr(*t.image, t.column + i, t.row), expected) << "column " << t.column + i;
    }
  }
}

// The help rows are compared whole, so a stray cell anywhere shows too.
TEST(ViewerImages, HelpRowsHoldTheirTextsInTheHelpColours) {
  const char* const kRows[] = {
      "View Ansi/Rip         -- SpaceBar/Enter",
      "Change FileMask       -- M  (Entering nothing sets it back to Default Mask)",
      "Change Ansi View Mode -- V  (80x50 and 640x200 modes require EGA)",
      "Scroll Filenames      -- \x18\x19/PgUp/PgDn",
      "Change Display Speed  -- +/-  (Changes between Fast and a little less Fast)",
      "Exit Viewer           -- Esc",
      "",
      "Greets go out to:",
  };
  for (int row = 1; row <= 8; ++row) {
    std::string expected = std::string(kRows[row - 1]).empty() ? "" : "   " + std::string(kRows[row - 1]);
    expected.resize(80, ' ');
    EXPECT_EQ(Text(HelpImage, 1, row, 80), expected) << "row " << row;
  }
  // Four greetings at column 6: a name, " -- ", a word of thanks; one of
  // them to the group's own members.
  int own = 0;
  for (int row = 9; row <= 12; ++row) {
    const std::string line = Text(HelpImage, 1, row, 80);
    EXPECT_EQ(line.substr(0, 5), "     ") << "row " << row;
    EXPECT_NE(line[5], ' ') << "row " << row;
    const size_t dashes = line.find(" -- ");
    ASSERT_NE(dashes, std::string::npos) << "row " << row;
    EXPECT_NE(line.find_first_not_of(' ', dashes + 4), std::string::npos) << "row " << row;
    if (line.substr(0, dashes).find("Corvanth") != std::string::npos) ++own;
  }
  EXPECT_EQ(own, 1);
  const std::set<uint8_t> kHelpColours = {0x07, 0x08, 0x09, 0x0F};
  for (int row = 1; row <= 12; ++row)
    for (int column = 1; column <= 80; ++column)
      EXPECT_EQ(kHelpColours.count(Attr(HelpImage, column, row)), 1u) << "row " << row << " column " << column;
}

TEST(ViewerImages, CreditsNameCoderArtistAndFontArtist) {
  const std::string line = Text(ExitImage, 1, 23, 80);
  const char* const kLabels[] = {"CODiNG:", "ANSi:", "FONT:"};
  std::vector<size_t> at;
  for (const char* label : kLabels) {
    at.push_back(line.find(label));
    ASSERT_NE(at.back(), std::string::npos) << label;
  }
  at.push_back(line.find_last_not_of(' ') + 1);
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_LT(at[i], at[i + 1]) << kLabels[i];
    const size_t from = at[i] + std::string(kLabels[i]).size();
    const std::string handle = line.substr(from, at[i + 1] - from);
    EXPECT_NE(handle.find_first_not_of(' '), std::string::npos) << kLabels[i] << " names nobody";
  }
}

// ---- Cells the program writes into, and cells that must stay empty ---------

TEST(ViewerImages, ListPanesAndStatusFieldsAreBlankOnBlack) {
  // Whole pane interiors, not only the written fields: the list is drawn on
  // black, so a coloured pane would show black strips around every name.
  const struct { int from, to; } kPanes[] = {{3, 18}, {22, 55}, {59, 77}};
  for (int row = 12; row <= 20; ++row)
    for (const auto& pane : kPanes)
      for (int column = pane.from; column <= pane.to; ++column)
        EXPECT_TRUE(BlankOnBlack(BrowserImage, column, row)) << "row " << row << " column " << column;
  const struct { int column, width; } kStatusFields[] = {{13, 7}, {32, 12}, {61, 4}, {80, 1}};
  for (const auto& field : kStatusFields)
    for (int column = field.column; column < field.column + field.width; ++column)
      EXPECT_TRUE(BlankOnBlack(BrowserImage, column, 22)) << "column " << column;
}

TEST(ViewerImages, RowsLeftEmpty) {
  const struct {
    const char* what;
    const ScreenImage* image;
    int from, to;
  } kEmpty[] = {{"help below its text", &HelpImage, 13, 25},
                {"help between commands and greets", &HelpImage, 7, 7},
                {"exit under the credits", &ExitImage, 24, 25}};
  for (const auto& e : kEmpty)
    for (int row = e.from; row <= e.to; ++row)
      for (int column = 1; column <= 80; ++column)
        EXPECT_TRUE(BlankOnBlack(*e.image, column, row)) << e.what << ": row " << row << " column " << column;
  EXPECT_TRUE(BlankOnBlack(HelpImage, 80, 12));
}

// ---- Frame, bars and art ----------------------------------------------------

bool IsVerticalBar(uint8_t code) {
  return code == 0xB3 || code == 0xBA || code == 0xDB || code == 0xDD || code == 0xDE;
}

TEST(ViewerImages, ListFrameHasBarsAtItsColumnsExceptOnTheMiddleRow) {
  const int kBarColumns[] = {2, 19, 21, 56, 58, 78};
  for (int column : kBarColumns) {
    for (int row = 12; row <= 20; ++row) {
      if (row == 16)
        EXPECT_FALSE(IsVerticalBar(Char(BrowserImage, column, row))) << "column " << column;
      else
        EXPECT_TRUE(IsVerticalBar(Char(BrowserImage, column, row))) << "row " << row << " column " << column;
    }
    EXPECT_NE(Char(BrowserImage, column, 11), ' ') << "top edge, column " << column;
    EXPECT_NE(Char(BrowserImage, column, 21), ' ') << "bottom edge, column " << column;
  }
}

TEST(ViewerImages, BarsSpanTheWidthAndLogosAreBlockArt) {
  for (int row : {8, 10, 23, 25})
    for (int column = 1; column <= 80; ++column)
      EXPECT_NE(Char(BrowserImage, column, row), ' ') << "row " << row << " column " << column;

  const std::set<uint8_t> kBlocks = {' ', 0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF};
  for (int row = 1; row <= 7; ++row)
    for (int column = 1; column <= 80; ++column)
      EXPECT_EQ(kBlocks.count(Char(BrowserImage, column, row)), 1u) << "row " << row << " column " << column;

  std::set<uint8_t> exit_glyphs;
  for (int row = 1; row <= 21; ++row)
    for (int column = 1; column <= 80; ++column) exit_glyphs.insert(Char(ExitImage, column, row));
  EXPECT_TRUE(exit_glyphs.count(0xDB) && exit_glyphs.count(0xB0)) << "the exit logo wants blocks and shades";
}

// The help and the browser's rows 11-22 are typed with a console write that
// acts on these codes instead of showing them.
TEST(ViewerImages, TypedCellsHoldNoControlCodes) {
  const struct {
    const char* what;
    const ScreenImage* image;
    int first, last;  // 1-based cells
  } kTyped[] = {{"help", &HelpImage, 1, 959}, {"browser rows 11-22", &BrowserImage, 801, 1759}};
  for (const auto& t : kTyped)
    for (int cell = t.first; cell <= t.last; ++cell) {
      const uint8_t code = (*t.image)[static_cast<size_t>((cell - 1) * 2)];
      EXPECT_TRUE(code != 7 && code != 8 && code != 10 && code != 13)
          << t.what << ": cell " << cell << " holds " << int{code};
    }
}

// ---- The screen compiler ----------------------------------------------------

using test_files::ReadFile;

// A well-formed source; each malformed case below changes one thing in it.
std::string ValidSource() {
  std::string s = "# test screen\nlegend: .=07 w=0F\ntext:\n";
  for (int row = 1; row <= 25; ++row) s += "|" + std::string(79, ' ') + (row == 1 ? "\xE2\x96\x88" : " ") + "|\n";
  s += "attributes:\n";
  for (int row = 1; row <= 25; ++row) s += "|" + std::string(79, '.') + "w|\n";
  return s;
}

// The source with its line `line_number` (1-based) replaced.
std::string ReplaceLine(const std::string& source, int line_number, const std::string& replacement) {
  std::istringstream in(source);
  std::string line, out;
  for (int n = 1; std::getline(in, line); ++n) out += (n == line_number ? replacement : line) + "\n";
  return out;
}

TEST(ViewerImages, CompilerRefusesMalformedSourcesWithFileRowAndColumn) {
  const std::string imagegen = std::string(CORVANTH_BIN_DIR) + "/../tools/imagegen";
  const fs::path dir = test_files::FreshDir("imagegen");
  // Lines 4-28 are the text rows, 30-54 the attribute rows.
  // clang-format off
  const struct {
    const char* what;
    std::string source;
    std::string message;  // expected in the error output
  } kCases[] = {
      {"well formed", ValidSource(), ""},
      {"short row", ReplaceLine(ValidSource(), 6, "|" + std::string(79, ' ') + "|"),
       "bad.screen:6: text row 3, column 80: row is 79 cells wide, not 80"},
      {"long row", ReplaceLine(ValidSource(), 33, "|" + std::string(81, '.') + "|"),
       "bad.screen:33: attribute row 4, column 81: row is 81 cells wide, not 80"},
      {"unframed row", ReplaceLine(ValidSource(), 5, "|" + std::string(80, ' ')),
       "bad.screen:5: text row 2: does not end with '|'"},
      {"glyph outside code page 437", ReplaceLine(ValidSource(), 5, "|" + std::string(9, ' ') + "\xE2\x84\xA2" + std::string(70, ' ') + "|"),
       "bad.screen:5: text row 2, column 10: U+2122 '\xE2\x84\xA2' has no code page 437 byte"},
      {"tab", ReplaceLine(ValidSource(), 4, "|\t" + std::string(79, ' ') + "|"),
       "bad.screen:4: text row 1, column 1: control character U+0009"},
      {"key not in the legend", ReplaceLine(ValidSource(), 34, "|" + std::string(6, '.') + "q" + std::string(73, '.') + "|"),
       "bad.screen:34: attribute row 5, column 7: key U+0071 'q' is not in the legend"},
      {"bad legend entry", ReplaceLine(ValidSource(), 2, "legend: .=07 w=0F x=7"),
       "bad.screen:2: legend entry \"x=7\""},
      {"twenty-four rows", ReplaceLine(ValidSource(), 28, "# gone"),
       "bad.screen:3: text layer has 24 rows, not 25"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const fs::path source = dir / "bad.screen";
    const fs::path output = dir / "out.cpp";
    fs::remove(output);
    std::ofstream(source, std::ios::binary) << c.source;
    const std::string command = "'" + imagegen + "' '" + output.string() + "' viewer/images.hpp TestImage='" +
                                source.string() + "' 2>'" + (dir / "err.txt").string() + "'";
    const int status = std::system(command.c_str());
    const std::string errors = ReadFile(dir / "err.txt");
    if (c.message.empty()) {
      EXPECT_EQ(status, 0) << errors;
      EXPECT_NE(ReadFile(output).find("const ScreenImage TestImage = {{"), std::string::npos);
    } else {
      EXPECT_NE(status, 0);
      EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
      EXPECT_FALSE(fs::exists(output)) << "a refused source must leave no output behind";
    }
  }
  fs::remove_all(dir);
}

}  // namespace
