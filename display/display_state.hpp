// The settings the displays read and the state they leave behind from one
// display to the next, and the one way to start them all afresh.
#pragma once

#include <cstdint>

// Also the milliseconds the text-mode ANSI display waits before a character.
inline constexpr uint8_t SpeedFast = 0;
inline constexpr uint8_t SpeedSlow = 1;
extern uint8_t DisplaySpeed;

// The usable rows of the last ANSI display (25, 50, or 43 on an EGA); set by
// the display, read by the name shown at its end.
extern uint8_t ScreenRows;

// Asked once for each item of a stream (an ANSI character or escape
// sequence, a RIP line group); false stops the stream after that item.
// Null: no question is asked, the stream runs to its end.
using KeepStreaming = bool (*)();

// Everything a display leaves behind, as a freshly started program has it:
// the saved cursor position, the speed, ScreenRows, the RIP reader's buffers,
// palette and fill pattern, the miniature's cursor and ink, the art file
// (closed without a word, whatever it held) and the graphics device (closed).
// For every caller that wants a display of its own: the batch renderer per
// file, fuzzers per input, tests per case. The viewer itself never calls it
// between displays, where that state carries over.
void ResetDisplayState();
