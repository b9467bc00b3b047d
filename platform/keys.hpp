// BIOS keystrokes: the (character, scan code) pairs that the keyboard
// buffer holds, for the keys the front-ends can produce.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pc {

struct Keystroke {
  uint8_t character;
  uint8_t scan_code;
  friend bool operator==(const Keystroke&, const Keystroke&) = default;
};

// The scan code of the key that types `character` on a US keyboard (0 for
// characters beyond ASCII, which no key types directly).
uint8_t ScanCodeForCharacter(uint8_t character);

// A printable character typed as itself.
inline Keystroke CharacterKey(uint8_t character) {
  return {character, ScanCodeForCharacter(character)};
}

// Named keys: Enter, Esc, Space, Tab, Backspace, Up, Down, Left, Right,
// PgUp, PgDn, Home, End, Ins, Del, F1..F12, Ctrl+A..Ctrl+Z, Ctrl+Enter,
// Alt+A..Alt+Z (case-insensitive). Ctrl+Break is no keystroke and is not
// listed here.
std::optional<Keystroke> NamedKey(std::string_view name);

}  // namespace pc
