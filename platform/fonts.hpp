// The VGA's code page 437 text fonts, built in at build time.
#pragma once

#include <cstdint>

namespace pc {

// 256 glyphs, one byte per pixel row, most significant bit leftmost.
extern const uint8_t kFont8x16[256][16];
extern const uint8_t kFont8x8[256][8];
extern const uint8_t kFont8x14[256][14];  // the EGA's

}  // namespace pc
