// The headless key script: tokens, strings, waits, snapshots and errors.
#include <gtest/gtest.h>

#include "frontends/headless/key_script.hpp"

namespace {

using frontends::ParseKeyScript;
using frontends::ScriptStep;
using Kind = ScriptStep::Kind;

struct Expected {
  Kind kind;
  int character;
  int scan;
  int64_t wait_ms;
  std::string snap;
};

TEST(KeyScript, ParsesTokens) {
  struct Case {
    const char* script;
    std::vector<Expected> steps;
  };
  // clang-format off
  const Case cases[] = {
      {"Enter Esc Space Tab Backspace", {{Kind::Key, 13, 0x1C, -1, ""}, {Kind::Key, 27, 1, -1, ""},
                                        {Kind::Key, 32, 0x39, -1, ""}, {Kind::Key, 9, 0x0F, -1, ""},
                                        {Kind::Key, 8, 0x0E, -1, ""}}},
      {"Up Down Left Right PgUp PgDn", {{Kind::Key, 0, 72, -1, ""}, {Kind::Key, 0, 80, -1, ""},
                                        {Kind::Key, 0, 75, -1, ""}, {Kind::Key, 0, 77, -1, ""},
                                        {Kind::Key, 0, 73, -1, ""}, {Kind::Key, 0, 81, -1, ""}}},
      {"Home End Ins Del F1 F10 F11 F12", {{Kind::Key, 0, 0x47, -1, ""}, {Kind::Key, 0, 0x4F, -1, ""},
                                           {Kind::Key, 0, 0x52, -1, ""}, {Kind::Key, 0, 0x53, -1, ""},
                                           {Kind::Key, 0, 0x3B, -1, ""}, {Kind::Key, 0, 0x44, -1, ""},
                                           {Kind::Key, 0, 0x85, -1, ""}, {Kind::Key, 0, 0x86, -1, ""}}},
      {"Ctrl+A Ctrl+Z Ctrl+Enter Alt+X Ctrl+Break", {{Kind::Key, 1, 0x1E, -1, ""}, {Kind::Key, 26, 0x2C, -1, ""},
                                                     {Kind::Key, 10, 0x1C, -1, ""}, {Kind::Key, 0, 0x2D, -1, ""},
                                                     {Kind::Break, 0, 0, -1, ""}}},
      {"V v - ? +", {{Kind::Key, 'V', 0x2F, -1, ""}, {Kind::Key, 'v', 0x2F, -1, ""}, {Kind::Key, '-', 0x0C, -1, ""},
                     {Kind::Key, '?', 0x35, -1, ""}, {Kind::Key, '+', 0x0D, -1, ""}}},
      {"\"*.T X\"", {{Kind::Key, '*', 9, -1, ""}, {Kind::Key, '.', 0x34, -1, ""}, {Kind::Key, 'T', 0x14, -1, ""},
                     {Kind::Key, ' ', 0x39, -1, ""}, {Kind::Key, 'X', 0x2D, -1, ""}}},
      {R"("a\"\\")", {{Kind::Key, 'a', 0x1E, -1, ""}, {Kind::Key, '"', 0x28, -1, ""}, {Kind::Key, '\\', 0x2B, -1, ""}}},
      {"\"é\" ░", {{Kind::Key, 0x82, 0, -1, ""}, {Kind::Key, 0xB0, 0, -1, ""}}},
      {"wait=250 Esc Enter", {{Kind::Key, 27, 1, 250, ""}, {Kind::Key, 13, 0x1C, -1, ""}}},
      {"wait=100 wait=50 \"ab\"", {{Kind::Key, 'a', 0x1E, 150, ""}, {Kind::Key, 'b', 0x30, -1, ""}}},
      {"snap=one wait=0 X snap=two", {{Kind::Snap, 0, 0, -1, "one"}, {Kind::Key, 'X', 0x2D, 0, ""},
                                       {Kind::Snap, 0, 0, -1, "two"}}},
      {"Esc wait=500", {{Kind::Key, 27, 1, -1, ""}, {Kind::Pause, 0, 0, 500, ""}}},
      {"  \n\t ", {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::string error;
    const auto script = ParseKeyScript(c.script, &error);
    ASSERT_TRUE(script) << error;
    ASSERT_EQ(script->size(), c.steps.size());
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const ScriptStep& got = (*script)[i];
      const Expected& want = c.steps[i];
      EXPECT_EQ(got.kind, want.kind) << i;
      EXPECT_EQ(got.character, want.character) << i;
      EXPECT_EQ(got.scan_code, want.scan) << i;
      EXPECT_EQ(got.wait_ms, want.wait_ms) << i;
      EXPECT_EQ(got.snap_name, want.snap) << i;
    }
  }
}

TEST(KeyScript, RefusesMalformedScripts) {
  for (const char* bad : {"Enterr", "\"open", "wait=", "wait=-5", "wait=1x", "snap=", "snap=../x", "snap=a/b", "Ctrl+1",
                          "Alt+", "F13", "ab", "\"x\"y", "\"\x01\"", "\xff"}) {
    std::string error;
    EXPECT_FALSE(ParseKeyScript(bad, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

}  // namespace
