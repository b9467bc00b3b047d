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

}  // namespace

uint8_t ScanCodeForCharacter(uint8_t c) {
  // Rows of the US layout, by scan code.
  static constexpr std::string_view kRow1 = "qwertyuiop";  // 0x10..
  static constexpr std::string_view kRow2 = "asdfghjkl";   // 0x1E..
  static constexpr std::string_view kRow3 = "zxcvbnm";     // 0x2C..
  const char lower = static_cast<char>(std::tolower(c));
  if (c < 128) {
    if (auto i = kRow1.find(lower); i != std::string_view::npos && std::isalpha(c)) return static_cast<uint8_t>(0x10 + i);
    if (auto i = kRow2.find(lower); i != std::string_view::npos && std::isalpha(c)) return static_cast<uint8_t>(0x1E + i);
    if (auto i = kRow3.find(lower); i != std::string_view::npos && std::isalpha(c)) return static_cast<uint8_t>(0x2C + i);
  }
  switch (c) {
    case '1': case '!': return 0x02;
    case '2': case '@': return 0x03;
    case '3': case '#': return 0x04;
    case '4': case '$': return 0x05;
    case '5': case '%': return 0x06;
    case '6': case '^': return 0x07;
    case '7': case '&': return 0x08;
    case '8': case '*': return 0x09;
    case '9': case '(': return 0x0A;
    case '0': case ')': return 0x0B;
    case '-': case '_': return 0x0C;
    case '=': case '+': return 0x0D;
    case '[': case '{': return 0x1A;
    case ']': case '}': return 0x1B;
    case ';': case ':': return 0x27;
    case '\'': case '"': return 0x28;
    case '`': case '~': return 0x29;
    case '\\': case '|': return 0x2B;
    case ',': case '<': return 0x33;
    case '.': case '>': return 0x34;
    case '/': case '?': return 0x35;
    case ' ': return 0x39;
    default: return 0;
  }
}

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
