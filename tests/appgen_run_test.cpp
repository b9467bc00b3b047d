// Whole runs of the generator: the menu, the application file written by the
// real program in a scratch directory, and the ways a run can end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "appgen/forms.hpp"
#include "appgen/generator.hpp"
#include "appgen/images.hpp"
#include "appgen_support.hpp"
#include "platform/cp437.hpp"

namespace {

using namespace appgen_test;

const std::string kThanksTitle = "-Thank You-";
const std::string kCreditLine = " Application Generator v1.0 -- coded by Zephyrin of Corvanth Innovations, 1994";

// ---- The real program, run headless ------------------------------------------

struct Outcome {
  int status;
  std::string stderr_text;
  std::vector<std::string> final_screen;  // the last screen, UTF-8 lines
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Runs appgen in `dir` with the key script; screens go to `dir`-dumps.
Outcome RunAppgen(const fs::path& dir, const std::string& keys) {
  const std::string program = std::string(CORVANTH_BIN_DIR) + "/appgen";
  const fs::path dumps = dir.string() + "-dumps";
  fs::create_directories(dumps);
  const fs::path err = dumps / "stderr.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(99);
    std::vector<std::string> vars = {"CORVANTH_FRONTEND=headless", "PATH=/usr/bin:/bin",
                                     "CORVANTH_DUMP_DIR=" + dumps.string(), "CORVANTH_KEYS=" + keys};
    std::vector<char*> envp;
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    if (!freopen(err.c_str(), "w", stderr) || !freopen("/dev/null", "r", stdin)) _exit(98);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    execve(program.c_str(), argv, envp.data());
    _exit(97);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(err), Lines(ReadFile(dumps / "final.txt"))};
}

void RemoveRun(const fs::path& dir) {
  fs::remove_all(dir);
  fs::remove_all(dir.string() + "-dumps");
}

// Code page 437 bytes for UTF-8 text.
std::string Cp437(const std::string& utf8) {
  std::string out;
  for (size_t pos = 0; pos < utf8.size();) out += static_cast<char>(pc::UnicodeToCp437(pc::DecodeUtf8(utf8, pos)));
  return out;
}

// A key-script string that types `text`.
std::string Typed(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\" ";
}

// The 25 lines a form adds to the file: its image with the answers (field
// number -> UTF-8 text, cut to the field) in their fields.
std::string FormLines(const ScreenImage& image, int form, const std::map<int, std::string>& answers) {
  BuildFormRecords();
  const FormRecord& record = FormRecords[static_cast<size_t>(form)];
  std::string out;
  for (int row = 1; row <= 25; ++row) {
    std::string line;
    for (int column = 1; column <= 80; ++column) line += static_cast<char>(image[((row - 1) * 80 + column - 1) * 2]);
    for (const auto& [field, text] : answers) {
      if (record.row[field] != row) continue;
      std::string cells = Cp437(text).substr(0, record.length[field]);
      cells.resize(record.length[field], ' ');
      line.replace(record.column[field] - 1, cells.size(), cells);
    }
    out += line + "\r\n";
  }
  return out;
}

TEST(AppgenRun, AFullApplicationIsWrittenAsTheScreensShowedIt) {
  const fs::path dir = FreshDir("full");
  // The General form answered field by field to the end, an over-long
  // handle and a letter beyond ASCII among them.
  const std::vector<std::string> general = {"Zephyrin the Unbelievably Long",
                                            "Zoë Quill",
                                            "503-555-0123",
                                            "12 Elm St.",
                                            "USA/OR/Salem",
                                            "06/01/76",
                                            "Lowlight, Vex",
                                            "none",
                                            "3"};
  std::string keys = "n Enter Down Down Down Down Ctrl+Enter ";
  for (const std::string& answer : general) keys += Typed(answer) + "Enter ";
  // The Coder form: two fields, back up to the first to add to it, leave.
  keys += Typed("two years") + "Enter " + Typed("C, Pascal, asm") + "Up " + Typed(" and a half") + "Esc ";
  // Two lines of comments.
  keys += Typed("Thanks for the look!") + "Enter " + Typed("Greets to all \u2261 Zoë") + "Esc";

  const Outcome out = RunAppgen(dir, keys);
  ASSERT_EQ(out.status, 0) << out.stderr_text;

  std::map<int, std::string> general_answers;
  for (size_t i = 0; i < general.size(); ++i) general_answers[static_cast<int>(i + 1)] = general[i];
  const std::string expected = FormLines(FormImage1, 1, general_answers) +
                               FormLines(FormImage6, 6, {{1, "two years and a half"}, {2, "C, Pascal, asm"}}) +
                               FormLines(FormImage9, 9, {{1, "Thanks for the look!"}, {2, "Greets to all \u2261 Zoë"}});
  const std::string written = ReadFile(dir / "CORVANTH.APP");
  EXPECT_EQ(written.size(), 6150u);
  EXPECT_EQ(written, expected);
  EXPECT_EQ(written.find('\xFA'), std::string::npos) << "no filler dots";
  EXPECT_NE(written.find("Zephyrin the Unbelie "), std::string::npos) << "the handle, cut to its 20 cells";

  ASSERT_EQ(out.final_screen.size(), 25u);
  EXPECT_NE(out.final_screen[4].find(kThanksTitle), std::string::npos);
  EXPECT_EQ(out.final_screen[22].substr(0, kCreditLine.size()), kCreditLine);
  RemoveRun(dir);
}

// Esc inside a form ends only that form; each role brings its own form.
TEST(AppgenRun, EscInsideEachFormEndsThatFormOnly) {
  const ScreenImage* const kRoleImages[7] = {&FormImage2, &FormImage3, &FormImage4, &FormImage5,
                                             &FormImage6, &FormImage7, &FormImage8};
  for (int item = 1; item <= 7; ++item) {
    SCOPED_TRACE("menu item " + std::to_string(item));
    const fs::path dir = FreshDir("esc" + std::to_string(item));
    std::string keys = "n Enter ";
    for (int i = 1; i < item; ++i) keys += "Down ";
    keys += "Enter \"A\" Esc \"B\" Esc \"C\" Esc";
    const Outcome out = RunAppgen(dir, keys);
    ASSERT_EQ(out.status, 0) << out.stderr_text;
    EXPECT_EQ(ReadFile(dir / "CORVANTH.APP"), FormLines(FormImage1, 1, {{1, "A"}}) +
                                                  FormLines(*kRoleImages[item - 1], item + 1, {{1, "B"}}) +
                                                  FormLines(FormImage9, 9, {{1, "C"}}));
    RemoveRun(dir);
  }
}

TEST(AppgenRun, LeavingAtTheMenuWritesNoFile) {
  const char* const kWays[] = {
      "n Enter Esc",                                           // Esc on item 1
      "n Enter Down Down Esc",                                 // Esc on item 3
      "n Enter Down Down Down Down Down Down Down Enter",      // Exit on item 8
      "n Enter Down Down Down Down Down Down Down Ctrl+Enter"  // the same with Ctrl+Enter
  };
  for (const char* keys : kWays) {
    SCOPED_TRACE(keys);
    for (bool existing : {false, true}) {
      const fs::path dir = FreshDir("leave");
      const fs::path app = dir / "Corvanth.App";
      if (existing) {
        WriteFile(app, std::string("an earlier application"));
        fs::last_write_time(app, fs::file_time_type::clock::now() - std::chrono::hours(24));
      }
      const auto stamp = existing ? fs::last_write_time(app) : fs::file_time_type{};
      const Outcome out = RunAppgen(dir, keys);
      ASSERT_EQ(out.status, 0) << out.stderr_text;
      if (existing) {
        EXPECT_EQ(ReadFile(app), "an earlier application");
        EXPECT_EQ(fs::last_write_time(app), stamp) << "not even opened";
      }
      EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), existing ? 1 : 0);
      ASSERT_EQ(out.final_screen.size(), 25u);
      EXPECT_NE(out.final_screen[4].find(kThanksTitle), std::string::npos);
      EXPECT_EQ(out.final_screen[22].substr(0, kCreditLine.size()), kCreditLine);
      RemoveRun(dir);
    }
  }
}

TEST(AppgenRun, AnEarlierApplicationIsReplaced) {
  const fs::path dir = FreshDir("replace");
  WriteFile(dir / "Corvanth.App", std::string(10000, 'x'));
  const Outcome out = RunAppgen(dir, "n Enter Enter \"Zed\" Esc Esc Esc");
  ASSERT_EQ(out.status, 0) << out.stderr_text;
  EXPECT_EQ(ReadFile(dir / "Corvanth.App"),
            FormLines(FormImage1, 1, {{1, "Zed"}}) + FormLines(FormImage2, 2, {}) + FormLines(FormImage9, 9, {}));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "the same file, rewritten";
  RemoveRun(dir);
}

// Keys typed while the intro fades in end its wait and are thrown away, both
// halves of the arrows included: had they reached the menu, item 3 would be
// chosen.
TEST(AppgenRun, KeysTypedBeforeTheIntroIsUpAreSwallowed) {
  const fs::path dir = FreshDir("early");
  const Outcome out = RunAppgen(dir, "n wait=300 Down wait=300 Down wait=300 Enter snap=menu Enter Esc Esc Esc");
  ASSERT_EQ(out.status, 0) << out.stderr_text;
  const std::vector<std::string> menu = Lines(ReadFile(dir.string() + "-dumps/menu.txt"));
  ASSERT_EQ(menu.size(), 25u);
  EXPECT_EQ(Cp437(menu[9])[19], '\xFE') << "item 1 is marked";
  EXPECT_EQ(ReadFile(dir / "CORVANTH.APP").substr(25 * 82, 25 * 82), FormLines(FormImage2, 2, {}));
  RemoveRun(dir);
}

// The applicant breaks off in the second form: the first is on disk.
TEST(AppgenRun, CtrlBreakKeepsTheFormsAlreadyWritten) {
  const fs::path dir = FreshDir("break");
  const Outcome out = RunAppgen(dir, "n Enter Enter \"Zed\" Esc \"x\" Ctrl+Break");
  EXPECT_EQ(out.status, 255);
  EXPECT_EQ(ReadFile(dir / "CORVANTH.APP"), FormLines(FormImage1, 1, {{1, "Zed"}}));
  RemoveRun(dir);
}

TEST(AppgenRun, AFileThatCannotBeCreatedEndsTheRunWithItsError) {
  const fs::path dir = FreshDir("blocked");
  fs::create_directory(dir / "Corvanth.App");
  const Outcome out = RunAppgen(dir, "n Enter Enter");
  EXPECT_EQ(out.status, 5);
  ASSERT_EQ(out.final_screen.size(), 25u);
  std::string screen;
  for (const std::string& line : out.final_screen) screen += line + "\n";
  EXPECT_NE(screen.find("Runtime error 5"), std::string::npos) << screen;
  EXPECT_EQ(screen.find(kThanksTitle), std::string::npos) << "no closing screen";
  RemoveRun(dir);
}

// ---- In-process runs ------------------------------------------------------------

// Failures of the file services at each step of the file's life.
TEST(AppgenRun, FileFailuresEndTheRunWithTheirErrorNumber) {
  struct Case {
    const char* what;
    pc::DosOp op;
    int error;
  };
  const Case cases[] = {
      {"creating", pc::DosOp::Create, pc::kDosTooManyOpenFiles},
      {"writing", pc::DosOp::Write, pc::kDosWriteError},
      {"closing", pc::DosOp::Close, pc::kDosWriteError},
  };
  const fs::path dir = FreshDir("faults");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pc::dos_files().InjectFault(c.op, "CORVANTH.APP", c.error);
    ScriptedFrontend frontend("n Enter Enter Esc Esc Esc");
    EXPECT_EQ(RunIn(dir, frontend, RunGenerator), c.error);
    pc::dos_files().ClearFaults();
    // The report goes where the cursor stood, so it may wrap.
    std::string screen;
    for (int row = 1; row <= 25; ++row) screen += Row(pc::machine(), row);
    EXPECT_NE(screen.find("Runtime error " + std::to_string(c.error) + ": " + c.what + " CORVANTH.APP"),
              std::string::npos)
        << screen;
    EXPECT_EQ(screen.find(kThanksTitle), std::string::npos) << "no closing screen";
    EXPECT_FALSE(ApplicationFile.is_open());
  }
  fs::remove_all(dir);
}

TEST(AppgenRun, TheMenuMarksTheHighlightedItem) {
  const fs::path dir = FreshDir("markers");
  ScriptedFrontend frontend("n Enter Down Down Up Esc");
  ASSERT_EQ(RunIn(dir, frontend, RunGenerator), 0);
  // The waits at the menu: items 1, 2, 3 and 2 highlighted in turn.
  ASSERT_GE(frontend.moments.size(), 6u);
  const int expected[] = {1, 2, 3, 2};
  for (size_t i = 0; i < 4; ++i) {
    const auto& moment = frontend.moments[i + 2];
    for (int item = 1; item <= 8; ++item) {
      const size_t cell = static_cast<size_t>((9 + item - 1) * 80 + 19);
      EXPECT_EQ(moment.text[cell], item == expected[i] ? 254 : '-') << "wait " << i << " item " << item;
      EXPECT_EQ(moment.attributes[cell], 0x09);
    }
    EXPECT_EQ(moment.cursor_column, 19);
    EXPECT_EQ(moment.cursor_row, 9 + expected[i] - 1);
  }
  fs::remove_all(dir);
}

// The menu beeps at either end of the list, unless the PC speaker plays
// the music; other keys only redraw it.
TEST(AppgenRun, MenuBeepsAtTheEndsOfTheList) {
  struct Case {
    std::string keys;
    int beeps;
  };
  const Case cases[] = {
      {"n Enter Up Esc", 1},
      {"n Enter Down Down Down Down Down Down Down Down Down Esc", 2},
      {"n Enter Down Up Esc", 0},
      {"n Enter a 5 Space Tab F1 Home Left Right PgDn Esc", 0},
      {"p Enter Up Down Down Down Down Down Down Down Down Esc", 0},
  };
  const fs::path dir = FreshDir("beeps");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ScriptedFrontend frontend(c.keys);
    ASSERT_EQ(RunIn(dir, frontend, RunGenerator), 0) << "the script ends with the run";
    const auto& tones = pc::machine().tone_events();
    ASSERT_EQ(tones.size(), static_cast<size_t>(2 * c.beeps));
    for (size_t i = 0; i < tones.size(); i += 2) {
      EXPECT_EQ(tones[i].hz, 32);
      EXPECT_EQ(tones[i + 1].hz, 0);
      EXPECT_EQ(tones[i + 1].time_ns - tones[i].time_ns, 50'000'000);
    }
    EXPECT_FALSE(fs::exists(dir / "CORVANTH.APP"));
  }
  fs::remove_all(dir);
}

}  // namespace
