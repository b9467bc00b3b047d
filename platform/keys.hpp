// BIOS keystrokes: the (character, scan code) pairs that the keyboard
// buffer holds, for the keys the front-ends can produce. The scan codes live
// here only; a front-end maps its host's keys onto these names.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace pc {

struct Keystroke {
  uint8_t character;
  uint8_t scan_code;
  friend bool operator==(const Keystroke&, const Keystroke&) = default;
};

// Scan codes of Esc, Backspace, Tab, Enter and Space. Shift+Tab gives the
// Tab code with character 0; Alt+Tab has a code of its own.
inline constexpr uint8_t kScanEsc = 0x01;
inline constexpr uint8_t kScanBackspace = 0x0E;
inline constexpr uint8_t kScanTab = 0x0F;
inline constexpr uint8_t kScanEnter = 0x1C;
inline constexpr uint8_t kScanSpace = 0x39;
inline constexpr uint8_t kScanAltTab = 0xA5;

// The cursor, editing and function keys. They type no character: each has
// a scan code of its own plain, with Shift, with Ctrl and with Alt.
// clang-format off
enum class ExtendedKey : uint8_t {
  Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};
// clang-format on

struct ExtendedKeyCodes {
  ExtendedKey key;
  std::string_view name;  // as key scripts write it (matched ignoring case)
  uint8_t plain, shift, ctrl, alt;
};

// The table, in the order of ExtendedKey. The grey cursor keys keep their
// plain code under Shift.
// clang-format off
inline constexpr std::array<ExtendedKeyCodes, 22> kExtendedKeys = {{
    //                   name     plain shift ctrl  alt
    {ExtendedKey::Up,    "Up",    0x48, 0x48, 0x8D, 0x98},
    {ExtendedKey::Down,  "Down",  0x50, 0x50, 0x91, 0xA0},
    {ExtendedKey::Left,  "Left",  0x4B, 0x4B, 0x73, 0x9B},
    {ExtendedKey::Right, "Right", 0x4D, 0x4D, 0x74, 0x9D},
    {ExtendedKey::Home,  "Home",  0x47, 0x47, 0x77, 0x97},
    {ExtendedKey::End,   "End",   0x4F, 0x4F, 0x75, 0x9F},
    {ExtendedKey::PgUp,  "PgUp",  0x49, 0x49, 0x84, 0x99},
    {ExtendedKey::PgDn,  "PgDn",  0x51, 0x51, 0x76, 0xA1},
    {ExtendedKey::Ins,   "Ins",   0x52, 0x52, 0x92, 0xA2},
    {ExtendedKey::Del,   "Del",   0x53, 0x53, 0x93, 0xA3},
    {ExtendedKey::F1,    "F1",    0x3B, 0x54, 0x5E, 0x68},
    {ExtendedKey::F2,    "F2",    0x3C, 0x55, 0x5F, 0x69},
    {ExtendedKey::F3,    "F3",    0x3D, 0x56, 0x60, 0x6A},
    {ExtendedKey::F4,    "F4",    0x3E, 0x57, 0x61, 0x6B},
    {ExtendedKey::F5,    "F5",    0x3F, 0x58, 0x62, 0x6C},
    {ExtendedKey::F6,    "F6",    0x40, 0x59, 0x63, 0x6D},
    {ExtendedKey::F7,    "F7",    0x41, 0x5A, 0x64, 0x6E},
    {ExtendedKey::F8,    "F8",    0x42, 0x5B, 0x65, 0x6F},
    {ExtendedKey::F9,    "F9",    0x43, 0x5C, 0x66, 0x70},
    {ExtendedKey::F10,   "F10",   0x44, 0x5D, 0x67, 0x71},
    {ExtendedKey::F11,   "F11",   0x85, 0x87, 0x89, 0x8B},
    {ExtendedKey::F12,   "F12",   0x86, 0x88, 0x8A, 0x8C},
}};
// clang-format on

static_assert(
    [] {
      for (size_t i = 0; i < kExtendedKeys.size(); ++i) {
        if (static_cast<size_t>(kExtendedKeys[i].key) != i) return false;
      }
      return true;
    }(),
    "kExtendedKeys must list the keys in the order of ExtendedKey");

struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// The keystroke of an extended key. With several modifiers held the BIOS
// reports Alt before Ctrl and Ctrl before Shift.
constexpr Keystroke ExtendedKeystroke(ExtendedKey key, Modifiers held) {
  const ExtendedKeyCodes& codes = kExtendedKeys[static_cast<size_t>(key)];
  return {0, held.alt ? codes.alt : held.ctrl ? codes.ctrl : held.shift ? codes.shift : codes.plain};
}

// F1..F12 by number.
constexpr ExtendedKey FunctionKey(int n) { return static_cast<ExtendedKey>(static_cast<int>(ExtendedKey::F1) + n - 1); }

// The scan code of the key that types `character` on a US keyboard (0 for
// characters beyond ASCII, which no key types directly).
uint8_t ScanCodeForCharacter(uint8_t character);

// A printable character typed as itself.
inline Keystroke CharacterKey(uint8_t character) { return {character, ScanCodeForCharacter(character)}; }

// Ctrl held with a letter key (either case): the control character 1..26
// and the letter's scan code.
Keystroke CtrlKeystroke(uint8_t letter);

// Alt held with the key that types `character`: no character, the key's
// scan code, except that the digit row, '-' and '=' have codes of their own
// (Alt+1..Alt+9, Alt+0, Alt+-, Alt+= are 0x78..0x83), and Alt+Space still
// types a space.
Keystroke AltKeystroke(uint8_t character);

// Named keys: Enter, Esc, Space, Tab, Backspace, the extended keys by their
// table names, Ctrl+A..Ctrl+Z, Ctrl+Enter, Alt+A..Alt+Z (case-insensitive).
// Ctrl+Break is no keystroke and is not listed here.
std::optional<Keystroke> NamedKey(std::string_view name);

}  // namespace pc
