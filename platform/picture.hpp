// The picture the emulated display shows, as RGB pixels: the one place that
// turns the machine's video state into pixels, shared by the PNG dumps and
// the window.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine.hpp"

namespace pc {

struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, row-major
};

// The same picture as the display's colour numbers (text attribute colours,
// graphics pixel values, 0-15) and the 16 colours they show as.
struct IndexedPicture {
  int width = 0, height = 0;
  uint32_t colours[16] = {};
  std::vector<uint8_t> pixels;  // 0-15, row-major
};

struct PictureOptions {
  bool blink_visible = true;  // the phase of blinking characters
  bool show_cursor = false;   // draw the hardware cursor (its visible phase)
  int cell_width = 9;         // text cells: 9 dots as the VGA sends them, or 8
  // Text modes: attribute bit 7 selects bright backgrounds instead of
  // blinking, whatever the machine's blink setting (art made for that).
  bool bright_backgrounds = false;
};

// 6-bit DAC intensity to 8 bits, as a VGA's converter rounds it.
inline uint8_t Dac6To8(uint8_t c) { return static_cast<uint8_t>((c * 259 + 33) >> 6); }
uint32_t DacColour(const Machine& m, int dac_index);
// The colour of text attribute colour 0..15 through the attribute palette and DAC.
uint32_t TextColour(const Machine& m, int colour);

// Text modes: 720x400, 9-pixel cells (the ninth column repeats the eighth for
// codes 0xC0-0xDF, else background), 16 or 8 pixel rows.
// Graphics modes: the framebuffer at its own size (640x350 or 640x200), each
// pixel through its palette register; a monitor stretches either to 4:3, which
// is the front-end's business.
void RenderPicture(const Machine& m, Picture& out, const PictureOptions& options = {});

void RenderIndexedPicture(const Machine& m, IndexedPicture& out, const PictureOptions& options = {});

// Rows of text cells (character, attribute pairs, `columns` to a row) drawn
// into `out` from pixel row `top` on, with the same glyphs and rules as the
// text modes; `out` must already be wide and tall enough. `font_height` is
// 16 (the VGA's font), 14 (the EGA's) or 8. `blink` says whether attribute
// bit 7 blinks (else it selects bright backgrounds).
void RenderTextCells(const uint8_t* cells, int columns, int rows, int font_height, bool blink,
                     const PictureOptions& options, IndexedPicture& out, int top = 0);

}  // namespace pc
