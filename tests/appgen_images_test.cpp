// The generator's built-in screens: the texts and places the program and
// the applicant rely on, the blank field areas the answers go into, and art
// that copies into the application file as plain text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "appgen/forms.hpp"
#include "appgen/images.hpp"
#include "tests/screen_image_cells.hpp"

namespace {

// A row counts as empty when all 80 of its cells are blanks; colours are not checked.
bool RowIsEmpty(const ScreenImage& image, int row) { return Text(image, 1, row, 80) == std::string(80, ' '); }

// Form k's image is at index k - 1, matching the numbering of FormRecords.
const ScreenImage* const kForms[kFormCount] = {&FormImage1, &FormImage2, &FormImage3, &FormImage4, &FormImage5,
                                               &FormImage6, &FormImage7, &FormImage8, &FormImage9};

struct FixedText {
  const char* what;
  const ScreenImage* image;
  // The order here is row before column, while Text, Char and Attr take the column first.
  int row, column;
  std::string text;
  int attr;  // -1: any colour
};

// Menu items 1 to 8 sit at column 25 on rows 10 to 17 in 0x09, one row per item. Each form's title
// is on row 2.
const FixedText kFixedTexts[] = {
    {"intro logo bar", &IntroImage, 11, 30, "Corvanth Innovations", -1},
    {"intro year", &IntroImage, 13, 38, "1994", -1},
    {"menu logo bar", &MenuImage, 1, 30, "Corvanth Innovations", -1},
    {"menu banner", &MenuImage, 7, 25, "Corvanth Innovations(tm) 1994", -1},
    {"menu item 1", &MenuImage, 10, 25, "Corvanth Ansi Artist Application", 0x09},
    {"menu item 2", &MenuImage, 11, 25, "Corvanth VGA Artist Application", 0x09},
    {"menu item 3", &MenuImage, 12, 25, "Corvanth Rip Artist Application", 0x09},
    {"menu item 4", &MenuImage, 13, 25, "Corvanth Musician Application", 0x09},
    {"menu item 5", &MenuImage, 14, 25, "Corvanth Coder Application", 0x09},
    {"menu item 6", &MenuImage, 15, 25, "Corvanth Site Application", 0x09},
    {"menu item 7", &MenuImage, 16, 25, "Corvanth Courier Application", 0x09},
    {"menu item 8", &MenuImage, 17, 25, "Exit Application Generator", 0x09},
    {"form 1 title", &FormImage1, 2, 34, "- General -", 0x09},
    {"form 2 title", &FormImage2, 2, 33, "- Ansi Artist-", 0x09},
    {"form 3 title", &FormImage3, 2, 33, "- VGA Artist -", 0x09},
    {"form 4 title", &FormImage4, 2, 34, "-Rip Artist-", 0x09},
    {"form 5 title", &FormImage5, 2, 34, "- Musician -", 0x09},
    {"form 6 title", &FormImage6, 2, 35, "- Coder -", 0x09},
    {"form 7 title", &FormImage7, 2, 36, "- Site -", 0x09},
    {"form 8 title", &FormImage8, 2, 34, "- Courier -", 0x09},
    {"form 9 heading", &FormImage9, 6, 26, "Comments to the Senior Staff", -1},
    {"thanks logo bar", &ThanksImage, 1, 30, "Corvanth Innovations", -1},
    {"thanks title", &ThanksImage, 5, 34, "-Thank You-", 0x0B},
    {"thanks line", &ThanksImage, 7, 14, "For chosing Corvanth Innovations as your group for 1994.", 0x0B},
    {"upload 1", &ThanksImage, 9, 24, "Along  with your  application, please", 0x0B},
    {"upload 2", &ThanksImage, 10, 24, "include samples of your best work and", 0x0B},
    {"upload 3", &ThanksImage, 11, 24, "and upload them to the Corvanth World", 0x0B},
    {"upload 4", &ThanksImage, 12, 24, "Headquarters", 0x0B},
};

TEST(AppgenImages, FixedTextsStandWhereTheProgramExpectsThem) {
  for (const FixedText& t : kFixedTexts) {
    SCOPED_TRACE(t.what);
    // When an attribute is given, every cell of the text must carry it, not just the first.
    const int length = static_cast<int>(t.text.size());
    EXPECT_EQ(Text(*t.image, t.column, t.row, length), t.text);
    if (t.attr < 0) continue;
    for (int i = 0; i < length; ++i)
      EXPECT_EQ(Attr(*t.image, t.column + i, t.row), t.attr) << "column " << t.column + i;
  }
  // Each menu row from 10 to 17 has a '-' marker in 0x09 at column 20, five columns left of its
  // item text.
  for (int row = 10; row <= 17; ++row) {
    EXPECT_EQ(Char(MenuImage, 20, row), '-') << "marker of row " << row;
    EXPECT_EQ(Attr(MenuImage, 20, row), 0x09) << "marker of row " << row;
  }
  // Every form repeats the logo bar text at row 1, column 30 and keeps rows 23 to 25 blank.
  for (int k = 1; k <= kFormCount; ++k) {
    EXPECT_EQ(Text(*kForms[k - 1], 30, 1, 20), "Corvanth Innovations") << "form " << k;
    for (int row = 23; row <= 25; ++row) EXPECT_TRUE(RowIsEmpty(*kForms[k - 1], row)) << "form " << k << " row " << row;
  }
  // Row 2 of the comments form must hold no letter at all; the other forms put their titles on
  // that row.
  const std::string row2 = Text(FormImage9, 1, 2, 80);
  EXPECT_EQ(std::count_if(row2.begin(), row2.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }),
            0)
      << "the comments form has no title";
  // The intro screen keeps rows 14 to 25 blank, and the closing screen keeps row 23 blank.
  for (int row = 14; row <= 25; ++row) EXPECT_TRUE(RowIsEmpty(IntroImage, row)) << "intro row " << row;
  EXPECT_TRUE(RowIsEmpty(ThanksImage, 23)) << "the credit line's row";
}

// Every label ends just left of its field, in 0x0B; the field itself is a
// run of blanks in 0x0F.
struct Label {
  // field_column is the 1-based column of the field's first cell, the same value the field table
  // holds for that form and row.
  int form, field_column, row;
  std::string text;
  int gap = 0;  // blanks between the label and the field
};

// clang-format off
const Label kLabels[] = {
    {1, 34, 6, "Handle:"}, {1, 37, 7, "Real Name:"}, {1, 41, 8, "Voice Phone #:"}, {1, 35, 12, "Address:"},
    {1, 43, 13, "Country/St/City:"}, {1, 37, 14, "Birthdate:"}, {1, 39, 18, "Past Affils:"},
    {1, 42, 19, "Current Affils:"}, {1, 44, 20, "Years Experience:"},
    {2, 46, 6, "How long have you been drawing:"}, {2, 50, 7, "How long does an ansi usually take:"},
    {2, 41, 8, "Can you draw ansimations:", 1}, {2, 52, 12, "How is the size of your largest Ansi:"},
    {2, 51, 13, "How much can you contribute monthly:"}, {2, 57, 14, "How high do you rate your own work (1-10):"},
    {2, 58, 18, "Have you taken any art classes in the past:"}, {2, 52, 19, "Where do you come up with your ideas:"},
    {2, 41, 20, "Do you call long distance:"},
    {3, 46, 6, "How long have you been drawing:"}, {3, 49, 7, "How long does an VGA usually take:"},
    {3, 45, 8, "What paint program do you use:"}, {3, 51, 12, "How is the size of your largest VGA:"},
    {3, 51, 13, "How much can you contribute monthly:"}, {3, 57, 14, "How high do you rate your own work (1-10):"},
    {3, 58, 18, "Have you taken any art classes in the past:"}, {3, 52, 19, "Where do you come up with your ideas:"},
    {3, 41, 20, "Do you call long distance:"},
    {4, 46, 6, "How long have you been drawing:"}, {4, 48, 7, "How long does a rip usually take:"},
    {4, 45, 8, "What paint program do you use:"}, {4, 51, 12, "How is the size of your largest rip:"},
    {4, 51, 13, "How much can you contribute monthly:"}, {4, 57, 14, "How high do you rate your own work (1-10):"},
    {4, 58, 18, "Have you taken any art classes in the past:"}, {4, 52, 19, "Where do you come up with your ideas:"},
    {4, 41, 20, "Do you call long distance:"},
    {5, 48, 6, "How long have you been composing:"}, {5, 53, 7, "How long does an mod/669 usually take:"},
    {5, 46, 8, "Do you create your own samples:"}, {5, 48, 12, "How is the size of your mod/669 :"},
    {5, 51, 13, "How much can you contribute monthly:"}, {5, 57, 14, "How high do you rate your own work (1-10):"},
    {5, 60, 18, "Have you taken any music classes in the past:"},
    {5, 52, 19, "Where do you come up with your ideas:"}, {5, 41, 20, "Do you call long distance:"},
    {6, 45, 6, "How long have you been coding:"}, {6, 54, 7, "What language(s) are you familiar with:"},
    {6, 38, 8, "Can you code loader(s):"}, {6, 46, 12, "What have you done in the past:"},
    {6, 51, 13, "How much can you contribute monthly:"}, {6, 55, 14, "How high do you rate your skills (1-10):"},
    {6, 57, 18, "Have you had an programming clases before:"}, {6, 51, 19, "Do you use any form of Intro Makers:"},
    {6, 41, 20, "Do you call long distance:"},
    {7, 16, 7, "["}, {7, 16, 8, "["}, {7, 40, 12, "What software do you run:"},
    {7, 42, 13, "Is the software registered:"}, {7, 30, 14, "How many nodes:"}, {7, 28, 18, "Board Affils:"},
    {7, 28, 19, "Current Nets:"},
    {8, 17, 7, "1."}, {8, 17, 8, "2."}, {8, 17, 13, "1."}, {8, 17, 14, "2."},
    {8, 40, 18, "Modem type (brand/speed):"}, {8, 41, 19, "Do you call long distance:"},
    {8, 29, 20, "Do you phreak:"},
};
// clang-format on

TEST(AppgenImages, LabelsEndJustLeftOfTheirFields) {
  for (const Label& l : kLabels) {
    SCOPED_TRACE("form " + std::to_string(l.form) + ": " + l.text);
    const ScreenImage& image = *kForms[l.form - 1];
    const int length = static_cast<int>(l.text.size());
    // The label ends gap cells before the field. Form 1's Handle: gives 34 - 0 - 7 = 27, filling
    // columns 27 to 33. "Can you draw ansimations:" with a gap of 1 gives 41 - 1 - 25 = 15,
    // leaving column 40 blank.
    const int start = l.field_column - l.gap - length;
    EXPECT_EQ(Text(image, start, l.row, length), l.text);
    for (int i = 0; i < length; ++i) EXPECT_EQ(Attr(image, start + i, l.row), 0x0B) << "column " << start + i;
    // With a gap of 0 this compares two empty strings, so only labels that have a gap check the
    // blanks.
    EXPECT_EQ(Text(image, l.field_column - l.gap, l.row, l.gap), std::string(static_cast<size_t>(l.gap), ' '));
  }
  // The texts whose wording or place is free, but not their role.
  EXPECT_NE(Text(FormImage7, 1, 6, 80).find("Name and number of your board:"), std::string::npos);
  // Site fields 1 and 2 start at column 16 and span 49 cells, so the ']' at column 65 sits just
  // past their last cell, closing the '[' label before them.
  for (int row : {7, 8}) EXPECT_EQ(Char(FormImage7, 65, row), ']') << "row " << row;
  // Columns 1 to 56 end at the cell before the Site form's last field at column 57, so the
  // question's colon must be in column 56.
  const std::string network = Text(FormImage7, 1, 20, 56);
  EXPECT_EQ(network.back(), ':') << "the message-network question ends just left of its field";
  EXPECT_NE(network.find("join"), std::string::npos);
  EXPECT_EQ(Attr(FormImage7, 56, 20), 0x0B);
  // The Courier form's two headings only need to appear somewhere on rows 6 and 12.
  EXPECT_NE(Text(FormImage8, 1, 6, 80).find("Vouchers:"), std::string::npos);
  EXPECT_NE(Text(FormImage8, 1, 12, 80).find("Boards you frequent:"), std::string::npos);
}

TEST(AppgenImages, FieldAreasAreBlankInBrightWhite) {
  // The field table gives every form's field cells, and each must be a blank in 0x0F in the image
  // before any answer is written.
  BuildFormRecords();
  for (int k = 1; k <= kFormCount; ++k) {
    const FormRecord& record = FormRecords[static_cast<size_t>(k)];
    for (int f = 1; f <= record.count; ++f) {
      for (int i = 0; i < record.length[f]; ++i) {
        const int column = record.column[f] + i;
        EXPECT_EQ(Char(*kForms[k - 1], column, record.row[f]), ' ') << "form " << k << " field " << f;
        EXPECT_EQ(Attr(*kForms[k - 1], column, record.row[f]), 0x0F) << "form " << k << " field " << f;
      }
    }
  }
}

// The application file takes each form's characters as they are: a control
// code would break a line in two, and a small dot would pass for an
// editor's filler.
TEST(AppgenImages, FormArtCopiesAsPlainText) {
  for (int k = 1; k <= kFormCount; ++k) {
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        // Bytes under 32 and 127 are control codes, and 250 is the filler the field editor draws
        // in empty cells.
        const uint8_t ch = Char(*kForms[k - 1], column, row);
        EXPECT_TRUE(ch >= 32 && ch != 127 && ch != 250 && ch != 255)
            << "form " << k << " row " << row << " column " << column << ": code " << int{ch};
      }
    }
  }
}

// Row 15 must start with text at column 24, where the board's name begins.
TEST(AppgenImages, ClosingScreenNamesTheBoardAndTheUploadAccount) {
  // The board's name, then its two numbers.
  EXPECT_FALSE(Text(ThanksImage, 24, 15, 30).starts_with(" "));
  for (int row : {16, 17}) {
    // Columns 24 to 80 (57 cells) of rows 16 and 17 must each hold at least seven digits.
    const std::string line = Text(ThanksImage, 24, row, 57);
    const auto digits =
        std::count_if(line.begin(), line.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    EXPECT_GE(digits, 7) << "row " << row << ": " << line;
  }
  // Account and password, each labelled and in double quotes.
  for (int row : {19, 20}) {
    const std::string line = Text(ThanksImage, 24, row, 40);
    // The label's colon must come before the opening quote, and open < close - 1 requires at least
    // one character between the two quotes.
    const size_t colon = line.find(':'), open = line.find('"'), close = line.rfind('"');
    EXPECT_TRUE(colon != std::string::npos && colon < open && open < close - 1) << "row " << row << ": " << line;
  }
  EXPECT_NE(Text(ThanksImage, 24, 19, 40).find("Account"), std::string::npos);
  EXPECT_NE(Text(ThanksImage, 24, 20, 40).find("Password"), std::string::npos);
  // Block art at the right edge of rows 19-22.
  for (int row = 19; row <= 22; ++row) EXPECT_EQ(Char(ThanksImage, 80, row), 219) << "row " << row;
  // Every text below the logo bar is in 0x0B.
  for (int row = 4; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column)
      if (std::isalnum(Char(ThanksImage, column, row))) {
        // Only letters and digits are checked, so block art and blanks in other colours pass.
        EXPECT_EQ(Attr(ThanksImage, column, row), 0x0B) << "row " << row << " column " << column;
      }
}

}  // namespace
