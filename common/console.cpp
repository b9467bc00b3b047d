#include "common/console.hpp"

#include <algorithm>

#include "platform/machine.hpp"

namespace {

pc::Machine& M() { return pc::machine(); }

// The attribute the console started with; a mode change goes back to it.
uint8_t g_start_attribute = 0x07;
// The scan code of an extended key whose 0 has been read.
bool g_scan_pending = false;
uint8_t g_pending_scan = 0;

// The line editor keeps 127 characters with the Enter, so 126 can be typed.
constexpr size_t kLineBuffer = 126;

void BlankCells(int column_from, int column_to, int row) {
  uint8_t* mem = M().text_memory_for_write();
  for (int column = column_from; column <= column_to; ++column) {
    mem[(row * pc::kTextColumns + column) * 2] = ' ';
    mem[(row * pc::kTextColumns + column) * 2 + 1] = CurrentAttribute;
  }
}

}  // namespace

uint8_t& CurrentAttribute = pc::machine().text_attribute();

void InitConsole() {
  pc::Machine& m = M();
  // A text mode stays as it is; any other becomes 80x25 colour.
  if (m.graphics()) m.SetMode(pc::VideoMode::Text80x25);
  m.window() = pc::TextWindow{0, 0, pc::kTextColumns - 1, m.text_rows() - 1};
  g_start_attribute = m.attr_at(m.cursor().column, m.cursor().row) & 0x7F;
  CurrentAttribute = g_start_attribute;
  g_scan_pending = false;
}

void SetTextMode(TextMode mode) {
  pc::Machine& m = M();
  m.SetMode(mode == TextMode::Colour80x50 ? pc::VideoMode::Text80x50 : pc::VideoMode::Text80x25);
  m.window() = pc::TextWindow{0, 0, pc::kTextColumns - 1, m.text_rows() - 1};
  CurrentAttribute = g_start_attribute;
}

void SetWindow(int left, int top, int right, int bottom) {
  pc::Machine& m = M();
  if (left < 1 || top < 1 || left > right || top > bottom || right > pc::kTextColumns || bottom > m.text_rows()) {
    return;
  }
  m.window() = pc::TextWindow{left - 1, top - 1, right - 1, bottom - 1};
  m.SetCursor(left - 1, top - 1);
}

void MoveCursor(int column, int row) {
  pc::Machine& m = M();
  const pc::TextWindow& w = m.window();
  if (column < 1 || row < 1 || column > w.right - w.left + 1 || row > w.bottom - w.top + 1) return;
  m.SetCursor(w.left + column - 1, w.top + row - 1);
}

int CursorColumn() { return M().cursor().column - M().window().left + 1; }

int CursorRow() { return M().cursor().row - M().window().top + 1; }

void SetShownName(std::string_view name) { pc::machine().set_shown_name(name); }

void ClearScreen() {
  pc::Machine& m = M();
  m.CheckBreak();
  const pc::TextWindow& w = m.window();
  for (int row = w.top; row <= w.bottom; ++row) BlankCells(w.left, w.right, row);
  m.SetCursor(w.left, w.top);
}

void ClearToLineEnd() {
  pc::Machine& m = M();
  m.CheckBreak();
  BlankCells(m.cursor().column, m.window().right, m.cursor().row);
}

void SetForeground(uint8_t colour) {
  const uint8_t blink = colour >= 16 ? 0x80 : 0x00;
  CurrentAttribute = static_cast<uint8_t>((CurrentAttribute & 0x70) | (colour & 0x0F) | blink);
}

void SetBackground(uint8_t colour) {
  CurrentAttribute = static_cast<uint8_t>((CurrentAttribute & 0x8F) | ((colour & 0x07) << 4));
}

void PutChar(uint8_t ch) {
  pc::Machine& m = M();
  m.CheckBreak();
  m.ConsoleWrite(ch);
}

void PutText(std::string_view text) {
  for (char c : text) PutChar(static_cast<uint8_t>(c));
}

void PutLine(std::string_view text) {
  PutText(text);
  PutChar(13);
  PutChar(10);
}

void ReadLine(char* text, size_t& length, size_t maximum) {
  char typed[kLineBuffer];
  size_t count = 0;
  for (;;) {
    const uint8_t code = ReadKeyCode();
    if (code == 0) {
      ReadKeyCode();  // an extended key: its scan code goes too
      continue;
    }
    if (code == 13) break;
    if (code == 8) {
      if (count > 0) {
        --count;
        PutText("\b \b");
      }
    } else if (code == 27) {
      for (; count > 0; --count) PutText("\b \b");
    } else if (code >= 32 && count < kLineBuffer) {
      typed[count++] = static_cast<char>(code);
      PutChar(code);
    }
  }
  PutChar(13);
  PutChar(10);
  length = std::min(count, maximum);
  std::copy_n(typed, length, text);
}

bool KeyWaiting() { return g_scan_pending || M().KeyAvailable(); }

void WaitAndDiscardKeys() {
  while (!KeyWaiting()) {
  }
  while (KeyWaiting()) ReadKeyCode();
}

uint8_t ReadKeyCode() {
  pc::Machine& m = M();
  m.CheckBreak();
  if (g_scan_pending) {
    g_scan_pending = false;
    return g_pending_scan;
  }
  const auto [character, scan] = m.ReadKey();
  m.CheckBreak();
  if (character == 0) {
    g_scan_pending = true;
    g_pending_scan = scan;
  }
  return character;
}

void StartTone(int hz) { M().StartTone(hz); }

void StopTone() { M().StopTone(); }

void DelayMs(uint32_t ms) { M().DelayMs(ms); }

Date TodayDate() {
  const pc::CivilTime now = M().Now();
  return Date{now.year, now.month, now.day, now.day_of_week};
}
