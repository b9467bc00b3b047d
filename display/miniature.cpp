#include "display/miniature.hpp"

#include <algorithm>

#include "bgi/graph.hpp"
#include "bgi/start_graphics.hpp"
#include "common/console.hpp"
#include "display/ansi_interpreter.hpp"

const std::array<uint8_t, 256> GlyphMask = {
#include "assets/viewer/glyph_mask.inc"
};

uint8_t MiniColumn = 1;
uint8_t MiniLine = 1;
uint16_t MiniScroll = 0;

namespace {

constexpr int16_t kModeEgaLo = 0;  // 640x200
constexpr int kBellHz = 100;
constexpr uint32_t kBellMs = 10;
constexpr int kColumns = 80;
constexpr int kWindowLines = 25;
constexpr int kBandLines = 100;
constexpr uint16_t kPageLines = 400;

uint8_t Ink = 7;  // GraphColour as the last MiniApplyColours left it

// Far beyond the screen either way, and room for the cell's second pixel:
// the band of a line deep down the picture must not wrap back onto it.
int16_t OffScreenSafe(int coordinate) { return static_cast<int16_t>(std::clamp(coordinate, -30000, 30000)); }

}  // namespace

void ResetMiniature() {
  MiniColumn = 1;
  MiniLine = 1;
  MiniScroll = 0;
  Ink = 7;
}

bool MiniStart() {
  if (!StartGraphics(kModeEgaLo)) return false;
  MiniScroll = 0;
  MiniColumn = 1;
  MiniLine = 1;
  return true;
}

void MiniApplyColours(const AnsiColours& colours) {
  SetFillStyle(SolidFill, colours.BackColour);
  Ink = colours.GraphColour();
}

void MiniClear() {
  ClearDevice();
  MiniScroll = 0;
  MiniMoveCursor(1, 1);
}

void MiniMoveCursor(uint8_t column, uint8_t row) {
  MiniColumn = column;
  MiniLine = row;
}

void MiniPutChar(uint8_t code) {
  switch (code) {
    case 7:
      StartTone(kBellHz);
      DelayMs(kBellMs);
      StopTone();
      break;
    case 8:
      // Column 0 is as far left as the cursor goes: a further step would
      // wrap the 8-bit column to 255 and draw nowhere for a long while.
      if (MiniColumn > 0) --MiniColumn;
      break;
    case 10: ++MiniLine; break;
    case 13: MiniColumn = 1; break;
    default: {
      const uint16_t line = static_cast<uint16_t>(MiniScroll + MiniLine);
      const int band = line / kBandLines;
      const int x = (band * kColumns + MiniColumn) * 2 - 2;
      const int y = (line % kBandLines) * 2 - 2;
      if (MiniScroll >= kPageLines) {
        // Back to the top over what is there; this cell still goes where it
        // was worked out above.
        MiniScroll = 0;
        MiniMoveCursor(1, 1);
      }
      const int16_t x0 = OffScreenSafe(x), y0 = OffScreenSafe(y);
      Bar(x0, y0, static_cast<int16_t>(x0 + 1), static_cast<int16_t>(y0 + 1));
      const uint8_t ink = GlyphMask[code];
      if (ink & 1) PutPixel(x0, y0, Ink);
      if (ink & 2) PutPixel(static_cast<int16_t>(x0 + 1), y0, Ink);
      if (ink & 4) PutPixel(x0, static_cast<int16_t>(y0 + 1), Ink);
      if (ink & 8) PutPixel(static_cast<int16_t>(x0 + 1), static_cast<int16_t>(y0 + 1), Ink);
      if (++MiniColumn > kColumns) {
        ++MiniLine;
        MiniColumn = 1;
      }
      break;
    }
  }
  if (MiniLine > kWindowLines) {
    MiniLine = kWindowLines;
    MiniColumn = 1;
    ++MiniScroll;
  }
}
