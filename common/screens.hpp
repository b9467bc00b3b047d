// Built-in full-screen images and the palette fades around a change of
// screen.
#pragma once

#include <array>
#include <cstdint>

#include "platform/machine.hpp"

// An 80x25 text screen in the layout of the colour text memory: 2000 cells
// in row-major order, each a code page 437 character and its attribute.
inline constexpr int kScreenImageBytes = 4000;
using ScreenImage = std::array<uint8_t, kScreenImageBytes>;

// The 16 text colours as 6-bit DAC intensities.
extern const std::array<pc::Rgb6, 16> DefaultPalette;
// The DAC register each text colour uses under the standard attribute
// controller setting.
extern const std::array<uint8_t, 16> DacIndexTable;

// Copies an image to the text memory in one block; cursor, window and
// CurrentAttribute stay as they are.
void ShowScreenImage(const ScreenImage& image);

// Takes the 16 text colours from DefaultPalette down to black, and from black
// up to DefaultPalette, in 64 steps paced by the vertical retrace.
void FadeOut();
void FadeIn();

// Sets CurrentAttribute and writes the character as PutChar does.
void PutCell(uint8_t character, uint8_t attribute);
