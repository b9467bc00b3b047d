// The generator's forms: the built-in field layouts, the answers, the form
// run with its one-line field editor, and the copy of each filled-in screen
// that goes into the application file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/screens.hpp"
#include "common/short_string.hpp"

inline constexpr int kFormCount = 9;
inline constexpr int kMaxFields = 20;
inline constexpr size_t kFormTableBytes = 261;

// The nine forms' field layouts packed one after another: a count byte, then
// column, row and length of each field.
extern const std::array<uint8_t, kFormTableBytes> FormTable;

using Answer = ShortString<80>;

// One form's fields and answers. Fields are numbered from 1, as on the form;
// element 0 of each array is unused.
struct FormRecord {
  uint8_t count = 0;
  std::array<uint8_t, kMaxFields + 1> column{}, row{}, length{};
  std::array<Answer, kMaxFields + 1> value{};
};

// Forms 1..9 (element 0 unused), for the whole run.
extern std::array<FormRecord, kFormCount + 1> FormRecords;

// How EditField ended.
enum FieldExit : uint8_t { ExitEscape = 0, ExitEnter = 1, ExitUp = 2, ExitDown = 3, ExitLeft = 4, ExitRight = 5 };

// Fills the nine FormRecords from the FormTable, with every answer empty.
void BuildFormRecords();

// Shows form `form` (1..9) on `image`, lets the user fill it in, then appends
// the screen's 25 rows of characters to the open ApplicationFile.
void RunForm(const ScreenImage& image, uint8_t form);

// Edits `value` in the field of `length` cells that starts at the cursor.
// Leaves CurrentAttribute at 0x78.
FieldExit EditField(Answer& value, uint8_t length);
