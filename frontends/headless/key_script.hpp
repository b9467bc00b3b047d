// The key scripts of headless runs: what a person would type, written as
// whitespace-separated tokens.
//
//   Enter Esc Space Tab Backspace Up Down Left Right PgUp PgDn Home End Ins
//   Del F1..F12 Ctrl+A..Ctrl+Z Ctrl+Enter Ctrl+Break Alt+A..Alt+Z
//   V  -  ?          one printable character, typed as itself
//   "*.TXT"          a string, typed character by character (\" and \\ inside)
//   wait=MS          the next key arrives MS milliseconds after the previous
//   snap=NAME        dump the screen when the program next waits for a key
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frontends {

struct ScriptStep {
  enum class Kind { Key, Break, Snap, Pause };
  Kind kind = Kind::Key;
  uint8_t character = 0;
  uint8_t scan_code = 0;
  // Milliseconds after the previous key; -1: as soon as the program waits.
  int64_t wait_ms = -1;
  std::string snap_name;
};

using KeyScript = std::vector<ScriptStep>;

// Parses a script; on a malformed one returns nothing and says why.
std::optional<KeyScript> ParseKeyScript(std::string_view text, std::string* error);

}  // namespace frontends
