// The key codes the programs act on, as ReadKeyCode delivers them: a
// character, or after a 0 the scan code of an extended key (from the
// platform's one table of them).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/keys.hpp"

inline constexpr uint8_t kKeyBackspace = 8;
inline constexpr uint8_t kKeyCtrlEnter = 10;
inline constexpr uint8_t kKeyEnter = 13;
inline constexpr uint8_t kKeyCtrlX = 24;
inline constexpr uint8_t kKeyEsc = 27;
inline constexpr uint8_t kKeySpace = 32;

namespace key_codes_detail {
constexpr uint8_t Plain(pc::ExtendedKey key) { return pc::kExtendedKeys[static_cast<size_t>(key)].plain; }
}  // namespace key_codes_detail

inline constexpr uint8_t kScanUp = key_codes_detail::Plain(pc::ExtendedKey::Up);
inline constexpr uint8_t kScanPgUp = key_codes_detail::Plain(pc::ExtendedKey::PgUp);
inline constexpr uint8_t kScanLeft = key_codes_detail::Plain(pc::ExtendedKey::Left);
inline constexpr uint8_t kScanRight = key_codes_detail::Plain(pc::ExtendedKey::Right);
inline constexpr uint8_t kScanDown = key_codes_detail::Plain(pc::ExtendedKey::Down);
inline constexpr uint8_t kScanPgDn = key_codes_detail::Plain(pc::ExtendedKey::PgDn);
static_assert(kScanUp == 72 && kScanDown == 80 && kScanLeft == 75 && kScanRight == 77 && kScanPgUp == 73 &&
              kScanPgDn == 81);
