#include "appgen/forms.hpp"

#include <algorithm>
#include <string>

#include "appgen/application.hpp"
#include "common/console.hpp"
#include "common/key_codes.hpp"
#include "platform/machine.hpp"

const std::array<uint8_t, kFormTableBytes> FormTable = {
#include "assets/appgen/form_table.inc"
};

std::array<FormRecord, kFormCount + 1> FormRecords;

namespace {

constexpr int kScreenColumns = 80, kScreenRows = 25;
constexpr uint8_t kEditingAttribute = 0x78;   // dark grey on light grey
constexpr uint8_t kFinishedAttribute = 0x07;  // light grey on black
constexpr uint8_t kFillerDot = 250;

void PutRepeated(uint8_t ch, size_t times) {
  for (size_t i = 0; i < times; ++i) PutChar(ch);
}

// The screen as the applicant sees it, characters only, one line a row.
void AppendScreen() {
  const uint8_t* text = pc::machine().text_memory();
  char line[kScreenColumns];
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column)
      line[column] = static_cast<char>(text[(row * kScreenColumns + column) * 2]);
    if (const int error = ApplicationFile.WriteLine({line, sizeof line}); error != pc::kDosOk)
      pc::machine().RuntimeError(error, std::string("writing ") + kApplicationDosName);
  }
}

}  // namespace

void BuildFormRecords() {
  size_t at = 0;
  for (int form = 1; form <= kFormCount; ++form) {
    FormRecord& record = FormRecords[form];
    record = FormRecord{};
    record.count = FormTable[at++];
    for (int field = 1; field <= record.count; ++field) {
      record.column[field] = FormTable[at++];
      record.row[field] = FormTable[at++];
      record.length[field] = FormTable[at++];
    }
  }
}

FieldExit EditField(Answer& value, uint8_t length) {
  CurrentAttribute = kEditingAttribute;
  FieldExit exit = ExitEnter;
  const std::string_view shown = value;
  for (size_t i = 0; i < length; ++i) PutChar(i < shown.size() ? static_cast<uint8_t>(shown[i]) : kFillerDot);
  if (value.Length() < length) PutRepeated(kKeyBackspace, length - value.Length());

  // An answer never outgrows its field, nor the string that holds it.
  const size_t room = std::min<size_t>(length, Answer::kMax);
  uint8_t key = 0;
  do {
    key = ReadKeyCode();
    if (key == 0) {
      switch (ReadKeyCode()) {
        case kScanUp: exit = ExitUp, key = kKeyEnter; break;
        case kScanDown: exit = ExitDown, key = kKeyEnter; break;
        case kScanRight: exit = ExitRight, key = kKeyEnter; break;
        case kScanLeft: exit = ExitLeft, key = kKeyEnter; break;
        default: key = 0; break;
      }
    }
    if (key == kKeyEsc) {
      exit = ExitEscape;
      key = kKeyEnter;
    }
    if (key == kKeyBackspace && !value.Empty()) {
      value.SetLength(value.Length() - 1);
      PutChar(kKeyBackspace);
      PutChar(kFillerDot);
      PutChar(kKeyBackspace);
    }
    if (key == kKeyCtrlX) {
      const size_t n = value.Length();
      PutRepeated(kKeyBackspace, n);
      PutRepeated(kFillerDot, n);
      PutRepeated(kKeyBackspace, n);
      value.Clear();
    }
    if (key >= 32 && key <= 254 && value.Length() < room) {
      value.Data()[value.Length()] = static_cast<char>(key);
      value.SetLength(value.Length() + 1);
      PutChar(key);
    }
  } while (key != kKeyEnter);

  // Redraw the answer in its finished style, blanks where the dots were, so
  // that no dot reaches the application file.
  PutRepeated(kKeyBackspace, value.Length());
  CurrentAttribute = kFinishedAttribute;
  const std::string_view answer = value;
  for (size_t i = 0; i < length; ++i) PutChar(i < answer.size() ? static_cast<uint8_t>(answer[i]) : ' ');
  CurrentAttribute = kEditingAttribute;
  return exit;
}

void RunForm(const ScreenImage& image, uint8_t form) {
  FormRecord& record = FormRecords[form];
  ShowScreenImage(image);
  uint8_t current = 1;
  FieldExit exit = ExitEnter;
  do {
    if (current < 1) current = record.count;  // Up from the first field
    if (current > record.count) current = 1;  // Down from the last field
    MoveCursor(record.column[current], record.row[current]);
    exit = EditField(record.value[current], record.length[current]);
    switch (exit) {
      case ExitEnter:
      case ExitDown: ++current; break;
      case ExitUp: --current; break;
      case ExitLeft:
      case ExitRight: Beep(); break;
      case ExitEscape: break;
    }
  } while (exit != ExitEscape && !(exit == ExitEnter && current > record.count));
  AppendScreen();
}
