// The programs' Linux command line: options and arguments are dealt with
// before anything full-screen starts, and a path given to the viewer is
// where it starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run_headless.hpp"
#include "test_files.hpp"

namespace fs = std::filesystem;

namespace {

struct Ran {
  int status = -1;
  std::string out, err;
};

// Runs a built program in `dir` with `arguments` and a bare environment (no
// display, no terminal: a program that went full-screen would refuse to
// start), plus `settings`.
Ran RunWithArguments(const std::string& program, const fs::path& dir, const std::vector<std::string>& arguments,
                     std::vector<std::string> settings = {}) {
  ProgramRun run;
  run.program = program;
  run.dir = dir;
  run.arguments = arguments;
  run.settings = std::move(settings);
  run.stdout_path = dir / "stdout.txt";
  run.stderr_path = dir / "stderr.txt";
  const int status = WaitForProgram(StartProgram(run));
  return {status, test_files::ReadFile(run.stdout_path), test_files::ReadFile(run.stderr_path)};
}

size_t LineCount(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

TEST(CommandLine, OptionsAndBadArgumentsStartNothing) {
  struct Case {
    const char* program;
    std::vector<std::string> arguments;
    int status;
    const char* in_stdout;  // for status 0
    const char* in_stderr;  // for status 2: the one line's problem
  };
  const Case cases[] = {
      {"viewer", {"--help"}, 0, "Usage: viewer [OPTION] [PATH]", nullptr},
      {"appgen", {"--help"}, 0, "Usage: appgen [OPTION]\n", nullptr},
      {"viewer", {"--version"}, 0, "viewer " CORVANTH_VERSION "\n", nullptr},
      {"appgen", {"--version"}, 0, "appgen " CORVANTH_VERSION "\n", nullptr},
      {"viewer", {"--bogus"}, 2, nullptr, "viewer: unknown option '--bogus'"},
      {"appgen", {"-x"}, 2, nullptr, "appgen: unknown option '-x'"},
      {"appgen", {"FILE"}, 2, nullptr, "appgen: takes no arguments"},
      {"viewer", {"one", "two"}, 2, nullptr, "viewer: takes one PATH at most"},
      {"viewer", {"missing"}, 2, nullptr, "viewer: cannot open 'missing': No such file or directory"},
      {"viewer", {"--", "--help"}, 2, nullptr, "viewer: cannot open '--help'"},
  };
  const fs::path dir = test_files::FreshDir("command-line");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.arguments[0]);
    const Ran run = RunWithArguments(c.program, dir, c.arguments);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status == 0) {
      EXPECT_NE(run.out.find(c.in_stdout), std::string::npos) << run.out;
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << "no screen output";
    } else {
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err.rfind(c.in_stderr, 0), 0u) << run.err;
      EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
      EXPECT_EQ(LineCount(run.err), 1u) << run.err;
    }
  }
  fs::remove_all(dir);
}

class ViewerPath : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test_files::FreshDir("viewer-path");
    fs::create_directories(dir_ / "art");
    Write("ONE.ANS", "One");
    Write("TWO.ANS", "Two");
    Write("a long name.ans", "Long");
    Write("NOTES.TXT", "Notes");  // not listed under the default mask
  }
  void TearDown() override { fs::remove_all(dir_); }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / "art" / name, std::ios::binary) << bytes;
  }
  Ran Viewer(const std::string& path, const std::string& keys) {
    return RunWithArguments(
        "viewer", dir_, {path},
        {"CORVANTH_FRONTEND=headless", "CORVANTH_KEYS=" + keys, "CORVANTH_DUMP_DIR=" + (dir_ / "shots").string()});
  }
  // Row `row` (1-based) of a snapshot's text or attribute dump.
  std::string Row(const std::string& shot, int row, const char* kind = "txt") {
    std::istringstream in(test_files::ReadFile(dir_ / "shots" / (shot + "." + kind)));
    std::string line;
    for (int r = 0; r < row && std::getline(in, line); ++r) {
    }
    return line;
  }
  fs::path dir_;
};

TEST_F(ViewerPath, ADirectoryIsWhereTheBrowserStarts) {
  const Ran run = Viewer("art", "snap=list Down Enter snap=above Esc");
  EXPECT_EQ(run.status, 0) << run.err;
  // ".", "..", then the files; ".." leads to the directory above.
  EXPECT_NE(Row("list", 14).find("ALONGN~1.ANS"), std::string::npos) << Row("list", 14);
  EXPECT_NE(Row("list", 15).find("ONE.ANS"), std::string::npos);
  EXPECT_NE(Row("above", 14).find("ART"), std::string::npos) << Row("above", 14);
}

TEST_F(ViewerPath, AFileIsShownThenTheBrowserOpensWithItHighlighted) {
  const struct {
    const char* path;
    const char* text;
    int highlighted_row;
  } cases[] = {
      {"art/TWO.ANS", "Two", 16},
      {"art/a long name.ans", "Long", 14},
      // Not listed under the default mask: shown all the same, and the
      // browser opens as it always does, on ".".
      {"art/NOTES.TXT", "Notes", 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const Ran run = Viewer(c.path, "snap=shown Esc snap=browser Esc");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Row("shown", 1).substr(0, std::string(c.text).size()), c.text);
    // List rows are screen rows 12-20; the highlighted name is white on grey.
    for (int row = 12; row <= 20; ++row) {
      EXPECT_EQ(Row("browser", row, "attr").substr(8, 2), row == c.highlighted_row ? "7F" : "0F") << "row " << row;
    }
  }
}

}  // namespace
