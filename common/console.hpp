// The colour text console, keyboard and speaker as the programs use them.
// Positions are 1-based and relative to the console window.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/short_string.hpp"

enum class TextMode : uint8_t {
  Colour80x25,  // 80x25 colour text
  Colour80x50,  // the same with the 8x8 font: 50 rows
};

struct Date {
  int year;
  int month;        // 1..12
  int day;          // 1..31
  int day_of_week;  // 0 = Sunday
};

// The attribute the console writes with: foreground + 16 x background
// (+ 128 for blink). Programs assign it directly.
extern uint8_t& CurrentAttribute;

// Starts the console on the screen as the program finds it: a text mode
// stays, any other mode becomes 80x25 colour; the window is the whole screen
// and CurrentAttribute the attribute under the cursor, without blink.
void InitConsole();

void SetTextMode(TextMode mode);
void SetWindow(int left, int top, int right, int bottom);
void MoveCursor(int column, int row);
int CursorColumn();
int CursorRow();
void ClearScreen();
void ClearToLineEnd();
void SetForeground(uint8_t colour);
void SetBackground(uint8_t colour);
void PutChar(uint8_t ch);
void PutText(std::string_view text);
void PutLine(std::string_view text);

// Reads a line with echo: Backspace deletes one character, Esc all of them,
// extended keys are ignored, at most 126 are typed, and Enter echoes a line
// end. The result is the first `maximum` characters.
void ReadLine(char* text, size_t& length, size_t maximum);
template <size_t Max>
void ReadLine(ShortString<Max>& text) {
  size_t length = 0;
  ReadLine(text.Data(), length, Max);
  text.SetLength(length);
}

// Names what the program shows (an art file), for the host window's title;
// empty: nothing in particular. The screen is not touched.
void SetShownName(std::string_view name);

bool KeyWaiting();
// The character code of the next key, waiting for one; a key without a
// character gives 0, then its scan code.
uint8_t ReadKeyCode();
// Waits until a key is waiting, then takes and discards every code waiting
// (both codes of an extended key included): every wait for "any key".
void WaitAndDiscardKeys();

void StartTone(int hz);
void StopTone();
void DelayMs(uint32_t ms);
Date TodayDate();
