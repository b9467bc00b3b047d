// The window front-end on a real X server (Xvfb), driven by real key events
// (xdotool): what the window shows must be the headless picture, pixel for
// pixel, and keys must reach the program as BIOS keystrokes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "run_headless.hpp"
#include "test_files.hpp"

namespace fs = std::filesystem;

namespace {
using test_files::ReadFile;

bool OnPath(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& dir,
            const fs::path& errors = {}) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(99);
    if (!errors.empty() && !freopen(errors.c_str(), "w", stderr)) _exit(96);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (!freopen("/dev/null", "r", stdin)) _exit(98);
    execvp(argv[0], argv.data());
    _exit(97);
  }
  return pid;
}

// The first line a shell command prints.
std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char line[256];
    if (fgets(line, sizeof line, p)) out = line;
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

Image LoadPng(const fs::path& path) {
  Image image;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return image;
  png.format = PNG_FORMAT_RGB;
  image.rgb.resize(PNG_IMAGE_SIZE(png));
  png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr);
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  return image;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed (tools/install-deps)";
    dir_ = fs::temp_directory_path() / ("corvanth-window-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // X servers that start or stop while another one starts can end up two
    // to a display, the program's window on one and xdotool looking at the
    // other: one server at a time, for the whole test.
    lock_ = open("/tmp/corvanth-xvfb.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0666);
    ASSERT_GE(lock_, 0);
    flock(lock_, LOCK_EX);
    const std::string number = StartXvfb();
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    display_ = "DISPLAY=:" + number;
  }

  // Starts Xvfb on a free display; returns its number.
  std::string StartXvfb() {
    int fds[2];
    if (pipe(fds) != 0) return "";
    xvfb_ = fork();
    if (xvfb_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      if (!freopen("/dev/null", "w", stderr)) _exit(98);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", (screen_ + "x24").c_str(), "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(97);
    }
    close(fds[1]);
    // The server writes the number and the newline separately, and dies of
    // SIGPIPE if the pipe is closed between the two: read up to the newline.
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    return c == '\n' ? number : "";
  }

  void TearDown() override {
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
    }
    if (lock_ >= 0) close(lock_);  // and with it the lock
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Starts `program` in a window, with `env` added, and gives its window the
  // focus; returns its process.
  pid_t StartInWindow(const std::string& program, const std::vector<std::string>& env = {},
                      const std::vector<std::string>& args = {}) {
    std::vector<std::string> command = {std::string(CORVANTH_BIN_DIR) + "/" + program};
    command.insert(command.end(), args.begin(), args.end());
    std::vector<std::string> all = {display_,
                                    "CORVANTH_FRONTEND=window",
                                    "CORVANTH_WINDOW_SCALE=1",
                                    "SDL_AUDIODRIVER=dummy",
                                    "CORVANTH_DUMP_DIR=" + dir_.string(),
                                    "CORVANTH_WINDOW_CAPTURE=" + (dir_ / "window.png").string()};
    all.insert(all.end(), env.begin(), env.end());
    const pid_t pid = Spawn(command, all, dir_, dir_ / "stderr.txt");
    // Find the window once it is mapped (only then can it take the focus),
    // focus it, and type.
    window_.clear();
    for (int i = 0; i < 300 && window_.empty(); ++i) {
      // The title may name a file after the program's name.
      window_ = Capture(display_ + " xdotool search --onlyvisible --name '^" + program + "( - .*)?$' 2>/dev/null");
      if (window_.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_FALSE(window_.empty()) << "no window appeared on " << display_ << "; the program said:\n"
                                  << ReadFile(dir_ / "stderr.txt");
    bool focused = false;
    for (int i = 0; i < 50 && !focused && !window_.empty(); ++i) {
      focused = std::system((display_ + " xdotool windowfocus --sync " + window_ + " 2>/dev/null").c_str()) == 0;
      if (!focused) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(focused) << "the window did not take the focus";
    return pid;
  }

  // Types `keys` (xdotool arguments) into the focused window.
  void Type(const std::vector<std::string>& keys) {
    std::vector<std::string> xdotool = {"xdotool", "key", "--delay", "30"};
    xdotool.insert(xdotool.end(), keys.begin(), keys.end());
    // The last key may end the program, so xdotool may find the window gone
    // when it sends that key's release: its status says nothing; the outcome
    // does.
    WaitForProgramWithin(Spawn(xdotool, {display_}, {}), 30);
  }

  // The window's place and size on the X screen, as "X,Y WxH".
  std::string Geometry() {
    return Capture(display_ + " xdotool getwindowgeometry " + window_ +
                   " 2>/dev/null | awk '/Position/ { p = $2 } /Geometry/ { print p, $2 }'");
  }

  // Waits until the window lies at `want` ("X,Y WxH", or "WxH" for any
  // place); false when it does not within 10 seconds.
  bool WaitForGeometry(const std::string& want) {
    for (int i = 0; i < 200; ++i) {
      const std::string now = Geometry();
      if (now == want || (now.size() > want.size() && now.ends_with(" " + want))) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "the window is at " << Geometry() << ", not " << want;
    return false;
  }

  // Waits until the window's title is `want`; false when it is not within
  // 10 seconds.
  bool WaitForTitle(const std::string& want) {
    std::string now;
    for (int i = 0; i < 200; ++i) {
      now = Capture(display_ + " xdotool getwindowname " + window_ + " 2>/dev/null");
      if (now == want) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "the window's title is '" << now << "', not '" << want << "'";
    return false;
  }

  // Runs `program` in a window and types `keys` (xdotool arguments) into it.
  int RunInWindow(const std::string& program, const std::vector<std::string>& keys) {
    const pid_t pid = StartInWindow(program);
    Type(keys);
    return WaitForProgramWithin(pid, 30);
  }

  int RunHeadless(const std::string& program, const std::string& script, const fs::path& out) {
    fs::create_directories(out);
    const std::string bin = std::string(CORVANTH_BIN_DIR) + "/" + program;
    return WaitForProgramWithin(
        Spawn({bin}, {"CORVANTH_FRONTEND=headless", "CORVANTH_KEYS=" + script, "CORVANTH_DUMP_DIR=" + out.string()},
              out),
        30);
  }

  fs::path dir_;
  pid_t xvfb_ = -1;
  int lock_ = -1;
  std::string display_;
  std::string screen_ = "1024x768";  // the X screen's size
  std::string window_;               // the program's window, once StartInWindow found it
};

TEST_F(WindowTest, ShowsTheHeadlessPicturePixelForPixel) {
  ASSERT_EQ(RunInWindow("console_demo", {"A", "d", "a", "Return", "Escape"}), 0);
  ASSERT_EQ(RunHeadless("console_demo", "\"Ada\" Enter Esc", dir_ / "headless"), 0);
  EXPECT_EQ(ReadFile(dir_ / "final.txt"), ReadFile(dir_ / "headless" / "final.txt"));
  const Image shown = LoadPng(dir_ / "window.png");
  const Image expected = LoadPng(dir_ / "headless" / "final.png");
  ASSERT_EQ(shown.width, 720);
  ASSERT_EQ(shown.height, 400);
  ASSERT_EQ(expected.width, 720);
  size_t differing = 0;
  for (size_t i = 0; i < shown.rgb.size(); ++i) differing += shown.rgb[i] != expected.rgb[i];
  EXPECT_EQ(differing, 0u);
}

TEST_F(WindowTest, ShowsGraphicsStretchedTo4To3) {
  // Ctrl-C ends the program with its 640x350 scene still on the screen.
  ASSERT_EQ(RunInWindow("bgi_demo", {"ctrl+c"}), 255);
  ASSERT_EQ(RunHeadless("bgi_demo", "Ctrl+Break", dir_ / "headless"), 255);
  EXPECT_EQ(ReadFile(dir_ / "final.txt"), "graphics 640x350\n");
  const Image shown = LoadPng(dir_ / "window.png");
  const Image expected = LoadPng(dir_ / "headless" / "final.png");
  ASSERT_EQ(expected.width, 640);
  ASSERT_EQ(expected.height, 350);
  // A window at scale 1 becomes 640x480 for graphics; each of its rows shows
  // the picture row that falls there.
  ASSERT_EQ(shown.width, 640);
  ASSERT_EQ(shown.height, 480);
  size_t differing = 0;
  for (int y = 0; y < 480; ++y) {
    const uint8_t* want = &expected.rgb[static_cast<size_t>(y * 350 / 480) * 640 * 3];
    const uint8_t* got = &shown.rgb[static_cast<size_t>(y) * 640 * 3];
    for (int i = 0; i < 640 * 3; ++i) differing += want[i] != got[i];
  }
  EXPECT_EQ(differing, 0u);
}

TEST_F(WindowTest, KeysArriveAsBiosKeystrokes) {
  ASSERT_EQ(RunInWindow("key_echo", {"Up", "ctrl+a", "F5", "Return", "a", "Escape", "alt+x", "ctrl+Return", "Tab",
                                     "BackSpace", "shift+F1", "Next", "Delete", "F12", "Q", "q"}),
            0);
  const std::string expected = "0 72 1 0 63 13 97 27 0 45 10 9 8 0 84 0 81 0 83 0 134 81 113 ";
  const std::string shown = ReadFile(dir_ / "final.txt");
  EXPECT_EQ(shown.substr(0, expected.size()), expected);
  // The same keys from a script give the same codes.
  ASSERT_EQ(RunHeadless("key_echo", "Up Ctrl+A F5 Enter a Esc Alt+X Ctrl+Enter Tab Backspace F1 PgDn Del F12 Q q",
                        dir_ / "headless"),
            0);
  const std::string scripted = ReadFile(dir_ / "headless" / "final.txt");
  EXPECT_EQ(scripted.substr(0, 16), expected.substr(0, 16));
}

// A screen that is not 4:3 (5:4), so that full screen leaves black bands.
class WindowFullScreenTest : public WindowTest {
 protected:
  WindowFullScreenTest() { screen_ = "1280x1024"; }
};

TEST_F(WindowFullScreenTest, AltEnterAndBackLeavesTheWindowAndPictureAsTheyWere) {
  const pid_t pid = StartInWindow("console_demo");
  ASSERT_TRUE(WaitForGeometry("720x400"));
  const std::string before = Geometry();
  Type({"alt+Return"});
  // No window manager here: the window must cover the screen all the same.
  ASSERT_TRUE(WaitForGeometry("0,0 1280x1024"));
  Type({"alt+Return"});
  ASSERT_TRUE(WaitForGeometry(before));
  Type({"A", "d", "a", "Return", "Escape"});
  ASSERT_EQ(WaitForProgramWithin(pid, 30), 0);
  ASSERT_EQ(RunHeadless("console_demo", "\"Ada\" Enter Esc", dir_ / "headless"), 0);
  const Image shown = LoadPng(dir_ / "window.png");
  const Image expected = LoadPng(dir_ / "headless" / "final.png");
  ASSERT_EQ(shown.width, 720);
  ASSERT_EQ(shown.height, 400);
  EXPECT_TRUE(shown.rgb == expected.rgb);
}

TEST_F(WindowFullScreenTest, FullScreenShowsThePictureAt4To3CentredOnBlack) {
  struct Case {
    const char* program;
    std::vector<std::string> env;  // none: full screen by Alt+Enter
    std::vector<std::string> keys;
    const char* script;
    int code;
  };
  const Case cases[] = {
      {"console_demo", {"CORVANTH_FULLSCREEN=1"}, {"A", "d", "a", "Return", "Escape"}, "\"Ada\" Enter Esc", 0},
      {"bgi_demo", {}, {"ctrl+c"}, "Ctrl+Break", 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    const pid_t pid = StartInWindow(c.program, c.env);
    if (c.env.empty()) Type({"alt+Return"});
    ASSERT_TRUE(WaitForGeometry("0,0 1280x1024"));
    Type(c.keys);
    ASSERT_EQ(WaitForProgramWithin(pid, 30), c.code);
    ASSERT_EQ(RunHeadless(c.program, c.script, dir_ / "headless"), c.code);
    const Image shown = LoadPng(dir_ / "window.png");
    const Image expected = LoadPng(dir_ / "headless" / "final.png");
    ASSERT_EQ(shown.width, 1280);
    ASSERT_EQ(shown.height, 1024);
    // 4:3 on 1280x1024 is 1280x960: 32 black rows above and below.
    constexpr int kTop = 32, kHeight = 960;
    auto at = [](const Image& image, int x, int y) {
      const uint8_t* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
      return (p[0] << 16) | (p[1] << 8) | p[2];
    };
    size_t lit_in_bands = 0;
    for (int y = 0; y < shown.height; ++y) {
      if (y >= kTop && y < kTop + kHeight) continue;
      for (int x = 0; x < shown.width; ++x) lit_in_bands += at(shown, x, y) != 0;
    }
    EXPECT_EQ(lit_in_bands, 0u);
    // Smoothing only blends neighbouring picture pixels: amid a patch of one
    // colour, the screen pixel at a picture pixel's centre is that colour.
    size_t checked = 0, differing = 0;
    for (int py = 1; py + 1 < expected.height; ++py) {
      for (int px = 1; px + 1 < expected.width; ++px) {
        const int colour = at(expected, px, py);
        bool patch = true;
        for (int dy = -1; dy <= 1 && patch; ++dy) {
          for (int dx = -1; dx <= 1 && patch; ++dx) patch = at(expected, px + dx, py + dy) == colour;
        }
        if (!patch) continue;
        ++checked;
        const int sx = (2 * px + 1) * 1280 / (2 * expected.width);
        const int sy = kTop + (2 * py + 1) * kHeight / (2 * expected.height);
        differing += at(shown, sx, sy) != colour;
      }
    }
    EXPECT_GT(checked, static_cast<size_t>(expected.width * expected.height / 4));
    EXPECT_EQ(differing, 0u);
    fs::remove_all(dir_ / "headless");
  }
}

TEST_F(WindowTest, TitleNamesTheFileShownAndTextTakesTheAspectAsked) {
  // A file drawn in an instant, so that the first Escape meets the wait at
  // the display's end even in a slow (sanitizer) build, not the drawing.
  std::ofstream(dir_ / "SMALL.ANS", std::ios::binary) << "\x1b[1;33mSmall\x1b[0m";
  const pid_t pid = StartInWindow("viewer", {"CORVANTH_ASPECT=4:3"}, {"SMALL.ANS"});
  EXPECT_TRUE(WaitForTitle("viewer - SMALL.ANS"));
  // 720x400 text at 4:3, at scale 1.
  EXPECT_TRUE(WaitForGeometry("720x540"));
  Type({"Escape"});  // the display ends; the browser shows no file
  EXPECT_TRUE(WaitForTitle("viewer"));
  Type({"Escape"});
  EXPECT_EQ(WaitForProgramWithin(pid, 30), 0);
}

TEST_F(WindowTest, ScreenshotNeverWritesThroughASymbolicLink) {
  // A link at every name the screenshot could take in the next minute, all
  // to one file that must stay as it is.
  const fs::path victim = dir_ / "victim.txt";
  {
    std::FILE* f = std::fopen(victim.c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs("untouched", f);
    std::fclose(f);
  }
  std::vector<fs::path> links;
  const std::time_t now = std::time(nullptr);
  for (std::time_t t = now - 2; t < now + 60; ++t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char name[64];
    std::strftime(name, sizeof name, "corvanth-%Y%m%d-%H%M%S.png", &tm);
    links.push_back(dir_ / name);
    fs::create_symlink(victim, links.back());
  }
  const pid_t pid = StartInWindow("console_demo");
  Type({"Print"});
  // The screenshot is the one regular file among the names.
  auto screenshots = [&] {
    std::vector<fs::path> found;
    for (const fs::directory_entry& e : fs::directory_iterator(dir_)) {
      const std::string name = e.path().filename().string();
      if (name.starts_with("corvanth-") && name.ends_with(".png") && e.is_regular_file() && !e.is_symlink()) {
        found.push_back(e.path());
      }
    }
    return found;
  };
  for (int i = 0; i < 200 && screenshots().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Type({"A", "d", "a", "Return", "Escape"});
  ASSERT_EQ(WaitForProgramWithin(pid, 30), 0);
  EXPECT_EQ(ReadFile(victim), "untouched");
  for (const fs::path& link : links) EXPECT_TRUE(fs::is_symlink(link)) << link;
  const std::vector<fs::path> found = screenshots();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(LoadPng(found[0]).width, 720);
}

}  // namespace
