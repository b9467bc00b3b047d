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

constexpr std::array<Named, 27> kNamedKeys = {{
    {"enter", {13, 0x1C}},     {"esc", {27, 0x01}},    {"space", {32, 0x39}},
    {"tab", {9, 0x0F}},        {"backspace", {8, 0x0E}}, {"up", {0, 0x48}},
    {"down", {0, 0x50}},       {"left", {0, 0x4B}},    {"right", {0, 0x4D}},
    {"pgup", {0, 0x49}},       {"pgdn", {0, 0x51}},    {"home", {0, 0x47}},
    {"end", {0, 0x4F}},        {"ins", {0, 0x52}},     {"del", {0, 0x53}},
    {"f1", {0, 0x3B}},         {"f2", {0, 0x3C}},      {"f3", {0, 0x3D}},
    {"f4", {0, 0x3E}},         {"f5", {0, 0x3F}},      {"f6", {0, 0x40}},
    {"f7", {0, 0x41}},         {"f8", {0, 0x42}},      {"f9", {0, 0x43}},
    {"f10", {0, 0x44}},        {"f11", {0, 0x85}},     {"f12", {0, 0x86}},
}};

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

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
  t[' '] = 0x39;
  return t;
}
constexpr std::array<uint8_t, 128> kAsciiScan = MakeAsciiScanTable();

}  // namespace

uint8_t ScanCodeForCharacter(uint8_t c) { return c < 0x80 ? kAsciiScan[c] : 0; }

std::optional<Keystroke> NamedKey(std::string_view name) {
  const std::string lower = Lower(name);
  for (const Named& n : kNamedKeys) {
    if (n.name == lower) return n.key;
  }
  if (lower == "ctrl+enter") return Keystroke{10, 0x1C};
  if (lower.size() == 6 && lower.starts_with("ctrl+") && std::isalpha(static_cast<unsigned char>(lower[5]))) {
    return Keystroke{static_cast<uint8_t>(lower[5] - 'a' + 1), ScanCodeForCharacter(static_cast<uint8_t>(lower[5]))};
  }
  if (lower.size() == 5 && lower.starts_with("alt+") && std::isalpha(static_cast<unsigned char>(lower[4]))) {
    return Keystroke{0, ScanCodeForCharacter(static_cast<uint8_t>(lower[4]))};
  }
  return std::nullopt;
}

}  // namespace pc
