#include "display/ansi_interpreter.hpp"

#include "display/art_reader.hpp"

uint16_t SavedColumn = 0;
uint16_t SavedRow = 0;

namespace {

constexpr uint8_t kEsc = 27;

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

}  // namespace

void AnsiInterpreter::Step(ArtReader& reader) {
  const uint8_t b = reader.ReadByte();
  if (b != kEsc) {
    view_->ViewPutChar(b);
    return;
  }
  // ESC and the byte after it are consumed whatever that byte is; only
  // "[" opens a sequence.
  if (reader.ReadByte() != '[') return;
  ReadParameters(reader);
  CarryOut();
}

uint8_t AnsiInterpreter::DigitValue() const {
  int64_t value = 0;
  for (int i = 0; i < digit_length_; ++i) {
    value = value * 10 + (DigitText[i] - '0');
    if (value > INT32_MAX) return 0;
  }
  return static_cast<uint8_t>(value & 0xFF);
}

void AnsiInterpreter::ReadParameters(ArtReader& reader) {
  uint8_t current = '0';
  FinalByte = 0;
  ParamCount = 0;
  digit_length_ = 0;
  while (IsDigit(current) || current == ';') {
    current = reader.ReadByte();
    if (current == '?') current = '0';
    if (IsDigit(current)) {
      if (digit_length_ < static_cast<int>(DigitText.size())) DigitText[digit_length_++] = static_cast<char>(current);
    } else if (current == ';') {
      if (ParamCount < 10) ++ParamCount;
      ParamEmpty[ParamCount] = digit_length_ == 0;
      Params[ParamCount] = DigitValue();
      digit_length_ = 0;
    } else {
      FinalByte = current;
      if (digit_length_ > 0 && ParamCount < 10) ++ParamCount;
      if (ParamCount >= 1) Params[ParamCount] = DigitValue();
      digit_length_ = 0;
    }
  }
}

void AnsiInterpreter::ViewMoveCursor(int column, int row) {
  // Both travel as 8-bit values: 0 - 1 arrives as 255 and is ignored.
  const uint8_t c = static_cast<uint8_t>(column);
  const uint8_t r = static_cast<uint8_t>(row);
  if (c > view_->Columns() || r > view_->Rows()) return;
  view_->MoveTo(c, r);
}

void AnsiInterpreter::CursorSteps(int dcolumn, int drow) {
  const int steps = ParamCount == 0 ? 1 : Params[1];
  for (int i = 0; i < steps; ++i) {
    ViewMoveCursor(static_cast<uint16_t>(view_->ViewCursorColumn() + dcolumn),
                   static_cast<uint16_t>(view_->ViewCursorRow() + drow));
  }
}

void AnsiInterpreter::CursorPosition() {
  int column = view_->ViewCursorColumn();
  int row = view_->ViewCursorRow();
  if (ParamCount == 0) {
    column = 1;
    row = 1;
  } else if (ParamCount == 1) {
    row = Params[1];
    column = 1;
  } else if (ParamCount == 2) {
    if (ParamEmpty[1]) {
      column = Params[2];
      row = 1;
    } else {
      row = Params[1];
      column = Params[2];
    }
  }
  if (row < 1) row = 1;
  if (row > view_->Rows()) row = view_->Rows();
  if (column < 1) column = 1;
  if (column > view_->Columns()) column = view_->Columns();
  ViewMoveCursor(column, row);
}

void AnsiInterpreter::SetColours() {
  for (int k = 1; k <= ParamCount; ++k) {
    const uint8_t value = Params[k];
    if (value == 0) {
      ResetColours();
    } else if (value == 1) {
      colours_.Bold = true;
    } else if (value == 5) {
      colours_.Blink = true;
    } else if (value >= 30 && value <= 37) {
      colours_.ForeColour = AnsiColourMap[value - 30];
    } else if (value >= 40 && value <= 47) {
      colours_.BackColour = AnsiColourMap[value - 40];
    }
  }
  ApplyColours();
}

void AnsiInterpreter::CarryOut() {
  switch (FinalByte) {
    case 'A': CursorSteps(0, -1); break;
    case 'B': CursorSteps(0, 1); break;
    case 'C': CursorSteps(1, 0); break;
    case 'D': CursorSteps(-1, 0); break;
    case 'H':
    case 'f': CursorPosition(); break;
    case 'J':
      if (ParamCount >= 1 && Params[1] == 2) {
        ResetColours();
        ApplyColours();
        view_->ViewClearScreen();
        ViewMoveCursor(1, 1);
      }
      break;
    case 'K': view_->ViewClearToLineEnd(); break;
    case 'm': SetColours(); break;
    case 's':
      SavedColumn = static_cast<uint16_t>(view_->ViewCursorColumn());
      SavedRow = static_cast<uint16_t>(view_->ViewCursorRow());
      break;
    case 'u': ViewMoveCursor(SavedColumn, SavedRow); break;
    default: break;  // every other final byte is consumed and ignored
  }
}
