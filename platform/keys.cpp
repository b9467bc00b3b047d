/*
 * Turns script key names and typed characters into BIOS keystrokes for the keyboard buffer. A
 * compile-time table gives each ASCII character the scan code of its key on a US keyboard, and the
 * Ctrl, Alt and named-key helpers all take their scan codes from it. NamedKey tries the fixed
 * names first, then the extended-key table, then the Ctrl+ and Alt+ letter forms.
 */
#include "platform/keys.hpp"

#include <array>
#include <cctype>
#include <string>

namespace pc {
namespace {

struct Named {
  std::string_view name;
  Keystroke key;
};

// The keys named in scripts beside the extended keys, whose names are in
// their own table.
// clang-format off
constexpr std::array<Named, 5> kNamedKeys = {{
    {"Enter", {13, kScanEnter}}, {"Esc", {27, kScanEsc}},         {"Space", {' ', kScanSpace}},
    {"Tab", {9, kScanTab}},      {"Backspace", {8, kScanBackspace}},
}};
// clang-format on

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Each row string gives consecutive scan codes from `first`, and shifted and unshifted legends
// share them: '1' and '!' are 0x02, 'w' is 0x11. Characters not listed keep 0.
constexpr std::array<uint8_t, 128> MakeAsciiScanTable() {
  std::array<uint8_t, 128> t{};
  auto row = [&t](const char* keys, uint8_t first) {
    for (int i = 0; keys[i] != 0; ++i) t[static_cast<uint8_t>(keys[i])] = static_cast<uint8_t>(first + i);
  };
  // Unshifted and shifted legends of each key row of a US keyboard.
  row("1234567890-=", 0x02);
  row("!@#$%^&*()_+", 0x02);
  row("qwertyuiop[]", 0x10);
  row("QWERTYUIOP{}", 0x10);
  row("asdfghjkl;'`", 0x1E);
  row("ASDFGHJKL:\"~", 0x1E);
  row("\\zxcvbnm,./", 0x2B);
  row("|ZXCVBNM<>?", 0x2B);
  t[' '] = kScanSpace;
  return t;
}
constexpr std::array<uint8_t, 128> kAsciiScan = MakeAsciiScanTable();

}  // namespace

uint8_t ScanCodeForCharacter(uint8_t c) { return c < 0x80 ? kAsciiScan[c] : 0; }

// Masking folds both cases: 'x' (0x78) and 'X' (0x58) both give 24, with the scan code of 'x',
// 0x2D.
Keystroke CtrlKeystroke(uint8_t letter) { return {static_cast<uint8_t>(letter & 0x1F), ScanCodeForCharacter(letter)}; }

Keystroke AltKeystroke(uint8_t c) {
  // The digit row maps onto 0x78..0x80: '5' gives 0x78 + 4 = 0x7C.
  if (c >= '1' && c <= '9') return {0, static_cast<uint8_t>(0x78 + c - '1')};
  switch (c) {
    case '0': return {0, 0x81};
    case '-': return {0, 0x82};
    case '=': return {0, 0x83};
    case ' ': return {' ', kScanSpace};
    default: return {0, ScanCodeForCharacter(c)};
  }
}

std::optional<Keystroke> NamedKey(std::string_view name) {
  // Lowering once makes the prefix checks below exact; the table names are mixed case, so they
  // still compare ignoring case.
  const std::string lower = Lower(name);
  for (const Named& n : kNamedKeys) {
    if (EqualsIgnoringCase(n.name, lower)) return n.key;
  }
  for (const ExtendedKeyCodes& e : kExtendedKeys) {
    if (EqualsIgnoringCase(e.name, lower)) return ExtendedKeystroke(e.key, {});
  }
  if (lower == "ctrl+enter") return Keystroke{10, kScanEnter};
  // A size of 6 leaves exactly one character after "ctrl+": "Ctrl+X" gives {24, 0x2D}.
  if (lower.size() == 6 && lower.starts_with("ctrl+") && std::isalpha(static_cast<unsigned char>(lower[5]))) {
    return CtrlKeystroke(static_cast<uint8_t>(lower[5]));
  }
  // Only letters pass, so "Alt+1" is no name even though AltKeystroke has a code for it.
  if (lower.size() == 5 && lower.starts_with("alt+") && std::isalpha(static_cast<unsigned char>(lower[4]))) {
    return AltKeystroke(static_cast<uint8_t>(lower[4]));
  }
  return std::nullopt;
}

}  // namespace pc
