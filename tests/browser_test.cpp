// The viewer's browser as a user drives it: the viewer runs headless in a
// directory of art, a key script types, and the screens it leaves behind are
// read back. Also the browser's two calls for the displays, the ways into
// directories that refuse, and the first of April.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/console.hpp"
#include "frontends/headless/headless_frontend.hpp"
#include "platform/cp437.hpp"
#include "platform/dos_files.hpp"
#include "platform/machine.hpp"
#include "platform/program.hpp"
#include "test_files.hpp"
#include "tests/run_headless.hpp"
#include "viewer/april_fool.hpp"
#include "viewer/browser.hpp"
#include "viewer/images.hpp"
#include "viewer/viewer_state.hpp"

namespace fs = std::filesystem;

namespace {
using test_files::ReadFile;

// A row's text: `text`, then blanks to the right edge.
std::string Field(std::string_view text, size_t width = 80) {
  // Pads with blanks to `width`, or cuts longer text down to it: Field("abc", 5) gives "abc  ".
  // Rows are compared whole, so a message must be padded to the full 80 columns.
  std::string s(text);
  s.resize(width, ' ');
  return s;
}

// Each key is followed by a blank, so the result can be joined directly to more script:
// Repeat("Down", 3) gives "Down Down Down ". A count of zero or less gives an empty string.
std::string Repeat(const std::string& key, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += key + " ";
  return out;
}

// A screen as the headless dumps record it, addressed 1-based like the
// program addresses it.
class Screen {
 public:
  Screen() = default;
  // Reads the two dump files for one snap: `<base>.txt` holds one line of UTF-8 text per screen
  // row, and `<base>.attr` holds two hex digits per cell. Each text line is split into one cell
  // per character, so column 5 is the fifth character and not the fifth byte.
  explicit Screen(const fs::path& base) {
    std::istringstream text(ReadFile(base.string() + ".txt"));
    for (std::string line; std::getline(text, line);) {
      std::vector<std::string> cells;
      // The lead byte gives the character's length: 0xF0 and above take four bytes, 0xE0 to 0xEF
      // three, 0xC0 to 0xDF two, and anything else one. A line of "A" followed by a three-byte
      // character gives two cells. A sequence cut short at the end of the line becomes a shorter
      // cell, because substr stops at the end.
      for (size_t i = 0; i < line.size();) {
        size_t n = 1;
        const auto lead = static_cast<unsigned char>(line[i]);
        if (lead >= 0xF0) {
          n = 4;
        } else if (lead >= 0xE0) {
          n = 3;
        } else if (lead >= 0xC0) {
          n = 2;
        }
        cells.push_back(line.substr(i, n));
        i += n;
      }
      cells_.push_back(cells);
    }
    std::istringstream attrs(ReadFile(base.string() + ".attr"));
    for (std::string line; std::getline(attrs, line);) attrs_.push_back(line);
  }
  // A snap counts only when both files hold at least 25 rows; a short or absent dump fails this
  // check.
  bool Loaded() const { return cells_.size() >= 25 && attrs_.size() >= 25; }
  // Columns and rows are 1-based, so Text(5, 12, 12) reads columns 5 to 16 of row 12. at() throws
  // std::out_of_range when the range runs past the row or the screen, and the test then fails
  // instead of reading past the data.
  std::string Text(int column, int row, int length) const {
    std::string s;
    for (int c = column; c < column + length; ++c) s += cells_.at(row - 1).at(c - 1);
    return s;
  }
  std::string Row(int row) const { return Text(1, row, 80); }
  int Attr(int column, int row) const {
    // Each cell owns two hex characters, starting at offset (column - 1) * 2. Column 5 reads
    // characters 8 and 9, and "7F" gives 0x7F.
    return std::stoi(attrs_.at(row - 1).substr(static_cast<size_t>(column - 1) * 2, 2), nullptr, 16);
  }

 private:
  std::vector<std::vector<std::string>> cells_;
  std::vector<std::string> attrs_;
};

// The image's cells as the dumps show them (code page 437 as UTF-8).
std::string ImageRow(const ScreenImage& image, int row, int columns = 80) {
  std::string out;
  for (int column = 1; column <= columns; ++column) {
    pc::AppendUtf8(out, pc::Cp437ToUnicode(image[static_cast<size_t>(((row - 1) * 80 + column - 1) * 2)]));
  }
  return out;
}

// Runs the viewer headless in `dir`, dumping screens into `dumps`.
Outcome RunViewerProcess(const fs::path& dir, const fs::path& dumps, const std::string& keys,
                         const std::vector<std::string>& env = {}) {
  fs::create_directories(dumps);
  // The caller's entries come before the three added here.
  std::vector<std::string> settings = env;  // the caller's settings win
  settings.push_back("CORVANTH_DUMP_DIR=" + dumps.string());
  settings.push_back("CORVANTH_KEYS=" + keys);
  // A fixed date keeps every run away from the first of April unless the caller passes its own
  // CORVANTH_DATE, as AprilFoolOnTheFirstOfAprilOnly does.
  settings.push_back("CORVANTH_DATE=1994-06-01");
  // The viewer's error output goes to stderr.txt in the dump directory.
  return RunHeadlessProgram("viewer", dir, settings, dumps / "stderr.txt");
}

// Written into every art file by default: clear screen, bright yellow, "Art", reset attributes,
// line end.
const std::string kArt = "\x1B[2J\x1B[1;33mArt\x1B[0m\r\n";

// Each test gets a fresh temporary directory with `art/` for the files the viewer browses and
// `dumps/` for the screens it saves. The file service is a process-wide singleton, so TearDown
// clears its injected refusals and resets it. Without that, a refusal set in one in-process test
// would still apply in the next.
class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "browser-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX inside the buffer itself, so `templ` then holds the created
    // path. A failure stops SetUp before any path is used.
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    base_ = templ;
    art_ = base_ / "art";
    dumps_ = base_ / "dumps";
    fs::create_directories(art_);
    ResetDisplayState();
  }
  void TearDown() override {
    pc::dos_files().ClearFaults();
    pc::dos_files().Reset();
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    fs::remove_all(base_, ec);
  }
  void Write(const fs::path& rel, const std::string& content = kArt) {
    // Binary mode keeps "\r\n" and 0x1A bytes as written. The temporary stream closes at the end
    // of the statement, so the file is complete before the viewer runs.
    std::ofstream(art_ / rel, std::ios::binary) << content;
  }
  // "." and ".." are entries 1 and 2; files named by their own index follow.
  void MakeEntries(int count, const char* pattern = "E%03d.ANS") {
    char name[32];
    for (int i = 3; i <= count; ++i) {
      std::snprintf(name, sizeof name, pattern, i);
      Write(name);
    }
  }
  Outcome Viewer(const std::string& keys, const std::vector<std::string>& env = {}) {
    return RunViewerProcess(art_, dumps_, keys, env);
  }
  // The check is EXPECT, not ASSERT, so an absent dump is reported by name and the test continues.
  // Later reads from the empty Screen throw, and gtest reports that as a failure.
  Screen Snap(const std::string& name) const {
    Screen s(dumps_ / name);
    EXPECT_TRUE(s.Loaded()) << name;
    return s;
  }

  fs::path base_, art_, dumps_;
};

// The list as drawn: the index of the first row's entry (names carry their
// index) and the highlighted row.
struct ListView {
  // Index of the entry on the first list row; "." is 1 and ".." is 2.
  int top;
  // 0-based offset of the highlighted row within the nine list rows, or -1 when no row is
  // highlighted.
  int cursor;
  friend bool operator==(const ListView&, const ListView&) = default;
  friend std::ostream& operator<<(std::ostream& os, const ListView& v) {
    return os << "top " << v.top << ", row " << v.cursor;
  }
};

ListView ReadList(const Screen& s) {
  // The list's first row is row 12, and its name field is columns 5 to 16.
  const std::string first = s.Text(5, 12, 12);
  // ".. " is tested before ". " because both start with a dot. Other names skip their first letter
  // before atoi, so "E003.ANS" reads 3 and "F0300.ANS" reads 300. A blank row reads 0.
  int top = first.rfind(".. ", 0) == 0 ? 2 : first.rfind(". ", 0) == 0 ? 1 : std::atoi(first.c_str() + 1);
  int cursor = -1;
  // Rows 12 to 20 are searched, and the highlight is recognised by attribute 0x7F in the name
  // column.
  for (int r = 0; r < 9; ++r) {
    if (s.Attr(5, 12 + r) == 0x7F) {
      EXPECT_EQ(cursor, -1) << "one highlighted row";
      cursor = r;
    }
  }
  return {top, cursor};
}

// ---- Moving through the list -----------------------------------------------------

TEST_F(BrowserTest, MovingAndScrollingTwentyEntries) {
  // With 20 entries and nine rows, the last possible top is 12, which shows entries 12 to 20. From
  // top 1, row 2: PgDn gives top 10; the next PgDn would give 19, so it is held at 12. PgUp from
  // 12 gives 3, then 1, and stays at 1.
  MakeEntries(20);
  // clang-format off
  const struct {
    std::string keys;
    ListView view;
  } steps[] = {
      {"", {1, 0}},
      {Repeat("Down", 8), {1, 8}},
      {"Down", {2, 8}},  // scrolls by one at the bottom
      {Repeat("Down", 20), {12, 8}},  // and stops with the last entry highlighted
      {Repeat("Up", 8), {12, 0}},
      {"Up", {11, 0}},
      {Repeat("Up", 20), {1, 0}},
      {"Down Down", {1, 2}},
      {"PgDn", {10, 2}},  // nine rows, the highlighted row stays
      {"PgDn", {12, 2}},
      {"PgUp", {3, 2}},
      {"PgUp", {1, 2}},
      {"PgUp", {1, 2}},
      // Letters that share the arrows' codes, and keys with no meaning here.
      {"H P I Q K h p", {1, 2}},
      {"Right Left Home End F1 Tab", {1, 2}},
  };
  // clang-format on
  std::string script;
  // Each step's keys are followed by a snap named after its index, so s<i> shows the state after
  // all the keys of steps 0 to i, which build on each other.
  for (size_t i = 0; i < std::size(steps); ++i) script += steps[i].keys + " snap=s" + std::to_string(i) + " ";
  const Outcome run = Viewer(script + "Esc");
  EXPECT_EQ(run.status, 0) << run.stderr_text;
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Screen s = Snap("s" + std::to_string(i));
    EXPECT_EQ(ReadList(s), steps[i].view) << "after step " << i << ": " << steps[i].keys;
  }
  // The last step pressed Right among other keys; the mask field still shows Default.
  const Screen last = Snap("s" + std::to_string(std::size(steps) - 1));
  EXPECT_EQ(last.Text(32, 22, 12), "Default     ") << "the right arrow does not open the mask entry";
  // s3 follows the twenty extra Downs, so the bottom list row, row 20, holds the last entry.
  const Screen bottom = Snap("s3");
  EXPECT_EQ(bottom.Text(5, 20, 12), "E020.ANS    ");
}

TEST_F(BrowserTest, OnlyTheNameIsHighlightedAndFieldsSitInTheirColumns) {
  MakeEntries(5);
  // After the art come two 0x1A bytes, the "CrvInfFmt01" marker, a 30-character title, a
  // 15-character author, a NUL and padding. The test expects the browser to read the title and
  // author columns from this trailer.
  Write("T.ANS", kArt +
                     "\x1A"
                     "\x1A"
                     "CrvInfFmt01" +
                     std::string("A very long title of thirty ch") + "An author name!" + '\0' + "PADPAD");
  // Nine Downs over six entries leave the highlight on the sixth entry, offset 5.
  const Outcome run = Viewer("Down Down Down Down Down Down Down Down Down snap=s Esc");
  EXPECT_EQ(run.status, 0) << run.stderr_text;
  const Screen s = Snap("s");
  // ., .., E003, E004, E005, T: the highlight stops on the last.
  EXPECT_EQ(ReadList(s), (ListView{1, 5}));
  EXPECT_EQ(s.Text(5, 17, 12), "T.ANS       ");
  EXPECT_EQ(s.Text(24, 17, 30), "A very long title of thirty ch");
  EXPECT_EQ(s.Text(61, 17, 15), "An author name!");
  // Row 12 is ".", whose title column reads <Directory>.
  EXPECT_EQ(s.Text(24, 12, 30), "<Directory>                   ");
  // The highlight's 0x7F covers only the twelve name columns. The row above keeps 0x0F, and the
  // title and author columns stay at 0x07.
  for (int c = 5; c < 17; ++c) EXPECT_EQ(s.Attr(c, 17), 0x7F) << c;
  for (int c = 5; c < 17; ++c) EXPECT_EQ(s.Attr(c, 16), 0x0F) << c;
  EXPECT_EQ(s.Attr(24, 17), 0x07);
  EXPECT_EQ(s.Attr(61, 17), 0x07);
  // Rows past the last entry show blank fields.
  for (int row = 18; row <= 20; ++row) {
    EXPECT_EQ(s.Text(5, row, 12), std::string(12, ' '));
    EXPECT_EQ(s.Text(24, row, 30), std::string(30, ' '));
    EXPECT_EQ(s.Attr(5, row), 0x0F);
  }
  // The frame around them is the image's.
  EXPECT_EQ(s.Text(1, 11, 2), ImageRow(BrowserImage, 11, 2));
}

TEST_F(BrowserTest, EnterOnEntryThreeHundredOfFourHundredOpensIt) {
  // 400 entries, F0003 to F0400. Each PgDn moves the top by 9, so 33 give 1 + 297 = 298, below the
  // last possible top of 392. Two Downs then put the highlight on offset 2, entry 300, on row 14.
  MakeEntries(400, "F%04d.ANS");
  const Outcome run = Viewer(Repeat("PgDn", 33) + "Down Down snap=list Enter snap=shown Space snap=back Esc");
  EXPECT_EQ(run.status, 0) << run.stderr_text;
  const Screen list = Snap("list");
  EXPECT_EQ(list.Text(5, 14, 12), "F0300.ANS   ");
  EXPECT_EQ(ReadList(list).cursor, 2);
  // The ANSI display ends by naming the file it showed on the last row.
  EXPECT_EQ(Snap("shown").Text(1, 25, 12), "F0300.ANS   ");
  // Back in the browser, drawn afresh, where it was.
  const Screen back = Snap("back");
  EXPECT_EQ(back.Text(5, 14, 12), "F0300.ANS   ");
  // Row 9 lies above the list; matching the image shows the whole screen was redrawn after the
  // display.
  EXPECT_EQ(back.Row(9), ImageRow(BrowserImage, 9));
}

// ---- Settings ---------------------------------------------------------------------

TEST_F(BrowserTest, MaskEntry) {
  // Three extensions and one subdirectory. Under the default mask only ART.ANS is expected, and
  // "sub" stays listed as SUB on row 14 in every step.
  Write("ART.ANS");
  Write("NOTES.TXT", "plain text");
  Write("ODD.XYZ", "odd");
  fs::create_directory(art_ / "sub");
  // clang-format off
  const struct {
    std::string keys;
    std::string status;  // columns 32-47 of row 22
    std::vector<std::string> files;
  } steps[] = {
      {"", "Default         ", {"ART.ANS"}},
      {"M \"*.TXT\" Enter", "*.TXT           ", {"NOTES.TXT"}},
      {"m Enter", "Default         ", {"ART.ANS"}},  // nothing typed: back to the default
      {"M \"*.*\" Enter", "*.*             ", {"ART.ANS", "NOTES.TXT", "ODD.XYZ"}},
      {"M \"*.txt\" Esc Enter", "Default         ", {"ART.ANS"}},  // Esc erases what was typed
      {"M \"sub/*.*\" Enter", "sub/*.*         ", {}},  // another place: no files, the directories stay
      // Twelve characters are kept; the echo of the rest stays until row 22
      // is next drawn from the image.
      {"M \"NOTES.TXTXYZW\" Enter", "NOTES.TXTXYZW   ", {}},
      {"M \"NOTES.TXT   \" Enter", "NOTES.TXT   W   ", {}},  // blanks are kept too
      {"M \"NOTES.TXT\" Enter", "NOTES.TXT   W   ", {"NOTES.TXT"}},
      {"Enter", "NOTES.TXT       ", {"NOTES.TXT"}},  // "." entered: the browser is drawn afresh
  };
  // clang-format on
  std::string script;
  // Snaps m0 to m9 follow the cumulative keys, as in MovingAndScrollingTwentyEntries.
  for (size_t i = 0; i < std::size(steps); ++i) script += steps[i].keys + " snap=m" + std::to_string(i) + " ";
  const Outcome run = Viewer(script + "Esc");
  EXPECT_EQ(run.status, 0) << run.stderr_text;
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE("step " + std::to_string(i) + ": " + steps[i].keys);
    const Screen s = Snap("m" + std::to_string(i));
    EXPECT_EQ(s.Text(32, 22, 16), steps[i].status);
    EXPECT_EQ(s.Attr(32, 22), 0x0F);
    std::vector<std::string> files;
    for (int row = 15; row <= 20; ++row) {
      std::string name = s.Text(5, row, 12);
      // For an all-blank name, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
      // name is erased and the row is skipped.
      name.erase(name.find_last_not_of(' ') + 1);
      if (!name.empty()) files.push_back(name);
    }
    EXPECT_EQ(s.Text(5, 14, 3), "SUB");
    EXPECT_EQ(files, steps[i].files);
  }
}

// V or v steps 80x25, then 80x50, then 640x200, then back to 80x25. '-' sets Slow and stays there
// when pressed again; '+' returns to Fast.
TEST_F(BrowserTest, ViewModeAndSpeed) {
  Write("ART.ANS");
  // clang-format off
  const std::pair<std::string, std::string> steps[] = {
      {"", "80x25  |Fast"}, {"V", "80x50  |Fast"}, {"V", "640x200|Fast"}, {"V", "80x25  |Fast"},
      {"v", "80x50  |Fast"}, {"-", "80x50  |Slow"}, {"-", "80x50  |Slow"}, {"+", "80x50  |Fast"},
  };
  // clang-format on
  std::string script;
  for (size_t i = 0; i < std::size(steps); ++i) script += steps[i].first + " snap=v" + std::to_string(i) + " ";
  const Outcome run = Viewer(script + "Esc");
  EXPECT_EQ(run.status, 0) << run.stderr_text;
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Screen s = Snap("v" + std::to_string(i));
    // The mode field is columns 13 to 19 of row 22, and the speed field is columns 61 to 64.
    EXPECT_EQ(s.Text(13, 22, 7) + "|" + s.Text(61, 22, 4), steps[i].second) << "step " << i;
    EXPECT_EQ(s.Attr(13, 22), 0x0F);
  }
}

// ---- Help ---------------------------------------------------------------------------

TEST_F(BrowserTest, HelpRisesAndFallsBack) {
  MakeEntries(12);
  // Esc only closes the help: the viewer goes on.
  const Outcome run = Viewer("Down snap=before ? snap=help Esc snap=after Esc");
  EXPECT_EQ(run.status, 0) << run.stderr_text;
  const Screen before = Snap("before");
  const Screen help = Snap("help");
  const Screen after = Snap("after");

  // Help covers rows 11 to 22 and leaves rows 1 to 10 and 23 to 25 as they were. Help row r takes
  // image row r - 10.
  for (int row = 1; row <= 10; ++row) EXPECT_EQ(help.Row(row), before.Row(row)) << "row " << row;
  for (int row = 11; row <= 22; ++row) {
    // Twelve rows of 80 make 960 cells, and only the first 959 are compared against the image.
    const int columns = row == 22 ? 79 : 80;
    EXPECT_EQ(help.Text(1, row, columns), ImageRow(HelpImage, row - 10, columns)) << "row " << row;
    for (int column = 1; column <= columns; ++column) {
      // The attribute byte follows each character byte: row 11, column 1 is at offset 1, and row
      // 12, column 1 is at offset 161.
      const size_t at = static_cast<size_t>(((row - 11) * 80 + column - 1) * 2 + 1);
      ASSERT_EQ(help.Attr(column, row), HelpImage[at]) << column << "," << row;
    }
  }
  EXPECT_EQ(help.Text(80, 22, 1), " ") << "the 960th cell is never typed";
  for (int row = 23; row <= 25; ++row) EXPECT_EQ(help.Row(row), before.Row(row));

  // The browser's rows come back and the next pass draws the list and the
  // status over them: the screen is as before, highlight included.
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(after.Row(row), before.Row(row)) << "row " << row;
    for (int column = 1; column <= 80; ++column) {
      // The cell in column 80 of row 22 is skipped when comparing attributes, because it may
      // differ after the help closes.
      if (row == 22 && column == 80) continue;  // the blank the last scroll brought in
      ASSERT_EQ(after.Attr(column, row), before.Attr(column, row)) << column << "," << row;
    }
  }
  // The single Down before the help leaves the highlight on offset 1.
  EXPECT_EQ(ReadList(after), (ListView{1, 1}));
}

// ---- Directories and the end ----------------------------------------------------

TEST_F(BrowserTest, IntoASubdirectoryAndBackThenEsc) {
  Write("ROOT.ANS");
  // A name with a blank in it is listed under its short form, SUBDIR~1. ALSO.RIP holds RIP
  // commands rather than ANSI.
  fs::create_directories(art_ / "Sub Dir");
  Write("Sub Dir/INSIDE.ANS");
  Write("Sub Dir/ALSO.RIP", "|c0F|C0A0A05");
  // Two Downs reach SUBDIR~1 and Enter goes in. Inside, Down reaches "..", and Space takes the
  // browser back to the parent, where the test expects the highlight at the top.
  const Outcome run = Viewer("Down Down snap=root Enter snap=inside Down Space snap=back Esc");
  EXPECT_EQ(run.status, 0) << run.stderr_text;

  const Screen root = Snap("root");
  EXPECT_EQ(root.Text(5, 14, 12), "SUBDIR~1    ");
  EXPECT_EQ(ReadList(root), (ListView{1, 2}));

  const Screen inside = Snap("inside");
  // The empty fifth name means the row after INSIDE.ANS is blank.
  const char* const kInside[] = {".", "..", "ALSO.RIP", "INSIDE.ANS", ""};
  for (int r = 0; r < 5; ++r) {
    std::string name = inside.Text(5, 12 + r, 12);
    name.erase(name.find_last_not_of(' ') + 1);
    EXPECT_EQ(name, kInside[r]);
  }
  EXPECT_EQ(ReadList(inside), (ListView{1, 0})) << "a new directory starts at the top";

  const Screen back = Snap("back");
  EXPECT_EQ(back.Text(5, 14, 12), "SUBDIR~1    ");
  EXPECT_EQ(back.Text(5, 15, 12), "ROOT.ANS    ");
  EXPECT_EQ(ReadList(back), (ListView{1, 0}));

  // Esc: the closing screen, the cursor parked below the credits.
  const Screen final_screen = Snap("final");
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(final_screen.Row(row), ImageRow(ExitImage, row)) << row;
}

// The pack the README's run command opens: signed art listed with titles,
// the text files only under a typed mask, a directory of older pieces.
TEST_F(BrowserTest, TheDemoPackOpens) {
  // Runs against the demo directory in the source tree rather than the temporary art directory. "M
  // Enter" puts back the default mask, then two Downs and Enter open ARCHIVE on row 14.
  const fs::path demo = fs::path(CORVANTH_SOURCE_DIR) / "demo";
  const Outcome run =
      RunViewerProcess(demo, dumps_, "snap=list M \"*.TXT\" Enter snap=text M Enter Down Down Enter snap=archive Esc");
  EXPECT_EQ(run.status, 0) << run.stderr_text;
  const Screen list = Snap("list");
  // Expected from row 14 on, after "." and "..": each name with its title column, or <Directory>.
  const std::pair<std::string, std::string> kListed[] = {
      {"ARCHIVE     ", "<Directory>"},
      {"CORVLOGO.ANS", "Corvanth Demo Pack '94"},
      {"CRVMEMB.ANS ", "Members & Boards (80x50)"},
      {"DUSKRAVN.RIP", "Raven at Dusk"},
      {"GREETS.TXT  ", "Greetings"},  // a text file whose trailer says ANSI
      {"NEONCAFE.ANS", "Neon Cafe"},
      {"NIGHTFAL.ANS", "Nightfall"},
  };
  for (size_t i = 0; i < std::size(kListed); ++i) {
    const int row = 14 + static_cast<int>(i);
    EXPECT_EQ(list.Text(5, row, 12), kListed[i].first);
    EXPECT_EQ(list.Text(24, row, 30), Field(kListed[i].second, 30));
  }
  const Screen text = Snap("text");
  EXPECT_EQ(text.Text(5, 15, 12), "GREETS.TXT  ");
  EXPECT_EQ(text.Text(5, 16, 12), "README.TXT  ");
  // README.TXT has no title, so its title column is blank.
  EXPECT_EQ(text.Text(24, 16, 30), std::string(30, ' '));
  const Screen archive = Snap("archive");
  EXPECT_EQ(archive.Text(5, 14, 12), "BBSMENU.RIP ");
}

// ---- In-process runs: what a subprocess cannot show ----------------------------------

struct InProcess {
  // Exit code of the program body.
  int code;
  // Every port access the machine traced during the run, in order.
  std::vector<pc::PortAccess> ports;
};

// The headless front-end, with something done to the world the first time
// the program waits for a key: after start-up, before any key.
class FirstIdleHook final : public pc::Frontend {
 public:
  FirstIdleHook(frontends::HeadlessFrontend& inner, void (*hook)()) : inner_(inner), hook_(hook) {}
  void Attach(pc::Machine& m) override { inner_.Attach(m); }
  void Pump(pc::Machine& m) override { inner_.Pump(m); }
  bool Idle(pc::Machine& m) override {
    if (hook_ != nullptr) std::exchange(hook_, nullptr)();
    return inner_.Idle(m);
  }
  bool wants_frames() const override { return inner_.wants_frames(); }
  void Detach(pc::Machine& m, int code) override { inner_.Detach(m, code); }

 private:
  frontends::HeadlessFrontend& inner_;
  void (*hook_)();
};

// The program body is a lambda with no captures, so the trace vector reaches it through this
// global.
std::vector<pc::PortAccess>* g_ports = nullptr;

InProcess RunViewerHere(const fs::path& dir, const std::string& script, const fs::path& dumps,
                        void (*on_first_wait)() = nullptr) {
  std::string error;
  auto parsed = frontends::ParseKeyScript(script, &error);
  EXPECT_TRUE(parsed) << error;
  fs::create_directories(dumps);
  frontends::HeadlessFrontend headless(std::move(*parsed), dumps.string());
  FirstIdleHook frontend(headless, on_first_wait);
  // The clock starts on 1 June 1994, away from the first of April.
  pc::VirtualClock clock(pc::CivilTime{1994, 6, 1, 3, 12, 0, 0, 0});
  // Points the file service at `dir` before the program starts scanning.
  pc::dos_files().Reset(dir);
  InProcess out;
  g_ports = &out.ports;
  out.code = pc::RunProgram(frontend, clock, [] {
    pc::machine().TracePorts(g_ports);
    RunViewer();
  });
  // Tracing stops before `out` is returned, so the machine keeps no pointer into it.
  pc::machine().TracePorts(nullptr);
  return out;
}

int DacIndexWrites(const std::vector<pc::PortAccess>& ports) {
  int n = 0;
  // Port 0x3C8 is the VGA DAC write index. A write there starts each colour the palette code sets;
  // the bool adds 1 for each match.
  for (const pc::PortAccess& p : ports) n += p.write && p.port == 0x3C8;
  return n;
}

TEST_F(BrowserTest, OnlyTheFirstDrawAndTheEndFade) {
  Write("ART.ANS");
  fs::create_directory(art_ / "sub");
  // One fade is 64 steps of 16 colours.
  const int kFade = 64 * 16;
  const InProcess quiet = RunViewerHere(art_, "Esc", dumps_);
  EXPECT_EQ(quiet.code, 0);
  // 4 * 1024 = 4096 index writes. The busy run must come to the same total, so entering
  // directories, displaying files, help and mask changes add none.
  EXPECT_EQ(DacIndexWrites(quiet.ports), 4 * kFade);
  const InProcess busy =
      RunViewerHere(art_, "Down Down Enter Enter Down Down Down Enter Space Space V ? Esc M Enter Esc", dumps_);
  EXPECT_EQ(busy.code, 0);
  EXPECT_EQ(DacIndexWrites(busy.ports), 4 * kFade) << "redraws after Enter come without fades";
}

TEST_F(BrowserTest, ADirectoryThatRefusesIsReportedAndTheBrowserStays) {
  Write("ART.ANS");
  fs::create_directory(art_ / "locked");
  fs::create_directory(art_ / "open");
  // No permission (or gone since the scan): the file service says no.
  pc::dos_files().InjectFault(pc::DosOp::ChDir, "LOCKED", pc::kDosAccessDenied);
  const InProcess run = RunViewerHere(art_, "Down Down snap=before Enter snap=refused X snap=after Esc", dumps_);
  EXPECT_EQ(run.code, 0);
  const Screen refused = Snap("refused");
  // The refusal clears the screen and writes one line in attribute 7.
  EXPECT_EQ(refused.Text(1, 1, 24), "Can't enter LOCKED...   ");
  EXPECT_EQ(refused.Attr(1, 1), 0x07);
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(refused.Row(row), std::string(80, ' '));
  const Screen before = Snap("before");
  const Screen after = Snap("after");
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(after.Row(row), before.Row(row)) << row;
  EXPECT_EQ(ReadList(after), (ListView{1, 2}));
  // The refused change leaves the file service's current directory at the art directory.
  EXPECT_EQ(pc::dos_files().current_directory(), art_);
}

TEST_F(BrowserTest, ADirectoryGoneSinceTheScanIsReportedToo) {
  fs::create_directory(art_ / "gone");
  Write("ART.ANS");
  // Static because the hook is a captureless function pointer that has to find the path.
  static fs::path gone;
  gone = art_ / "gone";
  const InProcess run = RunViewerHere(art_, "Down Down snap=before Enter snap=refused X snap=after Esc", dumps_,
                                      [] { fs::remove(gone); });
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(Snap("before").Text(5, 14, 12), "GONE        ");
  EXPECT_EQ(Snap("refused").Text(1, 1, 22), "Can't enter GONE...   ");
  EXPECT_EQ(ReadList(Snap("after")), (ListView{1, 2}));
}

TEST_F(BrowserTest, AFileWeMayNotReadIsListedAndReportedMissingWhenOpened) {
  // A well-formed trailer with 30 title characters and 15 author characters. The refusal on Open
  // makes the title column blank and makes Enter report the file as not found.
  Write("SECRET.ANS", kArt +
                          "\x1A"
                          "\x1A"
                          "CrvInfFmt01" +
                          std::string(30, 'T') + std::string(15, 'A') + std::string(7, '\0'));
  pc::dos_files().InjectFault(pc::DosOp::Open, "SECRET.ANS", pc::kDosAccessDenied);
  const InProcess run = RunViewerHere(art_, "Down Down snap=list Enter snap=missing X snap=back Esc", dumps_);
  EXPECT_EQ(run.code, 0);
  const Screen list = Snap("list");
  EXPECT_EQ(list.Text(5, 14, 12), "SECRET.ANS  ");
  EXPECT_EQ(list.Text(24, 14, 30), std::string(30, ' ')) << "its trailer could not be read";
  EXPECT_EQ(Snap("missing").Row(1), Field("Can't locate SECRET.ANS..."));
  EXPECT_EQ(ReadList(Snap("back")), (ListView{1, 2}));
}

TEST_F(BrowserTest, AnEmptyCatalogueOpensNothing) {
  Write("ART.ANS");
  // Every search fails: not even "." is listed.
  pc::dos_files().InjectFault(pc::DosOp::Find, "", pc::kDosPathNotFound);
  const InProcess run = RunViewerHere(art_, "snap=empty Enter Space Down PgDn Enter snap=still Esc", dumps_);
  EXPECT_EQ(run.code, 0);
  const Screen empty = Snap("empty");
  const Screen still = Snap("still");
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(still.Row(row), empty.Row(row)) << row;
  for (int row = 12; row <= 20; ++row) EXPECT_EQ(empty.Row(row), ImageRow(BrowserImage, row)) << row;
  EXPECT_EQ(empty.Text(32, 22, 8), "Default ");
}

// ---- The displays' calls ---------------------------------------------------------------

void RunHere(const std::string& script, void (*body)()) {
  // Runs `body` as the program with no dump directory and the 1 June 1994 clock, and expects exit
  // code 0. An unparsable script stops the helper through ASSERT before the program runs.
  std::string error;
  auto parsed = frontends::ParseKeyScript(script, &error);
  ASSERT_TRUE(parsed) << error;
  frontends::HeadlessFrontend frontend(std::move(*parsed), "");
  pc::VirtualClock clock(pc::CivilTime{1994, 6, 1, 3, 12, 0, 0, 0});
  EXPECT_EQ(pc::RunProgram(frontend, clock, body), 0);
}

std::string MachineRow(int row, int columns = 80) {
  std::string s;
  // Reads the machine's text memory as raw bytes, not code page 437 converted. The row is 1-based
  // and the column 0-based.
  for (int c = 0; c < columns; ++c) s += static_cast<char>(pc::machine().char_at(c, row - 1));
  return s;
}

TEST(BrowserCalls, ShowNameAndWaitWritesTheNameOnTheLastRowInTextModes) {
  // Statics carry each case into and out of the captureless body.
  static int keys_left = 0;
  static uint8_t view = 0;
  static uint8_t rows = 0;
  const struct {
    uint8_t view_mode;
    uint8_t screen_rows;
    bool named;
  } cases[] = {{1, 25, true}, {2, 50, true}, {2, 43, true}, {3, 25, false}};
  for (const auto& c : cases) {
    view = c.view_mode;
    rows = c.screen_rows;
    // An extended key is two codes; both go, and the key after stays.
    RunHere("Up X", [] {
      InitConsole();
      // More than 25 rows switches to the 80x50 text mode. The 43-row case then sets ScreenRows to
      // 43 on that screen.
      if (rows > 25) SetTextMode(TextMode::Colour80x50);
      CurrentAttribute = 0x1E;
      ViewMode = view;
      ScreenRows = rows;
      Catalogue.entries[0].name = {'N', 'A', 'M', 'E', '.', 'A', 'N', 'S', '\0', '\0', '\0', '\0'};
      ShowNameAndWait(1);
      keys_left = 0;
      while (KeyWaiting()) {
        ReadKeyCode();
        ++keys_left;
      }
      ReadKeyCode();
    });
    SCOPED_TRACE("view mode " + std::to_string(c.view_mode) + ", " + std::to_string(c.screen_rows) + " rows");
    EXPECT_EQ(keys_left, 0);
    // The name is written as all twelve bytes of the field, including its four NULs. The string is
    // built with a length so that the NULs are kept.
    std::string expected = c.named ? std::string("NAME.ANS\0\0\0\0", 12) : std::string(12, ' ');
    EXPECT_EQ(MachineRow(c.screen_rows, 12), expected);
    if (c.named) {
      EXPECT_EQ(pc::machine().attr_at(0, c.screen_rows - 1), 0x07);
      // Column 12 means the cursor stays right after the twelve bytes, with no line end.
      EXPECT_EQ(pc::machine().cursor().column, 12) << "no line end";
    }
  }
}

TEST(BrowserCalls, ReportMissingFileBeepsNamesAndWaits) {
  static int keys_left = 0;
  RunHere("Up X", [] {
    InitConsole();
    CurrentAttribute = 0x4F;
    PutText("old text");
    // The sixteen-character name is shown only up to its twelfth character.
    ReportMissingFile("ABCDEFGHIJKLMNOP");
    keys_left = 0;
    while (KeyWaiting()) {
      ReadKeyCode();
      ++keys_left;
    }
    ReadKeyCode();
  });
  EXPECT_EQ(keys_left, 0);
  // The screen is cleared before the message, so "old text" is gone.
  EXPECT_EQ(MachineRow(1), Field("Can't locate ABCDEFGHIJKL..."));
  EXPECT_EQ(pc::machine().attr_at(0, 0), 0x07);
  // The last cell carries attribute 7 even though 0x4F was current, so the clear used 7.
  EXPECT_EQ(pc::machine().attr_at(79, 24), 0x07) << "cleared in attribute 7";
  // The message ends with a line end, which leaves the cursor at the start of the second row.
  EXPECT_EQ(pc::machine().cursor().row, 1);
  EXPECT_EQ(pc::machine().cursor().column, 0);
}

// ---- The first of April ---------------------------------------------------------------

const std::string_view kFakeErrors[] = {"Cannot load COMMAND, system ha", "File allocation table bad",
                                        "Invalid media type", "General failure"};

// One of the four messages, then nothing but blanks (or never-written cells).
bool IsFakeError(std::string_view row) {
  for (std::string_view e : kFakeErrors) {
    if (row.substr(0, e.size()) == e &&
        row.substr(e.size()).find_first_not_of(std::string_view(" \0", 2)) == std::string_view::npos) {
      return true;
    }
  }
  return false;
}

TEST_F(BrowserTest, AprilFoolOnTheFirstOfAprilOnly) {
  Write("ART.ANS");
  // clang-format off
  const struct {
    const char* date;
    bool prank;
  } cases[] = {
      {"1995-04-01", true}, {"2024-04-01", true}, {"1995-03-31", false},
      {"1995-04-02", false}, {"1995-01-04", false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    // Dumps from the previous case are removed so that a stale snap cannot pass.
    fs::remove_all(dumps_);
    // Without the prank the first key is the browser's Esc; with it, two
    // keys answer the prank first.
    const std::string keys = c.prank ? "snap=first X snap=owned Y snap=browser Esc" : "snap=first Esc";
    const Outcome run = Viewer(keys, {std::string("CORVANTH_DATE=") + c.date});
    EXPECT_EQ(run.status, 0) << run.stderr_text;
    const Screen first = Snap("first");
    if (!c.prank) {
      EXPECT_EQ(first.Row(9), ImageRow(BrowserImage, 9));
      continue;
    }
    EXPECT_TRUE(IsFakeError(first.Row(1))) << first.Row(1);
    EXPECT_EQ(first.Row(2), Field("Abort, Retry, Fail?"));
    EXPECT_EQ(first.Row(3), std::string(80, ' '));
    const Screen owned = Snap("owned");
    EXPECT_EQ(owned.Row(1), first.Row(1));
    EXPECT_EQ(owned.Row(2), first.Row(2));
    // X keeps rows 1 and 2 and adds these two lines under them.
    EXPECT_EQ(owned.Row(3), Field("This FATAL ERROR has been brought to you today by Corvanth,"));
    EXPECT_EQ(owned.Row(4), Field("Have a killer April Fool's! ;)"));
    EXPECT_EQ(Snap("browser").Row(9), ImageRow(BrowserImage, 9));
  }
}

pc::CivilTime AprilFirst(int hour, int minute, int second, int hundredths) {
  // 1 April 1995 at the given time of day.
  return {1995, 4, 1, 6, hour, minute, second, hundredths};
}

// A plain function, so it can be passed straight to RunProgram as the body.
void PrankAlone() {
  InitConsole();
  AprilFool();
}

TEST(AprilFool, WritesWhereTheCursorIsAndBeepsOnTheAnswer) {
  std::string error;
  // Up is typed before the prank starts: two codes, both taken by the first
  // wait, which ends at once; X answers the second.
  auto parsed = frontends::ParseKeyScript("wait=0 Up X", &error);
  ASSERT_TRUE(parsed) << error;
  frontends::HeadlessFrontend frontend(std::move(*parsed), "");
  pc::VirtualClock clock(AprilFirst(10, 0, 0, 0));
  static bool waiting_after = true;
  const int code = pc::RunProgram(frontend, clock, [] {
    // DOS left the cursor on row 24, column 6, on a yellow-on-blue cell.
    pc::machine().SetCursor(5, 23);
    pc::machine().text_memory_for_write()[(23 * 80 + 5) * 2 + 1] = 0x1E;
    InitConsole();
    AprilFool();
    waiting_after = KeyWaiting();
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(waiting_after) << "every key was taken";
  const auto& tones = pc::machine().tone_events();
  // One 200 Hz tone, followed by silence 200 ms later.
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_EQ(tones[0].hz, 200);
  EXPECT_EQ(tones[1].hz, 0);
  EXPECT_EQ(tones[1].time_ns - tones[0].time_ns, 200'000'000);
  // Four lines from row 24 on: the screen scrolled three times.
  EXPECT_TRUE(IsFakeError(MachineRow(21).substr(5))) << MachineRow(21);
  EXPECT_EQ(MachineRow(22), Field("Abort, Retry, Fail?"));
  EXPECT_EQ(MachineRow(23), Field("This FATAL ERROR has been brought to you today by Corvanth,"));
  EXPECT_EQ(MachineRow(24), Field("Have a killer April Fool's! ;)"));
  EXPECT_EQ(MachineRow(25), std::string(80, ' '));
  // Both rows 24 and 25 carry the 0x1E found under the starting cursor.
  EXPECT_EQ(pc::machine().attr_at(0, 23), 0x1E);
  EXPECT_EQ(pc::machine().attr_at(79, 24), 0x1E);
  EXPECT_EQ(pc::machine().cursor().row, 24);
  EXPECT_EQ(pc::machine().cursor().column, 0);
}

TEST(AprilFool, AKeyDuringTheToneEndsTheLastWaitAtOnce) {
  std::string error;
  // X answers; Y arrives 100 ms into the tone.
  auto parsed = frontends::ParseKeyScript("X wait=100 Y", &error);
  ASSERT_TRUE(parsed) << error;
  frontends::HeadlessFrontend frontend(std::move(*parsed), "");
  pc::VirtualClock clock(AprilFirst(10, 0, 0, 0));
  EXPECT_EQ(pc::RunProgram(frontend, clock, &PrankAlone), 0) << "no third key was needed";
}

TEST(AprilFool, EveryMessageComesUpSomeTime) {
  std::set<std::string> seen;
  // Each second of 9:30 is a fresh run. The loop stops as soon as all four messages have appeared,
  // and gives up after 60 seconds.
  for (int second = 0; second < 60 && seen.size() < 4; ++second) {
    std::string error;
    auto parsed = frontends::ParseKeyScript("X Y", &error);
    frontends::HeadlessFrontend frontend(std::move(*parsed), "");
    pc::VirtualClock clock(AprilFirst(9, 30, second, 0));
    ASSERT_EQ(pc::RunProgram(frontend, clock, &PrankAlone), 0);
    const std::string row = MachineRow(1);
    ASSERT_TRUE(IsFakeError(row)) << row;
    seen.insert(row);
  }
  EXPECT_EQ(seen.size(), 4u);
}

TEST(AprilFool, OtherDaysNeitherDrawNorWait) {
  for (const pc::CivilTime day : {pc::CivilTime{1995, 3, 31, 5, 10, 0, 0, 0}, pc::CivilTime{1995, 4, 2, 0, 10, 0, 0, 0},
                                  pc::CivilTime{2000, 1, 4, 2, 10, 0, 0, 0}}) {
    std::string error;
    auto parsed = frontends::ParseKeyScript("", &error);
    frontends::HeadlessFrontend frontend(std::move(*parsed), "");
    pc::VirtualClock clock(day);
    EXPECT_EQ(pc::RunProgram(frontend, clock, &PrankAlone), 0) << "a wait would have run out of keys";
    // The cursor is still at 0, 0 and no tone was recorded, so nothing was written and nothing
    // sounded.
    EXPECT_EQ(MachineRow(1), std::string(80, ' ')) << day.month << "-" << day.day;
    EXPECT_EQ(pc::machine().cursor().row, 0);
    EXPECT_EQ(pc::machine().cursor().column, 0);
    EXPECT_TRUE(pc::machine().tone_events().empty());
  }
}

}  // namespace
