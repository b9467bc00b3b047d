// The miniature: ANSI art on the 640x200 graphics screen, each character
// cell as 2x2 pixels, a long picture folded into four side-by-side bands of
// 100 lines so that about 400 lines show at once. These are the view
// operations of the ANSI display in view mode 3.
#pragma once

#include <array>
#include <cstdint>

struct AnsiColours;

// The ink of each character code: bit 0 top-left, bit 1 top-right, bit 2
// bottom-left, bit 3 bottom-right pixel of its cell.
extern const std::array<uint8_t, 256> GlyphMask;

// The cursor: column 1..80 (0 after a step left of column 1) and line 1..25
// of the 25-line window (0 is the line just above it); the window has moved
// MiniScroll lines down the picture since the last clear.
extern uint8_t MiniColumn;
extern uint8_t MiniLine;
extern uint16_t MiniScroll;

// The cursor, scroll and ink as a freshly started program has them.
void ResetMiniature();

// Starts the device in its 640x200 mode with the cursor at the top-left;
// false when it cannot be started.
bool MiniStart();
// Cells are filled with the background colour, ink drawn in GraphColour.
void MiniApplyColours(const AnsiColours& colours);
// The whole screen to black, the window back to the top, the cursor to 1,1.
void MiniClear();
// Any column up to 80 and row up to 25, 0 included.
void MiniMoveCursor(uint8_t column, uint8_t row);
// Bell, backspace, line feed and carriage return move or sound; every other
// code draws its cell and advances.
void MiniPutChar(uint8_t code);
