// The key codes the programs act on, as ReadKeyCode delivers them: a
// character, or after a 0 the scan code of an extended key.
#pragma once

#include <cstdint>

inline constexpr uint8_t kKeyBackspace = 8;
inline constexpr uint8_t kKeyCtrlEnter = 10;
inline constexpr uint8_t kKeyEnter = 13;
inline constexpr uint8_t kKeyCtrlX = 24;
inline constexpr uint8_t kKeyEsc = 27;
inline constexpr uint8_t kKeySpace = 32;

inline constexpr uint8_t kScanUp = 72;
inline constexpr uint8_t kScanPgUp = 73;
inline constexpr uint8_t kScanLeft = 75;
inline constexpr uint8_t kScanRight = 77;
inline constexpr uint8_t kScanDown = 80;
inline constexpr uint8_t kScanPgDn = 81;
