// The platform's keystroke table against the PC keyboard's scan codes, and
// the terminal's sequences and the key-script names that must agree with it.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "frontends/headless/key_script.hpp"
#include "frontends/terminal/key_decoder.hpp"
#include "platform/keys.hpp"

// Failures show keystrokes as character/scan code in hex.
namespace pc {
static void PrintTo(const Keystroke& k, std::ostream* os) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X/%02X", k.character, k.scan_code);
  *os << text;
}
}  // namespace pc
namespace frontends {
static void PrintTo(const KeyEvent& e, std::ostream* os) {
  if (e.kind == KeyEvent::Kind::Break) {
    *os << "break";
  } else {
    pc::PrintTo(pc::Keystroke{e.character, e.scan}, os);
  }
}
}  // namespace frontends

namespace {

using frontends::KeyEvent;
using pc::ExtendedKey;

std::vector<KeyEvent> DecodeTerminal(const std::string& bytes) {
  frontends::KeyDecoder decoder;
  std::vector<KeyEvent> out;
  decoder.Feed(bytes, 0);
  decoder.Decode(frontends::KeyDecoder::kEscapeTimeoutNs, out);
  return out;
}

std::vector<KeyEvent> Script(const std::string& token) {
  std::vector<KeyEvent> out;
  const auto script = frontends::ParseKeyScript(token, nullptr);
  if (script) {
    for (const frontends::ScriptStep& step : *script) out.push_back(KeyEvent::Key(step.character, step.scan_code));
  }
  return out;
}

TEST(Keys, ExtendedKeysHaveThePcScanCodesForEveryModifier) {
  struct Row {
    ExtendedKey key;
    const char* script_name;
    const char* xterm;  // the sequence with modifier parameter '#'
    int plain, shift, ctrl, alt;
  };
  // clang-format off
  const Row rows[] = {
      //                   name     xterm     plain shift ctrl  alt
      {ExtendedKey::Up,    "Up",    "[1;#A",  0x48, 0x48, 0x8D, 0x98},
      {ExtendedKey::Down,  "Down",  "[1;#B",  0x50, 0x50, 0x91, 0xA0},
      {ExtendedKey::Left,  "Left",  "[1;#D",  0x4B, 0x4B, 0x73, 0x9B},
      {ExtendedKey::Right, "Right", "[1;#C",  0x4D, 0x4D, 0x74, 0x9D},
      {ExtendedKey::Home,  "Home",  "[1;#H",  0x47, 0x47, 0x77, 0x97},
      {ExtendedKey::End,   "End",   "[1;#F",  0x4F, 0x4F, 0x75, 0x9F},
      {ExtendedKey::PgUp,  "PgUp",  "[5;#~",  0x49, 0x49, 0x84, 0x99},
      {ExtendedKey::PgDn,  "PgDn",  "[6;#~",  0x51, 0x51, 0x76, 0xA1},
      {ExtendedKey::Ins,   "Ins",   "[2;#~",  0x52, 0x52, 0x92, 0xA2},
      {ExtendedKey::Del,   "Del",   "[3;#~",  0x53, 0x53, 0x93, 0xA3},
      {ExtendedKey::F1,    "F1",    "[1;#P",  0x3B, 0x54, 0x5E, 0x68},
      {ExtendedKey::F2,    "F2",    "[1;#Q",  0x3C, 0x55, 0x5F, 0x69},
      {ExtendedKey::F3,    "F3",    "[1;#R",  0x3D, 0x56, 0x60, 0x6A},
      {ExtendedKey::F4,    "F4",    "[1;#S",  0x3E, 0x57, 0x61, 0x6B},
      {ExtendedKey::F5,    "F5",    "[15;#~", 0x3F, 0x58, 0x62, 0x6C},
      {ExtendedKey::F6,    "F6",    "[17;#~", 0x40, 0x59, 0x63, 0x6D},
      {ExtendedKey::F7,    "F7",    "[18;#~", 0x41, 0x5A, 0x64, 0x6E},
      {ExtendedKey::F8,    "F8",    "[19;#~", 0x42, 0x5B, 0x65, 0x6F},
      {ExtendedKey::F9,    "F9",    "[20;#~", 0x43, 0x5C, 0x66, 0x70},
      {ExtendedKey::F10,   "F10",   "[21;#~", 0x44, 0x5D, 0x67, 0x71},
      {ExtendedKey::F11,   "F11",   "[23;#~", 0x85, 0x87, 0x89, 0x8B},
      {ExtendedKey::F12,   "F12",   "[24;#~", 0x86, 0x88, 0x8A, 0x8C},
  };
  // clang-format on
  ASSERT_EQ(std::size(rows), pc::kExtendedKeys.size());
  for (const Row& row : rows) {
    EXPECT_EQ(Script(row.script_name), std::vector{KeyEvent::Key(0, static_cast<uint8_t>(row.plain))})
        << row.script_name;
    // Every set of held modifiers, as xterm counts them: 1 Shift, 2 Alt,
    // 4 Ctrl. Alt wins over Ctrl, Ctrl over Shift.
    for (int held = 0; held < 8; ++held) {
      const bool shift = held & 1, alt = held & 2, ctrl = held & 4;
      SCOPED_TRACE(std::string(shift ? "Shift+" : "") + (ctrl ? "Ctrl+" : "") + (alt ? "Alt+" : "") + row.script_name);
      const auto want = static_cast<uint8_t>(alt ? row.alt : ctrl ? row.ctrl : shift ? row.shift : row.plain);
      EXPECT_EQ(pc::ExtendedKeystroke(row.key, {.shift = shift, .ctrl = ctrl, .alt = alt}), (pc::Keystroke{0, want}));
      std::string xterm = std::string("\x1b") + row.xterm;
      xterm.replace(xterm.find('#'), 1, std::to_string(1 + held));
      EXPECT_EQ(DecodeTerminal(xterm), std::vector{KeyEvent::Key(0, want)});
    }
  }
}

TEST(Keys, OtherKeysAgreeBetweenTerminalAndScript) {
  struct Case {
    const char* script;  // nullptr: key scripts have no name for it
    const char* terminal;
    int character, scan;
  };
  // clang-format off
  const Case cases[] = {
      {"Esc", "\x1b", 27, 0x01},        {"Backspace", "\x7f", 8, 0x0E}, {"Tab", "\t", 9, 0x0F},
      {"Enter", "\r", 13, 0x1C},        {"Ctrl+Enter", "\n", 10, 0x1C}, {"Space", " ", ' ', 0x39},
      {nullptr, "\x1b[Z", 0, 0x0F},     {nullptr, "\x1b\t", 0, 0xA5},   {nullptr, "\x1b\r", 0, 0x1C},
      {"Ctrl+A", "\x01", 1, 0x1E},      {"Ctrl+Q", "\x11", 0x11, 0x10}, {"Ctrl+Z", "\x1a", 26, 0x2C},
      {"Alt+A", "\x1b" "a", 0, 0x1E},   {"Alt+M", "\x1bM", 0, 0x32},    {"Alt+Z", "\x1bz", 0, 0x2C},
      {nullptr, "\x1b" "1", 0, 0x78},   {nullptr, "\x1b" "9", 0, 0x80}, {nullptr, "\x1b" "0", 0, 0x81},
      {nullptr, "\x1b-", 0, 0x82},      {nullptr, "\x1b=", 0, 0x83},    {nullptr, "\x1b ", ' ', 0x39},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.terminal)));
    const std::vector want{KeyEvent::Key(static_cast<uint8_t>(c.character), static_cast<uint8_t>(c.scan))};
    EXPECT_EQ(DecodeTerminal(c.terminal), want);
    if (c.script) {
      EXPECT_EQ(Script(c.script), want);
    }
  }
}

}  // namespace
