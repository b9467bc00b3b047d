// Whole runs of the generator: the menu, the application file written by the
// real program in a scratch directory, and the ways a run can end.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "appgen/forms.hpp"
#include "appgen/generator.hpp"
#include "appgen/images.hpp"
#include "appgen_support.hpp"
#include "platform/cp437.hpp"
#include "run_headless.hpp"

namespace {

using namespace appgen_test;

const std::string kThanksTitle = "-Thank You-";
const std::string kCreditLine = " Application Generator v1.0 -- coded by Zephyrin of Corvanth Innovations, 1994";

// ---- The real program, run headless ------------------------------------------

struct AppgenOutcome {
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

// The names in `dir`, hidden ones included.
std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A run of appgen: its key script, and what is done to it from outside.
struct Settings {
  std::string keys;
  // Sent once the application is being written: when a new entry has
  // appeared in the directory.
  int signal = 0;
  // Caps every file written, as `ulimit -f` does (a full disk without
  // filling one); the screens are not written then, as they would not fit.
  rlim_t file_size_limit = RLIM_INFINITY;
};

// Sends `signal` to `pid` as soon as a new entry appears in `dir`; false if
// the program ended first (its wait status in `status`).
bool SignalOnceWriting(pid_t pid, int signal, const fs::path& dir, int& status) {
  const std::vector<std::string> before = Entries(dir);
  for (int waited_ms = 0; waited_ms < 20'000; ++waited_ms) {
    if (waitpid(pid, &status, WNOHANG) == pid) return false;
    if (Entries(dir) != before) return kill(pid, signal) == 0;
    usleep(1000);
  }
  return kill(pid, signal) == 0;
}

// Runs appgen in `dir`; screens go to `dir`-dumps. The status is the exit
// status, or minus the signal that killed the program.
AppgenOutcome RunAppgen(const fs::path& dir, const Settings& run) {
  const fs::path dumps = dir.string() + "-dumps";
  fs::create_directories(dumps);
  ProgramRun program;
  program.program = "appgen";
  program.dir = dir;
  program.settings = {"CORVANTH_FRONTEND=headless", "CORVANTH_KEYS=" + run.keys};
  if (run.file_size_limit == RLIM_INFINITY) program.settings.push_back("CORVANTH_DUMP_DIR=" + dumps.string());
  program.stderr_path = dumps / "stderr.txt";
  program.file_size_limit = run.file_size_limit;
  program.default_signal = run.signal;
  const pid_t pid = StartProgram(program);
  int status = 0;
  if (run.signal == 0 || SignalOnceWriting(pid, run.signal, dir, status)) waitpid(pid, &status, 0);
  return {ExitStatusOf(status), ReadFile(program.stderr_path), Lines(ReadFile(dumps / "final.txt"))};
}

AppgenOutcome RunAppgen(const fs::path& dir, const std::string& keys) { return RunAppgen(dir, Settings{keys}); }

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

  const AppgenOutcome out = RunAppgen(dir, keys);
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
    const AppgenOutcome out = RunAppgen(dir, keys);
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
      const AppgenOutcome out = RunAppgen(dir, keys);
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

// The file is replaced whole under its own name, keeping its permissions.
// A link there is replaced itself: what it points to is never written.
TEST(AppgenRun, AnEarlierApplicationIsReplaced) {
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "a link to a file elsewhere" : "a file");
    const fs::path dir = FreshDir("replace");
    const fs::path elsewhere = dir.string() + "-elsewhere";
    fs::create_directories(elsewhere);
    if (linked) {
      WriteFile(elsewhere / "theirs", std::string(10000, 'x'));
      fs::create_symlink(elsewhere / "theirs", dir / "Corvanth.App");
    } else {
      WriteFile(dir / "Corvanth.App", std::string(10000, 'x'));
      fs::permissions(dir / "Corvanth.App", fs::perms::owner_read | fs::perms::owner_write);
    }
    const AppgenOutcome out = RunAppgen(dir, "n Enter Enter \"Zed\" Esc Esc Esc");
    ASSERT_EQ(out.status, 0) << out.stderr_text;
    EXPECT_EQ(ReadFile(dir / "Corvanth.App"),
              FormLines(FormImage1, 1, {{1, "Zed"}}) + FormLines(FormImage2, 2, {}) + FormLines(FormImage9, 9, {}));
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"Corvanth.App"}) << "replaced under its name, nothing beside it";
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "Corvanth.App")));
    if (linked) {
      EXPECT_EQ(ReadFile(elsewhere / "theirs"), std::string(10000, 'x'));
    } else {
      EXPECT_EQ(fs::status(dir / "Corvanth.App").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    }
    fs::remove_all(elsewhere);
    RemoveRun(dir);
  }
}

// Keys typed while the intro fades in end its wait and are thrown away, both
// halves of the arrows included: had they reached the menu, item 3 would be
// chosen.
TEST(AppgenRun, KeysTypedBeforeTheIntroIsUpAreSwallowed) {
  const fs::path dir = FreshDir("early");
  const AppgenOutcome out = RunAppgen(dir, "n wait=300 Down wait=300 Down wait=300 Enter snap=menu Enter Esc Esc Esc");
  ASSERT_EQ(out.status, 0) << out.stderr_text;
  const std::vector<std::string> menu = Lines(ReadFile(dir.string() + "-dumps/menu.txt"));
  ASSERT_EQ(menu.size(), 25u);
  EXPECT_EQ(Cp437(menu[9])[19], '\xFE') << "item 1 is marked";
  EXPECT_EQ(ReadFile(dir / "CORVANTH.APP").substr(25 * 82, 25 * 82), FormLines(FormImage2, 2, {}));
  RemoveRun(dir);
}

// However a run ends short of the regular close after the last form, an
// earlier application stays byte for byte as it was, none appears where
// there was none, and nothing is left beside it.
TEST(AppgenRun, ARunCutShortLeavesTheApplicationFileAsItWas) {
  const std::string in_form = "n Enter Enter \"Zed\" ";  // a field of the General form typed
  // The program waits in the form while these screens are written, a few
  // milliseconds each: time enough for a signal to find it there.
  std::string waiting;
  for (int i = 0; i < 1000; ++i) waiting += "snap=waiting ";
  const struct {
    const char* how;
    Settings run;
    int status;
    const char* last_screen;  // a text on it, when screens are written
  } cases[] = {
      {"Esc at the menu", {"n Enter Esc"}, 0, kThanksTitle.c_str()},
      {"Ctrl+Break in the role form", {in_form + "Esc \"x\" Ctrl+Break"}, 255, "- Ansi Artist-"},
      {"SIGTERM in a form", {in_form + waiting, SIGTERM}, 128 + SIGTERM, "- General -"},
      {"SIGHUP in a form", {in_form + waiting, SIGHUP}, 128 + SIGHUP, "- General -"},
      {"SIGINT in a form", {in_form + waiting, SIGINT}, 128 + SIGINT, "- General -"},
      {"a full disk in the role form", {"n Enter Enter Esc Esc Esc", 0, 4000}, pc::kDosWriteError, nullptr},
  };
  const std::string earlier = "an earlier application \xB0\xDB\r\n";
  for (const auto& c : cases) {
    for (const bool existing : {true, false}) {
      SCOPED_TRACE(std::string(c.how) + (existing ? ", an earlier application" : ", none"));
      const fs::path dir = FreshDir("cut-short");
      if (existing) WriteFile(dir / "Corvanth.App", earlier);
      const std::vector<std::string> before = Entries(dir);
      const AppgenOutcome out = RunAppgen(dir, c.run);
      EXPECT_EQ(out.status, c.status) << out.stderr_text;
      EXPECT_EQ(Entries(dir), before);
      if (existing) {
        EXPECT_EQ(ReadFile(dir / "Corvanth.App"), earlier);
      }
      if (c.last_screen != nullptr) {
        std::string screen;
        for (const std::string& line : out.final_screen) screen += line + "\n";
        EXPECT_NE(screen.find(c.last_screen), std::string::npos) << screen;
      }
      RemoveRun(dir);
    }
  }
}

TEST(AppgenRun, AFileThatCannotBeCreatedEndsTheRunWithItsError) {
  const fs::path dir = FreshDir("blocked");
  fs::create_directory(dir / "Corvanth.App");
  const AppgenOutcome out = RunAppgen(dir, "n Enter Enter");
  EXPECT_EQ(out.status, 5);
  ASSERT_EQ(out.final_screen.size(), 25u);
  std::string screen;
  for (const std::string& line : out.final_screen) screen += line + "\n";
  EXPECT_NE(screen.find("Runtime error 5"), std::string::npos) << screen;
  EXPECT_EQ(screen.find(kThanksTitle), std::string::npos) << "no closing screen";
  RemoveRun(dir);
}

// ---- In-process runs ------------------------------------------------------------

// Failures of the file services at each step of the file's life end the
// run with their report, and leave the earlier application as it was.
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
  WriteFile(dir / "Corvanth.App", std::string("an earlier application"));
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
    EXPECT_EQ(ReadFile(dir / "Corvanth.App"), "an earlier application");
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"Corvanth.App"});
  }
  fs::remove_all(dir);
}

// A front-end's request to end (the window closed, as the window front-end
// asks on its quit event) unwinds the forms like Ctrl-Break: the earlier
// application stays.
class ClosesInForm final : public ScriptedFrontend {
 public:
  using ScriptedFrontend::ScriptedFrontend;
  bool Idle(pc::Machine& m) override {
    if (ApplicationFile.is_open() && ++waits_in_form_ == 3) {
      m.RequestExit(pc::kExitBreak);
      return true;
    }
    return ScriptedFrontend::Idle(m);
  }

 private:
  int waits_in_form_ = 0;
};

TEST(AppgenRun, AnEndAskedForInAFormLeavesTheApplicationFile) {
  const fs::path dir = FreshDir("asked");
  WriteFile(dir / "Corvanth.App", std::string("an earlier application"));
  ClosesInForm frontend("n Enter Enter \"Zed\" Esc Esc Esc");
  EXPECT_EQ(RunIn(dir, frontend, RunGenerator), pc::kExitBreak);
  EXPECT_FALSE(ApplicationFile.is_open());
  EXPECT_EQ(ReadFile(dir / "Corvanth.App"), "an earlier application");
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"Corvanth.App"});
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
