// artrender run as a user runs it, its pictures held against the viewer's own
// headless screens.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "frontends/png.hpp"
#include "test_files.hpp"

namespace fs = std::filesystem;

namespace {
using test_files::ReadFile;

const std::string kBin = CORVANTH_BIN_DIR;
const std::string kCorpus = std::string(CORVANTH_SOURCE_DIR) + "/../shared/corpus/";

std::string Sauce(const std::string& title, const std::string& author, const std::string& group) {
  std::string record = "SAUCE00";
  auto field = [&](const std::string& text, size_t size) { record += (text + std::string(size, ' ')).substr(0, size); };
  field(title, 35);
  field(author, 20);
  field(group, 20);
  record += "19940601";
  record.resize(128, '\0');
  return record;
}

std::string Trailer(const std::string& title, const std::string& author, char kind) {
  std::string trailer = std::string("\x1A") + "CrvInfFmt01";
  trailer += (title + std::string(30, ' ')).substr(0, 30);
  trailer += (author + std::string(15, ' ')).substr(0, 15);
  trailer += kind;
  trailer.resize(64, '\0');
  return trailer;
}

class ArtrenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("corvanth-artrender-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "shots");
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  // Runs a shell command line in the test directory; its exit status.
  int Shell(const std::string& line) {
    const std::string command = "cd '" + dir_.string() + "' && " + line + " >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int Artrender(const std::string& arguments) { return Shell("'" + kBin + "/artrender' " + arguments); }
  // The viewer's screen after the script, as its headless PNG; it runs in
  // art/, where its list is ".", "..", then the files.
  pc::Picture Viewer(const std::string& keys) {
    const int code = Shell("cd art && CORVANTH_FRONTEND=headless CORVANTH_DATE=1994-06-01 CORVANTH_DUMP_DIR=../shots "
                           "CORVANTH_KEYS='" +
                           keys + "' '" + kBin + "/viewer'");
    EXPECT_EQ(code, 124) << "the script ends while the viewer waits";
    return Png("shots/shown.png");
  }
  pc::Picture Png(const std::string& name) {
    pc::Picture picture;
    EXPECT_TRUE(frontends::ReadPng((dir_ / name).string(), picture)) << name;
    return picture;
  }
  std::string Err() { return ReadFile(dir_ / "err.txt"); }
  std::string Out() { return ReadFile(dir_ / "out.txt"); }

  fs::path dir_;
};

// The pixels of the first `rows` pixel rows that differ.
int Differences(const pc::Picture& a, const pc::Picture& b, int rows) {
  if (a.width != b.width || a.height < rows || b.height < rows) return -1;
  int count = 0;
  for (size_t i = 0; i < static_cast<size_t>(a.width) * static_cast<size_t>(rows); ++i) {
    count += a.pixels[i] != b.pixels[i];
  }
  return count;
}

TEST_F(ArtrenderTest, DrawsWhatTheViewerShows) {
  struct Case {
    const char* corpus_file;
    const char* name;       // as the viewer lists it
    const char* view_keys;  // view mode changes before the display
    const char* mode;
    int name_row_height;  // the viewer's name row, left out of the match
  };
  const Case cases[] = {
      {"ACID-100_DA-ANIME.ANS", "ART.ANS", "", "80x25", 16},
      {"ACID-100_DA-ANIME.ANS", "ART.ANS", "V ", "80x50", 8},
      {"ACID-100_DA-ANIME.ANS", "ART.ANS", "V V ", "mini", 0},
      {"ACOMA.RIP", "ART.RIP", "", "80x25", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.corpus_file) + " " + c.mode);
    if (!fs::exists(kCorpus + c.corpus_file)) GTEST_SKIP() << "no corpus";
    fs::remove_all(dir_ / "shots");
    fs::create_directories(dir_ / "shots");
    fs::remove_all(dir_ / "art");
    fs::create_directories(dir_ / "art");
    fs::copy_file(kCorpus + c.corpus_file, dir_ / "art" / c.name);
    // The corpus is read-only, and the viewer does not list read-only files.
    fs::permissions(dir_ / "art" / c.name, fs::perms::owner_write, fs::perm_options::add);
    const pc::Picture shown = Viewer(std::string(c.view_keys) + "Down Down Enter snap=shown");
    ASSERT_EQ(Artrender(std::string("--mode ") + c.mode + " -o . art/" + c.name), 0) << Err();
    const pc::Picture drawn = Png(std::string(c.name) + ".png");
    EXPECT_EQ(drawn.width, shown.width);
    EXPECT_EQ(drawn.height, shown.height);
    EXPECT_EQ(Differences(drawn, shown, shown.height - c.name_row_height), 0);
  }
}

TEST_F(ArtrenderTest, CanvasKeepsEveryLineOfALongScroller) {
  // Line i has one white block at column i mod 79 + 1, on black (a full
  // 80-column line would wrap before its CR LF and add a blank line).
  std::string art;
  for (int i = 0; i < 300; ++i) art += std::string(static_cast<size_t>(i % 79), ' ') + "\xDB\r\n";
  Write("SCROLL.ANS", art);
  for (const char* font : {"8", "9"}) {
    SCOPED_TRACE(font);
    ASSERT_EQ(Artrender(std::string("--mode canvas --font ") + font + " SCROLL.ANS"), 0) << Err();
    const pc::Picture picture = Png("SCROLL.ANS.png");
    const int cell = font[0] - '0';
    ASSERT_EQ(picture.width, 80 * cell);
    ASSERT_EQ(picture.height, 300 * 16);
    for (int i = 0; i < 300; ++i) {
      const int y = i * 16 + 8;
      const uint32_t* row = picture.pixels.data() + static_cast<size_t>(y) * picture.width;
      ASSERT_EQ(row[(i % 79) * cell + 3], 0xAAAAAAu) << "line " << i;
      ASSERT_EQ(row[((i + 1) % 79) * cell + 3], 0u) << "line " << i;
    }
  }
}

TEST_F(ArtrenderTest, SauceAndTrailerAreNeverDrawn) {
  const std::string art = "\x1b[1;31mRED\x1b[0m art";
  Write("PLAIN.ANS", art);
  // clang-format off
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"EOF.ANS", art + "\x1A" + Sauce("Title", "Author", "Group")},
      // No end-of-text byte: the record would otherwise be drawn as text.
      {"BARE.ANS", art + Sauce("Title", "Author", "Group")},
      {"COMNT.ANS", art + "\x1A" + "COMNT" + std::string(64, 'c') + [] {
         std::string s = Sauce("Title", "Author", "Group");
         s[104] = 1;
         return s;
       }()},
      {"TRAILER.ANS", art + Trailer("Title", "Author", 0)},
      {"BOTH.ANS", art + "\x1A" + Sauce("Title", "Author", "Group") + Trailer("Title", "Author", 0)},
  };
  // clang-format on
  for (const char* mode : {"80x25", "canvas"}) {
    ASSERT_EQ(Artrender(std::string("--mode ") + mode + " PLAIN.ANS"), 0) << Err();
    const pc::Picture plain = Png("PLAIN.ANS.png");
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + mode);
      Write(c.name, c.bytes);
      ASSERT_EQ(Artrender(std::string("--mode ") + mode + " " + c.name), 0) << Err();
      const pc::Picture drawn = Png(std::string(c.name) + ".png");
      EXPECT_EQ(drawn.height, plain.height);
      EXPECT_EQ(Differences(drawn, plain, plain.height), 0);
    }
  }
  ASSERT_EQ(Artrender("--info BOTH.ANS"), 0) << Err();
  const std::string info = Out();
  for (const char* expected : {"SAUCE title:   Title", "SAUCE author:  Author", "SAUCE group:   Group",
                               "trailer title:  Title", "trailer author: Author"}) {
    EXPECT_NE(info.find(expected), std::string::npos) << expected << " in\n" << info;
  }
}

TEST_F(ArtrenderTest, ATrailersEndOfTextByteEndsTheStreamAsInTheViewer) {
  // The viewer draws the end-of-text byte as one blank cell, here on a row
  // of its own; a SAUCE record is cut off with its end-of-text byte.
  const std::string art = "one\r\ntwo\r\n";
  Write("TRAILER.ANS", art + Trailer("Title", "Author", 0));
  Write("SAUCE.ANS", art + "\x1A" + Sauce("Title", "Author", "Group"));
  ASSERT_EQ(Artrender("--mode canvas TRAILER.ANS SAUCE.ANS"), 0) << Err();
  EXPECT_EQ(Png("TRAILER.ANS.png").height, 3 * 16);
  EXPECT_EQ(Png("SAUCE.ANS.png").height, 2 * 16);
}

TEST_F(ArtrenderTest, KindFromTrailerElseExtensionUnlessOverridden) {
  const std::string rip = "!|c0F|L00000A0A\r\n";
  const struct {
    const char* name;
    std::string bytes;
    const char* options;
    int width, height;
  } cases[] = {
      {"A.RIP", rip, "", 640, 350},
      {"B.ANS", rip, "", 720, 400},
      {"C.TXT", rip, "", 720, 400},  // unrecognised: the ANSI display, as in the viewer
      {"D.ANS", rip + Trailer("t", "a", 1), "", 640, 350},
      {"E.RIP", rip + Trailer("t", "a", 0), "", 720, 400},
      {"F.ANS", rip, "--kind rip", 640, 350},
      {"G.RIP", rip, "--kind ansi --font 8", 640, 400},
      {"long-name.rip", rip, "", 640, 350},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.name, c.bytes);
    ASSERT_EQ(Artrender(std::string(c.options) + " '" + c.name + "'"), 0) << Err();
    const pc::Picture drawn = Png(std::string(c.name) + ".png");
    EXPECT_EQ(drawn.width, c.width);
    EXPECT_EQ(drawn.height, c.height);
  }
}

TEST_F(ArtrenderTest, UnreadableFilesAreReportedAndTheOthersRendered) {
  Write("ONE.ANS", "one");
  Write("TWO.ANS", "two");
  Write("LOCKED.ANS", "locked");
  fs::permissions(dir_ / "LOCKED.ANS", fs::perms::none);
  fs::create_directories(dir_ / "SUB.ANS");
  const bool root = geteuid() == 0;  // root reads a file without permissions
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    for (const char* png : {"ONE.ANS.png", "TWO.ANS.png"}) fs::remove(dir_ / png);
    EXPECT_EQ(Artrender(std::string("-j ") + jobs + " ONE.ANS MISSING.ANS LOCKED.ANS SUB.ANS TWO.ANS"), 1);
    const std::string err = Err();
    EXPECT_NE(err.find("MISSING.ANS: No such file or directory"), std::string::npos) << err;
    EXPECT_NE(err.find("SUB.ANS: is a directory"), std::string::npos) << err;
    if (!root) {
      EXPECT_NE(err.find("LOCKED.ANS: Permission denied"), std::string::npos) << err;
    }
    EXPECT_TRUE(fs::exists(dir_ / "ONE.ANS.png"));
    EXPECT_TRUE(fs::exists(dir_ / "TWO.ANS.png"));
  }
  EXPECT_EQ(Artrender("-j 2 ONE.ANS TWO.ANS"), 0) << Err();
}

TEST_F(ArtrenderTest, StandardInputToStandardOutputAndIntoADirectory) {
  Write("ART.ANS", "\x1b[44mblue\r\nlines");
  fs::create_directories(dir_ / "pics");
  ASSERT_EQ(Artrender("--mode canvas -o pics ART.ANS"), 0) << Err();
  ASSERT_EQ(Shell("('" + kBin + "/artrender' --mode canvas - <ART.ANS >piped.png)"), 0) << Err();
  const pc::Picture file = Png("pics/ART.ANS.png");
  const pc::Picture piped = Png("piped.png");
  EXPECT_EQ(file.height, 32);
  EXPECT_EQ(Differences(piped, file, file.height), 0);
  ASSERT_EQ(Artrender("--scale 3 ART.ANS"), 0) << Err();
  EXPECT_EQ(Png("ART.ANS.png").width, 3 * 720);
}

TEST_F(ArtrenderTest, BadOptionsGiveTheUsageAndStatus2) {
  Write("ART.ANS", "x");
  for (const char* arguments :
       {"", "--mode foo ART.ANS", "--mode", "--font 7 ART.ANS", "--scale 0 ART.ANS", "--scale 99 ART.ANS",
        "-j 0 ART.ANS", "-jx ART.ANS", "--kind gif ART.ANS", "--bogus ART.ANS", "- - ", "-o nowhere ART.ANS"}) {
    SCOPED_TRACE(arguments);
    EXPECT_EQ(Artrender(arguments), 2);
    EXPECT_NE(Err().find("usage: artrender"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir_ / "ART.ANS.png"));
  }
}

}  // namespace
