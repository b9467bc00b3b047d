// A display that goes on for a long while without drawing anything visible
// is still busy: a headless run's untimed keys and snapshots wait for it to
// end, whatever it draws or where.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "frontends/png.hpp"
#include "run_headless.hpp"
#include "test_files.hpp"

namespace fs = std::filesystem;

namespace {

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// What the snapshot must show once the whole file has been drawn.
struct Mark {
  bool text;  // a character in the first row, else a pixel of the graphics screen
  int x, y;   // pixel (graphics)
  std::string first_row_prefix;
  uint32_t colour;
};

struct Case {
  const char* name;
  const char* file;
  std::string bytes;
  const char* script;
  Mark mark;
};

TEST(BusyDisplay, UntimedKeysAndSnapshotsWaitForTheWholePicture) {
  const std::string block = "\xDB";
  const std::string kText = "Down Down Enter snap=shot Esc Esc";
  const std::string kMini = "V V Down Down Enter snap=shot Esc Esc";
  constexpr uint32_t kGrey = 0xAAAAAA, kWhite = 0xFFFFFF;
  // clang-format off
  const Case cases[] = {
      // Lines 100, 200 and 300 of the miniature fall outside the screen: a
      // full line 100 draws nothing for 80 characters.
      {"miniature, a full line 100 and a mark at line 150", "LINE100.ANS",
       Repeat(".\r\n", 99) + Repeat(block, 80) + Repeat(".\r\n", 49) + block, kMini.c_str(),
       {false, 160, 98, "", kGrey}},
      {"miniature, 70 line feeds then home and a block", "FEEDS.ANS", std::string(70, '\n') + "\x1b[H" + block,
       kMini.c_str(), {false, 0, 92, "", kGrey}},
      {"80x25, 10,000 line feeds then home and a block", "FEEDS.ANS", std::string(10'000, '\n') + "\x1b[H" + block,
       kText.c_str(), {true, 0, 0, "\u2588", 0}},
      {"80x25, 10,000 ignored sequences then text", "IGNORED.ANS", Repeat("\x1b[l", 10'000) + "Text",
       kText.c_str(), {true, 0, 0, "Text", 0}},
      {"miniature, 10,000 ignored sequences then text", "IGNORED.ANS", Repeat("\x1b[l", 10'000) + block,
       kMini.c_str(), {false, 1, 1, "", kGrey}},
      // Commands the reader skips, then lines far outside a small viewport
      // (clipping is off, so they land off the screen), then a white bar.
      {"RIP, 500 skipped commands and 500 lines off the screen, then a bar", "QUIET.RIP",
       Repeat("|1K\r\n", 500) + "|v00000A0A\r\n" + Repeat("|LRSRSSSSS\r\n", 500) + "|v0000HR9P\r\n|S010F|B0A0A1E1E\r\n",
       "Down Down Enter snap=shot Space Esc", {false, 30, 30, "", kWhite}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = test_files::FreshDir("busy");
    const fs::path shots = dir / "shots";
    fs::create_directories(dir / "art");
    std::ofstream(dir / "art" / c.file, std::ios::binary) << c.bytes;
    const Outcome outcome = RunHeadlessProgram(
        "viewer", dir / "art", {"CORVANTH_KEYS=" + std::string(c.script), "CORVANTH_DUMP_DIR=" + shots.string()},
        dir / "stderr.txt");
    EXPECT_EQ(outcome.status, 0) << "the last Esc reached the browser: no key went into the display\n"
                                 << outcome.stderr_text;
    if (c.mark.text) {
      EXPECT_EQ(test_files::ReadFile(shots / "shot.txt").substr(0, c.mark.first_row_prefix.size()),
                c.mark.first_row_prefix);
    } else {
      pc::Picture picture;
      ASSERT_TRUE(frontends::ReadPng((shots / "shot.png").string(), picture));
      EXPECT_EQ(picture.pixels.at(static_cast<size_t>(c.mark.y) * static_cast<size_t>(picture.width) +
                                  static_cast<size_t>(c.mark.x)) &
                    0xFFFFFF,
                c.mark.colour);
    }
    fs::remove_all(dir);
  }
}

}  // namespace
