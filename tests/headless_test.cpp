// Headless runs: when scripted keys arrive, virtual time, snapshots and the
// end of a run; and whole programs run as a user's script would run them.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "common/console.hpp"
#include "common/screens.hpp"
#include "frontends/headless/headless_frontend.hpp"
#include "platform/machine.hpp"
#include "platform/program.hpp"
#include "test_files.hpp"
#include "tests/run_headless.hpp"

namespace fs = std::filesystem;

namespace {
using test_files::FreshDir;
using test_files::ReadFile;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int RunScript(const std::string& script, void (*body)(), const std::string& dump_dir = "") {
  std::string error;
  auto parsed = frontends::ParseKeyScript(script, &error);
  EXPECT_TRUE(parsed) << error;
  frontends::HeadlessFrontend frontend(std::move(*parsed), dump_dir);
  pc::VirtualClock clock(pc::CivilTime{1994, 6, 1, 3, 10, 0, 0, 0});
  return pc::RunProgram(frontend, clock, body);
}

// What the programs below saw.
int g_dots = 0;
int64_t g_key_time_ms = -1;

void DottingProgram() {
  InitConsole();
  g_dots = 0;
  g_key_time_ms = -1;
  for (int i = 0; i < 1000; ++i) {
    DelayMs(10);
    PutChar('.');
    ++g_dots;
    if (KeyWaiting()) break;
  }
  while (!KeyWaiting()) {
  }
  g_key_time_ms = pc::machine().now_ns() / 1'000'000;
  while (KeyWaiting()) ReadKeyCode();
}

TEST(Headless, TimedKeysInterruptABusyProgram) {
  EXPECT_EQ(RunScript("wait=1000 Esc", DottingProgram), 0);
  EXPECT_EQ(g_dots, 100);
  EXPECT_EQ(g_key_time_ms, 1000);
}

TEST(Headless, PlainKeysWaitUntilTheProgramIsIdle) {
  EXPECT_EQ(RunScript("Esc", DottingProgram), 0);
  EXPECT_EQ(g_dots, 1000) << "a program that keeps drawing is not waiting for a person";
  EXPECT_EQ(g_key_time_ms / 10, 1000);  // 10 s, and a microsecond for each poll
}

TEST(Headless, ARunOfPollsWithoutDrawingIsNotYetWaiting) {
  // A display loop polls after every item, and some items (colour changes)
  // draw nothing: a few quiet polls in a row must not pass for a person's turn.
  static int early = 0;
  EXPECT_EQ(RunScript("X",
                      [] {
                        InitConsole();
                        early = 0;
                        for (int i = 0; i < 60; ++i) early += KeyWaiting();
                        PutText("drawn");
                        ReadKeyCode();
                      }),
            0);
  EXPECT_EQ(early, 0);
}

TEST(Headless, AnIdleProgramMovesTimeToTheNextTimedKey) {
  static int64_t arrival_ms[3];
  EXPECT_EQ(RunScript("wait=5000 A B wait=250 C",
                      [] {
                        InitConsole();
                        for (int64_t& t : arrival_ms) {
                          ReadKeyCode();
                          t = pc::machine().now_ns() / 1'000'000;
                        }
                      }),
            0);
  EXPECT_EQ(arrival_ms[0], 5000);
  EXPECT_EQ(arrival_ms[1], 5000);
  EXPECT_EQ(arrival_ms[2], 5250);
}

TEST(Headless, AnUnexpectedExceptionStillGivesTheHostBack) {
  struct Recorder : pc::Frontend {
    bool detached = false;
    void Detach(pc::Machine&, int) override { detached = true; }
  } frontend;
  pc::VirtualClock clock;
  EXPECT_THROW(pc::RunProgram(frontend, clock, [] { throw std::bad_alloc(); }), std::bad_alloc);
  EXPECT_TRUE(frontend.detached);
}

TEST(Headless, EndsWith124WhenTheScriptRunsOutAndWritesTheFinalScreen) {
  const fs::path dir = FreshDir("end");
  EXPECT_EQ(RunScript(
                "X",
                [] {
                  InitConsole();
                  for (;;) PutChar(ReadKeyCode());
                },
                dir.string()),
            pc::kExitScriptEnded);
  EXPECT_EQ(Lines(ReadFile(dir / "final.txt")).at(0).substr(0, 2), "X ");
  fs::remove_all(dir);
}

TEST(Headless, SnapshotsShowTheScreenWhenTheProgramNextWaits) {
  const fs::path dir = FreshDir("snap");
  EXPECT_EQ(RunScript(
                "snap=first A snap=second B",
                [] {
                  InitConsole();
                  PutText("one");
                  ReadKeyCode();
                  PutText("two");
                  DelayMs(100);
                  PutText("three");
                  ReadKeyCode();
                },
                dir.string()),
            0);
  EXPECT_EQ(Lines(ReadFile(dir / "first.txt")).at(0).substr(0, 4), "one ");
  EXPECT_EQ(Lines(ReadFile(dir / "second.txt")).at(0).substr(0, 12), "onetwothree ");
  EXPECT_TRUE(fs::exists(dir / "final.png"));
  fs::remove_all(dir);
}

TEST(Headless, CtrlBreakFromTheScript) {
  EXPECT_EQ(RunScript("A Ctrl+Break B",
                      [] {
                        InitConsole();
                        for (;;) PutChar(ReadKeyCode());
                      }),
            255);
  EXPECT_EQ(pc::machine().char_at(0, 0), 'A');
  EXPECT_EQ(pc::machine().char_at(1, 0), '^');
  EXPECT_EQ(pc::machine().char_at(2, 0), 'C');
}

TEST(Headless, ARunTimeErrorInGraphicsIsReportedOnTheTextScreen) {
  EXPECT_EQ(RunScript("",
                      [] {
                        InitConsole();
                        pc::machine().SetMode(pc::VideoMode::Ega640x350);
                        pc::machine().RuntimeError(100, "reading ART.RIP");
                      }),
            100);
  EXPECT_FALSE(pc::machine().graphics());
  EXPECT_EQ(pc::machine().char_at(0, 0), 'R');
}

TEST(Headless, FadesTakeVirtualTimeOnly) {
  static int64_t fade_ns = 0;
  EXPECT_EQ(RunScript("",
                      [] {
                        InitConsole();
                        const int64_t start = pc::machine().now_ns();
                        FadeOut();
                        FadeIn();
                        fade_ns = pc::machine().now_ns() - start;
                      }),
            0);
  EXPECT_GE(fade_ns, 127 * pc::kFrameNs);
  EXPECT_LE(fade_ns, 129 * pc::kFrameNs);
}

// ---- Whole programs, run as a script user runs them ------------------------

Outcome RunDemo(const fs::path& dir, const std::vector<std::string>& env, rlim_t file_size_limit = RLIM_INFINITY) {
  return RunHeadlessProgram("console_demo", dir, env, dir / "stderr.txt", file_size_limit);
}

uint32_t PngPixel(const fs::path& path, int x, int y, int* width, int* height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return 0xFFFFFFFF;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  const size_t at = (static_cast<size_t>(y) * image.width + x) * 3;
  return (pixels[at] << 16) | (pixels[at + 1] << 8) | pixels[at + 2];
}

TEST(HeadlessProgram, FadeImageReadLineAndExit) {
  const fs::path dir = FreshDir("demo");
  const Outcome out =
      RunDemo(dir, {"CORVANTH_DUMP_DIR=" + dir.string(), "CORVANTH_KEYS=snap=asking \"Ada\" Enter snap=greeting Esc"});
  EXPECT_EQ(out.status, 0) << out.stderr_text;

  const std::vector<std::string> text = Lines(ReadFile(dir / "greeting.txt"));
  ASSERT_EQ(text.size(), 25u);
  EXPECT_EQ(text[1].substr(0, 10), " ╔══") << "code page 437 as UTF-8";
  EXPECT_NE(text[13].find("Your name: Ada"), std::string::npos);
  EXPECT_NE(text[15].find("Hello, Ada! Press a key."), std::string::npos);
  EXPECT_EQ(Lines(ReadFile(dir / "asking.txt"))[15].find("Hello"), std::string::npos);

  const std::vector<std::string> attrs = Lines(ReadFile(dir / "greeting.attr"));
  ASSERT_EQ(attrs.size(), 25u);
  ASSERT_EQ(attrs[13].size(), 160u);
  EXPECT_EQ(attrs[13].substr(2 * 4, 2), "1E") << "the prompt's colour";
  EXPECT_EQ(attrs[9].substr(2 * 33, 2), "9F") << "blinking text";

  int width = 0, height = 0;
  // A cell of blue background, after the fade-in: the full palette.
  EXPECT_EQ(PngPixel(dir / "greeting.png", 9 * 40 + 4, 16 * 20 + 8, &width, &height), 0x0000AAu);
  EXPECT_EQ(width, 720);
  EXPECT_EQ(height, 400);
  EXPECT_TRUE(fs::exists(dir / "final.txt"));
  fs::remove_all(dir);
}

TEST(HeadlessProgram, RuntimeErrorReportAndExitCode) {
  const fs::path dir = FreshDir("error");
  const Outcome out = RunDemo(dir, {"CORVANTH_DUMP_DIR=" + dir.string(), "CORVANTH_KEYS=\"fail\" Enter"});
  EXPECT_EQ(out.status, 5);
  const std::vector<std::string> text = Lines(ReadFile(dir / "final.txt"));
  ASSERT_GT(text.size(), 15u);
  EXPECT_EQ(text[14].substr(0, 47), "Runtime error 5: access denied opening DEMO.DAT");
  fs::remove_all(dir);
}

TEST(HeadlessProgram, ScriptEndsAndBreaks) {
  const fs::path dir = FreshDir("ends");
  EXPECT_EQ(RunDemo(dir, {"CORVANTH_KEYS=\"Ada\""}).status, 124);
  EXPECT_EQ(RunDemo(dir, {"CORVANTH_KEYS=\"Ad\" Ctrl+Break"}).status, 255);
  fs::remove_all(dir);
}

TEST(HeadlessProgram, RefusesBadSettingsBeforeStarting) {
  const fs::path dir = FreshDir("refuse");
  for (const std::vector<std::string>& env :
       {std::vector<std::string>{"CORVANTH_KEYS=Enterr", "CORVANTH_DUMP_DIR=" + dir.string()},
        std::vector<std::string>{"CORVANTH_KEYS_FILE=" + (dir / "missing").string()},
        std::vector<std::string>{"CORVANTH_KEYS=Enter", "CORVANTH_KEYS_FILE=/dev/null"},
        std::vector<std::string>{"CORVANTH_DATE=1994-13-01"}}) {
    const Outcome out = RunDemo(dir, env);
    EXPECT_EQ(out.status, 2) << env[0];
    EXPECT_FALSE(out.stderr_text.empty()) << env[0];
    EXPECT_FALSE(fs::exists(dir / "final.txt")) << "the program never started";
  }
  fs::remove_all(dir);
}

TEST(HeadlessProgram, HostileSettingsFailLoudly) {
  // Each case runs in a fresh directory: `dumps` is the dump directory unless
  // the case names another, `stderr.txt` what the run said.
  struct Case {
    std::string what;
    std::function<std::vector<std::string>(const fs::path& dir)> prepare;  // files; settings first
    int status;
    std::vector<std::string> said;  // parts of standard error
    rlim_t file_size_limit = RLIM_INFINITY;
    std::function<void(const fs::path& dir)> check = nullptr;
  };
  auto text_file = [](const fs::path& path, const std::string& text) { std::ofstream(path) << text; };
  auto spaces = [](const fs::path& path, size_t count) { std::ofstream(path) << std::string(count, ' '); };
  auto keys_file = [](const fs::path& path) { return std::vector<std::string>{"CORVANTH_KEYS_FILE=" + path.string()}; };
  auto date = [](const char* d) {
    return [d](const fs::path&) { return std::vector<std::string>{std::string("CORVANTH_DATE=") + d}; };
  };
  // clang-format off
  const Case cases[] = {
      {"dump dir is a file",
       [&](const fs::path& dir) {
         text_file(dir / "dumps", "a file\n");
         return std::vector<std::string>{};
       },
       2, {"CORVANTH_DUMP_DIR", "is not a directory"}},
      {"dump dir takes no files",
       [](const fs::path&) { return std::vector<std::string>{"CORVANTH_DUMP_DIR=/proc"}; },
       2, {"CORVANTH_DUMP_DIR", "cannot create files in /proc"}},
      {"disk full during the run",
       [&](const fs::path& dir) {
         fs::create_directory(dir / "dumps");
         text_file(dir / "dumps" / "final.txt", "an earlier run\n");
         return std::vector<std::string>{};
       },
       74,
       {"cannot write the screen 'asking'", "cannot write the screen 'final'", "File too large",
        "exit status 74", "the program's own exit status was 0"},
       2048,  // less than any screen's text, more than what the run says
       [](const fs::path& dir) {
         std::vector<std::string> left;
         for (const auto& entry : fs::directory_iterator(dir / "dumps")) left.push_back(entry.path().filename());
         EXPECT_EQ(left, std::vector<std::string>{"final.txt"}) << "no empty, partial or temporary files";
         EXPECT_EQ(ReadFile(dir / "dumps" / "final.txt"), "an earlier run\n") << "kept as it was";
       }},
      {"keys file is a directory",
       [&](const fs::path& dir) {
         fs::create_directory(dir / "keys");
         return keys_file(dir / "keys");
       },
       2, {"keys is a directory, not a regular file"}},
      {"keys file is /dev/zero", [&](const fs::path&) { return keys_file("/dev/zero"); }, 2,
       {"/dev/zero is a device, not a regular file"}},
      {"keys file is a FIFO without a writer",
       [&](const fs::path& dir) {
         EXPECT_EQ(mkfifo((dir / "keys").c_str(), 0600), 0);
         return keys_file(dir / "keys");
       },
       2, {"keys is a FIFO, not a regular file"}},
      {"keys file over the limit",
       [&](const fs::path& dir) {
         spaces(dir / "keys", (1 << 20) + 1);
         return keys_file(dir / "keys");
       },
       2, {"larger than 1 MiB"}},
      {"keys file at the limit",
       [&](const fs::path& dir) {
         spaces(dir / "keys", 1 << 20);
         return keys_file(dir / "keys");
       },
       124, {}},  // an empty script: it runs out at the first key
      {"31 February", date("2024-02-31"), 2, {"CORVANTH_DATE", "'2024-02-31'"}},
      {"29 February of a common year", date("2023-02-29"), 2, {"CORVANTH_DATE"}},
      {"31 April", date("2024-04-31"), 2, {"CORVANTH_DATE"}},
      {"29 February of a leap year", date("2024-02-29"), 0, {}},
      {"an earlier dump is a symbolic link",
       [&](const fs::path& dir) {
         fs::create_directory(dir / "dumps");
         text_file(dir / "elsewhere.txt", "not a dump\n");
         fs::create_symlink(dir / "elsewhere.txt", dir / "dumps" / "final.txt");
         return std::vector<std::string>{};
       },
       0, {},
       RLIM_INFINITY,
       [](const fs::path& dir) {
         EXPECT_FALSE(fs::is_symlink(dir / "dumps" / "final.txt")) << "replaced";
         EXPECT_NE(ReadFile(dir / "dumps" / "final.txt").find("Hello, Ada!"), std::string::npos);
         EXPECT_EQ(ReadFile(dir / "elsewhere.txt"), "not a dump\n") << "not written through";
       }},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = FreshDir("hostile");
    std::vector<std::string> env = c.prepare(dir);
    env.push_back("CORVANTH_DUMP_DIR=" + (dir / "dumps").string());
    const bool own_keys =
        std::any_of(env.begin(), env.end(), [](const std::string& e) { return e.starts_with("CORVANTH_KEYS_FILE="); });
    if (!own_keys) env.push_back("CORVANTH_KEYS=snap=asking \"Ada\" Enter Esc");
    const auto start = std::chrono::steady_clock::now();
    const Outcome out = RunDemo(dir, env, c.file_size_limit);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(out.status, c.status) << out.stderr_text;
    for (const std::string& part : c.said) {
      EXPECT_NE(out.stderr_text.find(part), std::string::npos) << out.stderr_text;
    }
    if (c.status == 2) {
      EXPECT_EQ(std::count(out.stderr_text.begin(), out.stderr_text.end(), '\n'), 1) << out.stderr_text;
      EXPECT_FALSE(fs::exists(dir / "dumps" / "asking.txt")) << "the program never ran";
      EXPECT_FALSE(fs::exists(dir / "dumps" / "final.txt")) << "the program never ran";
    } else if (c.status != 74) {
      EXPECT_EQ(out.stderr_text, "");
      EXPECT_TRUE(fs::exists(dir / "dumps" / "final.png"));
    }
    if (c.check) c.check(dir);
    fs::remove_all(dir);
  }
}

TEST(HeadlessProgram, KeysFromAFile) {
  const fs::path dir = FreshDir("keysfile");
  std::ofstream(dir / "keys.txt") << "\"Bo\"\nEnter\n  Esc\n";
  EXPECT_EQ(RunDemo(dir, {"CORVANTH_KEYS_FILE=" + (dir / "keys.txt").string()}).status, 0);
  fs::remove_all(dir);
}

}  // namespace
