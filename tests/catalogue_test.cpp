// The viewer's catalogue: which directory entries are listed, in what order,
// with what kind, title and author; the info trailer; the 512-entry limit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/console.hpp"
#include "platform/dos_files.hpp"
#include "platform/machine.hpp"
#include "viewer/catalogue.hpp"
#include "viewer/viewer_state.hpp"

namespace fs = std::filesystem;

namespace {

// A 64-byte trailer; `magic` replaces the 12 bytes that make it valid.
std::string Trailer(std::string_view title, std::string_view author, uint8_t kind,
                    std::string_view magic = InfoTrailerMagic) {
  // The trailer is 12 magic bytes, a 30-byte title, a 15-byte author, one kind byte and 6 padding
  // bytes, 64 in all. Each resize pads a short field with spaces and cuts a long one, so any
  // `magic` still leaves the trailer exactly 64 bytes long.
  std::string t(magic);
  t.resize(12, ' ');
  std::string padded_title(title);
  padded_title.resize(30, ' ');
  std::string padded_author(author);
  padded_author.resize(15, ' ');
  t += padded_title + padded_author;
  t += static_cast<char>(kind);
  t += "PADPAD";
  return t;
}

// A short escape-coloured line ending in CR LF; the cases append an end-of-file byte 0x1A and a
// trailer to it when they need one.
const std::string kArt = "\x1B[1;34mHello\x1B[0m\r\n";

class CatalogueTest : public ::testing::Test {
 protected:
  // Each test gets its own temporary directory as the root of the emulated DOS files. The machine
  // and console are reset too, because a failed read reports on screen row 0. The mask starts as
  // the default "*.*", under which unknown extensions are hidden.
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "catalogue-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place inside templ's buffer, which is why root_ is taken from
    // templ only after the call.
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    root_ = templ;
    pc::dos_files().Reset(root_);
    pc::machine().Reset(nullptr, nullptr);
    InitConsole();
    FileMask = "*.*";
    MaskIsDefault = true;
  }
  // Faults are cleared before the reset so an injected fault cannot reach the next test. The
  // error_code overload keeps a directory that cannot be removed from throwing during teardown.
  void TearDown() override {
    pc::dos_files().ClearFaults();
    pc::dos_files().Reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Binary mode writes CR LF, 0x1A and NUL bytes exactly as given.
  void Write(const fs::path& rel, const std::string& content) {
    std::ofstream(root_ / rel, std::ios::binary) << content;
  }
  // Clearing MaskIsDefault is what lets KindOther files be listed, as
  // TypedMasksFilterFilesButNeverDirectories shows.
  void Mask(std::string_view mask) {
    FileMask = mask;
    MaskIsDefault = false;
  }

  // A comparable copy of one catalogue entry; operator<< lets gtest print both sides of a failed
  // comparison.
  struct Listed {
    std::string name;  // the name field with its 0s shown as "."
    std::string title;
    std::string author;
    int kind;
    friend bool operator==(const Listed&, const Listed&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Listed& l) {
      return os << "{" << l.name << "|" << l.title << "|" << l.author << "|" << l.kind << "}";
    }
  };
  // Indexes are 1-based, as in Names. NUL bytes in the 12-byte name show as dots, so "A.RIP"
  // becomes "A.RIP......." (5 characters and 7 NULs).
  static Listed Entry(int index) {
    const CatalogueEntry& e = Catalogue[index];
    std::string name(e.name.data(), e.name.size());
    for (char& c : name) c = c == '\0' ? '.' : c;
    return {name, std::string(e.title.data(), e.title.size()), std::string(e.author.data(), e.author.size()), e.kind};
  }
  // FileName gives the trimmed name, for example "A.RIP" rather than the 12-byte field.
  static std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (int i = 1; i <= Catalogue.count; ++i) out.emplace_back(Catalogue[i].FileName());
    return out;
  }

  fs::path root_;
};

// Pads or cuts `text` to `width` spaces-wide, the form in which blank or short title and author
// columns compare.
std::string Field(std::string_view text, size_t width) {
  std::string s(text);
  s.resize(width, ' ');
  return s;
}
const std::string kBlankTitle(30, ' ');
const std::string kBlankAuthor(15, ' ');
// Directories show "<Directory>" in the title column and a blank author.
const std::string kDirectoryTitle = Field("<Directory>", 30);

// ---- Classification ------------------------------------------------------------

struct ClassifyCase {
  const char* what;
  const char* host_name;
  std::string content;
  bool default_mask;
  int kind;
  std::string title;  // empty: blank
};

TEST_F(CatalogueTest, ClassifiesByExtensionAndTrailer) {
  // The trailer follows kArt and an end-of-file byte, the layout used for art with a trailer.
  const std::string art_tail = kArt + "\x1A";
  // clang-format off
  const ClassifyCase cases[] = {
      {"ANSI extension", "A.ANS", kArt, true, KindAnsi, ""},
      {"CRV is ANSI", "A.CRV", kArt, true, KindAnsi, ""},
      {"LIT is ANSI", "A.LIT", kArt, true, KindAnsi, ""},
      {"RIP extension", "A.RIP", "!|*|c0F", true, KindRip, ""},
      {"host case does not matter", "b.ans", kArt, true, KindAnsi, ""},
      {"two letters match nothing", "A.AN", kArt, false, KindOther, ""},
      {"no extension", "NODOT", kArt, false, KindOther, ""},
      {"unknown extension, default mask", "A.TXT", kArt, true, KindHidden, ""},
      {"unknown extension, typed mask", "A.TXT", kArt, false, KindOther, ""},
      {"comparison is exact", "A.ANX", kArt, false, KindOther, ""},
      {"63 bytes: too short to hold a trailer", "S.TXT", Trailer("Short", "Nobody", 0).substr(1), false,
       KindOther, ""},
      {"exactly a trailer", "T.TXT", Trailer("Only a trailer", "Ada", 0), true, KindAnsi, "Only a trailer"},
      {"trailer kind 0 on a text file", "K0.TXT", art_tail + Trailer("Text", "Ada", 0), true, KindAnsi, "Text"},
      {"trailer kind 1 beats .ANS", "K1.ANS", art_tail + Trailer("Vector", "Ada", 1), true, KindRip, "Vector"},
      {"trailer kind 2: hidden", "K2.ANS", art_tail + Trailer("Other", "Ada", 2), true, KindHidden, "Other"},
      {"trailer kind 2, typed mask", "K2.ANS", art_tail + Trailer("Other", "Ada", 2), false, KindOther, "Other"},
      {"trailer kind 255", "K3.RIP", art_tail + Trailer("Other", "Ada", 255), false, KindOther, "Other"},
      {"magic one letter off", "M1.ANS", art_tail + Trailer("X", "Y", 1, "\x1A" "CrvInfFmt02"), true, KindAnsi,
       ""},
      {"magic in another case", "M2.RIP", art_tail + Trailer("X", "Y", 0, "\x1A" "crvInfFmt01"), true, KindRip,
       ""},
      {"magic without the end-of-text byte", "M3.ANS", art_tail + Trailer("X", "Y", 1, " CrvInfFmt01"), true,
       KindAnsi, ""},
      {"trailer not at the very end", "M4.ANS", art_tail + Trailer("X", "Y", 1) + "\r\n", true, KindAnsi, ""},
  };
  // clang-format on
  for (const ClassifyCase& c : cases) {
    // Each case starts on an emptied root holding only its own file, so the first search result is
    // that file.
    SCOPED_TRACE(c.what);
    fs::remove_all(root_);
    fs::create_directory(root_);
    Write(c.host_name, c.content);
    pc::SearchRec found;
    // FindFirst returns 0 on success and fills in the DOS name and the size that ClassifyFile is
    // given.
    ASSERT_EQ(pc::dos_files().FindFirst("*.*", pc::kAttrArchive, found), 0);
    // ClassifyFile reads this flag: an unknown kind becomes KindHidden under the default mask and
    // KindOther under a typed one.
    MaskIsDefault = c.default_mask;
    // The entry is prepared by hand: a 12-byte name from the search record and titles filled with
    // spaces. A case that expects no title therefore expects all spaces.
    CatalogueEntry entry;
    entry.name.fill('\0');
    std::copy_n(found.name.begin(), 12, entry.name.begin());
    entry.title.fill(' ');
    entry.author.fill(' ');
    // The size passed comes from the search record. The 63-byte case shows that a file too small
    // for a trailer keeps the kind its extension gives it.
    EXPECT_EQ(ClassifyFile(entry, found.size), c.kind);
    EXPECT_EQ(std::string(entry.title.data(), 30), c.title.empty() ? kBlankTitle : Field(c.title, 30));
    // Every case that expects a title was built with the author "Ada", so a title implies that
    // author.
    EXPECT_EQ(std::string(entry.author.data(), 15), c.title.empty() ? kBlankAuthor : Field("Ada", 15));
  }
}

// Control bytes, NULs and high bytes in the title and author must come through unchanged. NUL
// padding to the full 30 and 15 bytes keeps Trailer's space padding out of the comparison.
TEST_F(CatalogueTest, TitleAndAuthorBytesStayRaw) {
  std::string title = "Bell\x07"
                      "CR\x0D"
                      "LF\x0A"
                      "NUL";
  title += '\0';
  title += "\xB0\xB1\xB2";
  title.resize(30, '\0');
  std::string author = "\xDB\xDB"
                       "Ada";
  author.resize(15, '\0');
  Write("RAW.ANS", kArt + "\x1A" + Trailer(title, author, 0));
  ScanCatalogue();
  // The count of 3 is ".", ".." and RAW.ANS.
  ASSERT_EQ(Catalogue.count, 3);
  EXPECT_EQ(Entry(3), (Listed{"RAW.ANS.....", title, author, KindAnsi}));
}

// ---- Which results are taken ---------------------------------------------------

// A SAUCE record: "SAUCE" and its version, a 35-byte title, a 20-byte author
// and a 20-byte group, padded with `pad`, then the rest of its 128 bytes.
std::string Sauce(std::string_view title, std::string_view author, std::string_view version = "00", char pad = ' ') {
  // "SAUCE" plus a 2-byte version is 7 bytes. The 35-, 20- and 20-byte fields bring it to 82, and
  // NULs fill the rest up to 128 bytes.
  std::string record = "SAUCE" + std::string(version);
  for (const auto& [text, width] :
       {std::pair{title, 35}, std::pair{author, 20}, std::pair{std::string_view("Grp"), 20}}) {
    std::string field(text.substr(0, static_cast<size_t>(width)));
    field.resize(static_cast<size_t>(width), pad);
    record += field;
  }
  record.resize(128, '\0');
  return record;
}

// A SAUCE title of 35 bytes is cut to the 30-byte column and a 20-byte author to 15; "An Author Of
// Twenty!" becomes "An Author Of Tw". NUL padding reads as blank. A record shorter than 128 bytes,
// or of any version but "00", gives no title.
TEST_F(CatalogueTest, TitlesFromSauceWhenThereIsNoTrailer) {
  const std::string art_tail = kArt + "\x1A";
  const std::string long_title = "A Title Longer Than Thirty Characters";
  const struct {
    const char* what;
    std::string content;
    std::string title, author;  // empty: blank
  } cases[] = {
      {"SAUCE alone, cut to the columns", art_tail + Sauce(long_title, "An Author Of Twenty!"),
       long_title.substr(0, 30), "An Author Of Tw"},
      {"padded with NULs", art_tail + Sauce("Short", "Ada", "00", '\0'), "Short", "Ada"},
      {"the trailer wins", art_tail + Sauce("From SAUCE", "Sauce") + Trailer("From trailer", "Ada", 0), "From trailer",
       "Ada"},
      {"a record cut short", art_tail + Sauce("Cut", "Short").substr(0, 100), "", ""},
      {"another version", art_tail + Sauce("Later", "Version", "01"), "", ""},
  };
  // Each case overwrites the same ART.ANS and rescans, so it is always entry 3, after "." and
  // "..".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Write("ART.ANS", c.content);
    ScanCatalogue();
    EXPECT_EQ(Entry(3).title, c.title.empty() ? kBlankTitle : Field(c.title, 30));
    EXPECT_EQ(Entry(3).author, c.author.empty() ? kBlankAuthor : Field(c.author, 15));
    EXPECT_EQ(Entry(3).kind, KindAnsi);
  }
}

// The symlink is followed and its file is still listed. Because its content is shorter than its
// stated size, it gets no title, and the scan goes on to read ZED.ANS's trailer.
TEST_F(CatalogueTest, AFileThatHoldsLessThanItsSizeIsListedWithoutATitle) {
  // A file of /sys says 4096 bytes and delivers a few.
  const fs::path lying = "/sys/kernel/profiling";
  if (!fs::exists(lying) || fs::file_size(lying) != 4096) GTEST_SKIP() << "no such file here";
  fs::create_symlink(lying, root_ / "LIES.ANS");
  Write("ZED.ANS", kArt + "\x1A" + Trailer("After it", "Ada", 0));
  ScanCatalogue();
  ASSERT_EQ(Names(), (std::vector<std::string>{".", "..", "LIES.ANS", "ZED.ANS"}));
  EXPECT_EQ(Entry(3).title, kBlankTitle);
  EXPECT_EQ(Entry(4).title, Field("After it", 30));
}

// The directory search lists only an attribute of exactly 0x10. The file search lists 0x20 or
// 0x00. Any read-only, hidden or system bit keeps an entry out.
TEST_F(CatalogueTest, AttributeBytesDecideWhatIsListed) {
  Write("ART.ANS", kArt);
  const struct {
    uint8_t attr;
    bool directory_search;
    bool listed;
  } cases[] = {
      {0x10, true, true},    // a plain directory
      {0x11, true, false},   // read-only directory
      {0x30, true, false},   // directory with the archive bit
      {0x12, true, false},   // hidden directory
      {0x20, true, false},   // a file found by the directory search
      {0x20, false, true},   // a plain file
      {0x00, false, true},   // no bits at all counts as archive
      {0x21, false, false},  // read-only
      {0x22, false, false},  // hidden
      {0x24, false, false},  // system
      {0x01, false, false},
  };
  for (const auto& c : cases) {
    // The scan, then the zeroed count, give each case an empty list, so the count afterwards shows
    // whether this one call added the entry.
    ScanCatalogue();
    Catalogue.count = 0;
    pc::SearchRec found;
    found.attr = c.attr;
    found.size = static_cast<uint32_t>(kArt.size());
    // Copying 8 bytes takes "ART.ANS" together with its terminating NUL.
    std::copy_n("ART.ANS", 8, found.name.begin());
    if (c.directory_search) {
      CatalogueFoundDirectory(found);
    } else {
      CatalogueFoundFile(found);
    }
    EXPECT_EQ(Catalogue.count, c.listed ? 1 : 0) << "attribute " << int(c.attr);
  }
}

// Left out are readme.txt (hidden by the default mask), read-only locked.ans and frozen, and the
// names that begin with a dot. Host names come back upper-cased. Directories come before files,
// and ALPHA comes before ZETA although zeta was made first.
TEST_F(CatalogueTest, DirectoriesFirstThenFilesInSearchOrder) {
  Write("b.ans", kArt);
  Write("A.RIP", "|c0F");
  Write("readme.txt", "hidden under the default mask");
  Write("locked.ans", kArt);
  // Removing the owner's write permission makes the file read-only, which its attribute byte then
  // shows.
  fs::permissions(root_ / "locked.ans", fs::perms::owner_write, fs::perm_options::remove);
  Write(".secret.ans", kArt);
  fs::create_directory(root_ / "zeta");
  fs::create_directory(root_ / "alpha");
  fs::create_directory(root_ / "frozen");
  fs::permissions(root_ / "frozen", fs::perms::owner_write, fs::perm_options::remove);
  fs::create_directory(root_ / ".cache");

  ScanCatalogue();
  EXPECT_EQ(Names(), (std::vector<std::string>{".", "..", "ALPHA", "ZETA", "A.RIP", "B.ANS"}));
  EXPECT_EQ(Entry(1), (Listed{"............", kDirectoryTitle, kBlankAuthor, KindDirectory}));
  EXPECT_EQ(Entry(3), (Listed{"ALPHA.......", kDirectoryTitle, kBlankAuthor, KindDirectory}));
  EXPECT_EQ(Entry(5), (Listed{"A.RIP.......", kBlankTitle, kBlankAuthor, KindRip}));
  // Entry 7 is past the count of 6; its name field is all spaces. Its kind is not checked because
  // it is compared with itself.
  EXPECT_EQ(Entry(7), (Listed{std::string(12, ' '), kBlankTitle, kBlankAuthor, Catalogue[7].kind}))
      << "entries past the count stay blank";
}

// Directories are listed whatever the mask. Matching ignores case. "*" matches only names without
// an extension. A mask with a path separator or a drive prefix matches no files.
TEST_F(CatalogueTest, TypedMasksFilterFilesButNeverDirectories) {
  Write("ART.ANS", kArt);
  Write("NOTES.TXT", "plain text");
  Write("NOEXT", "x");
  fs::create_directory(root_ / "sub");
  const struct {
    const char* mask;
    std::vector<std::string> names;
  } cases[] = {
      {"*.*", {".", "..", "SUB", "ART.ANS", "NOEXT", "NOTES.TXT"}},  // typed: KindOther shows
      {"*.TXT", {".", "..", "SUB", "NOTES.TXT"}},
      {"*.txt", {".", "..", "SUB", "NOTES.TXT"}},
      {"*.XYZ", {".", "..", "SUB"}},
      {"*", {".", "..", "SUB", "NOEXT"}},
      // A mask naming another place matches nothing; the files found there
      // would be opened here.
      {"SUB/*.*", {".", "..", "SUB"}},
      {"..\\*.*", {".", "..", "SUB"}},
      {"C:*.*", {".", "..", "SUB"}},
  };
  for (const auto& c : cases) {
    Mask(c.mask);
    ScanCatalogue();
    EXPECT_EQ(Names(), c.names) << c.mask;
  }
  // Back under the default mask, NOTES.TXT and NOEXT are hidden and only ART.ANS remains.
  FileMask = "*.*";
  MaskIsDefault = true;
  ScanCatalogue();
  EXPECT_EQ(Names(), (std::vector<std::string>{".", "..", "SUB", "ART.ANS"}));
}

// There are 20 files plus "." and ".." for 22 entries. "F1?.ANS" matches F10 to F19, giving 12.
// The list position returns to its top, and entries 13 to 22 from the first scan are cleared to
// blanks.
TEST_F(CatalogueTest, ScanResetsTheListPositionAndForgetsTheLastScan) {
  for (int i = 0; i < 20; ++i) Write("F" + std::to_string(10 + i) + ".ANS", kArt + "\x1A" + Trailer("T", "Ada", 0));
  ScanCatalogue();
  ASSERT_EQ(Catalogue.count, 22);
  ListTop = 12;
  ListCursor = 5;
  Mask("F1?.ANS");
  ScanCatalogue();
  EXPECT_EQ(Catalogue.count, 12);
  EXPECT_EQ(ListTop, 1);
  EXPECT_EQ(ListCursor, 0);
  for (int i = 13; i <= 22; ++i) {
    EXPECT_EQ(Entry(i), (Listed{std::string(12, ' '), kBlankTitle, kBlankAuthor, Catalogue[i].kind})) << i;
  }
}

// Titles are read again for each directory, so sub/ART.ANS, which has no trailer, does not show
// the title of the root's ART.ANS.
TEST_F(CatalogueTest, SameNameInAnotherDirectoryShowsOnlyItsOwnTrailer) {
  fs::create_directory(root_ / "sub");
  Write("ART.ANS", kArt + "\x1A" + Trailer("Up here", "Root", 0));
  Write("sub/ART.ANS", kArt);
  Write("OTHER.ANS", kArt + "\x1A" + Trailer("Up here too", "Root", 0));
  Write("sub/OTHER.ANS", kArt + "\x1A" + Trailer("Down there", "Sub", 0));
  ScanCatalogue();
  ASSERT_EQ(Entry(4).title, Field("Up here", 30));
  // The DOS-style name "SUB" reaches the host directory "sub".
  ASSERT_EQ(pc::dos_files().ChangeDir("SUB"), 0);
  ScanCatalogue();
  EXPECT_EQ(Entry(3), (Listed{"ART.ANS.....", kBlankTitle, kBlankAuthor, KindAnsi}));
  EXPECT_EQ(Entry(4), (Listed{"OTHER.ANS...", Field("Down there", 30), Field("Sub", 15), KindAnsi}));
}

// ---- The limit -----------------------------------------------------------------

TEST_F(CatalogueTest, FullAtFiveHundredTwelveWithoutAWord) {
  // "." and ".." and one subdirectory: three directories, then 509 of the
  // 600 files. Every file is long enough to be read for a trailer; the 510th
  // would end the program if it were read at all.
  fs::create_directory(root_ / "sub");
  // At over 64 bytes, every file is large enough to be read for a trailer.
  const std::string art = kArt + std::string(100, 'x');
  for (int i = 0; i < 600; ++i) Write("F" + std::to_string(1000 + i) + ".ANS", art);
  // There are 3 directories, then F1000 at index 4 through F1508 at index 512. F1509 would be the
  // 510th file, and a failed seek ends the program, so the scan must stop without opening it.
  pc::dos_files().InjectFault(pc::DosOp::Seek, "F1509.ANS", pc::kDosReadError);
  ScanCatalogue();
  ASSERT_EQ(Catalogue.count, 512);
  EXPECT_EQ(Catalogue[3].FileName(), "SUB");
  EXPECT_EQ(Catalogue[4].FileName(), "F1000.ANS");
  EXPECT_EQ(Catalogue[512].FileName(), "F1508.ANS");
}

// With "." and "..", there are 517 directories. The first 512 are ".", "..", and D1000 to D1509,
// so ART.ANS must never be opened.
TEST_F(CatalogueTest, FiveHundredTwelveDirectoriesLeaveNoRoomForFiles) {
  for (int i = 0; i < 515; ++i) fs::create_directory(root_ / ("D" + std::to_string(1000 + i)));
  Write("ART.ANS", kArt + std::string(100, 'x'));
  pc::dos_files().InjectFault(pc::DosOp::Seek, "ART.ANS", pc::kDosReadError);
  ScanCatalogue();
  ASSERT_EQ(Catalogue.count, 512);
  EXPECT_EQ(Catalogue[512].FileName(), "D1509");
  EXPECT_EQ(Catalogue[512].kind, KindDirectory);
}

// ---- Failures ------------------------------------------------------------------

TEST_F(CatalogueTest, AFileThatCannotBeOpenedIsListedByItsExtension) {
  // Another user's file: its trailer cannot be read, but it is no reason to
  // stop browsing.
  Write("SECRET.ANS", kArt + "\x1A" + Trailer("Unseen", "Ada", 1));
  // Unreadable, this file falls back to its .TXT extension, which the default mask hides, so it is
  // not listed even though its trailer says kind 0.
  Write("SECRET.TXT", kArt + "\x1A" + Trailer("Unseen", "Ada", 0));
  Write("OPEN.ANS", kArt + "\x1A" + Trailer("Seen", "Ada", 0));
  // SECRET.ANS's trailer says kind 1, but since the file cannot be opened it is listed as ANSI by
  // its extension, with no title.
  pc::dos_files().InjectFault(pc::DosOp::Open, "SECRET.ANS", pc::kDosAccessDenied);
  pc::dos_files().InjectFault(pc::DosOp::Open, "SECRET.TXT", pc::kDosAccessDenied);
  ScanCatalogue();
  EXPECT_EQ(Names(), (std::vector<std::string>{".", "..", "OPEN.ANS", "SECRET.ANS"}));
  EXPECT_EQ(Entry(4), (Listed{"SECRET.ANS..", kBlankTitle, kBlankAuthor, KindAnsi}));
  EXPECT_EQ(Entry(3).title, Field("Seen", 30));
}

TEST_F(CatalogueTest, UnreadablePermissionsAsAnOrdinaryUser) {
  // When run as root, the permission change below would not stop the read.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions stop nothing for root";
  Write("SECRET.ANS", kArt + "\x1A" + Trailer("Unseen", "Ada", 1));
  // Writable but not readable: like another user's file of mode 600, it
  // is no read-only file, and still cannot be opened.
  fs::permissions(root_ / "SECRET.ANS", fs::perms::owner_write, fs::perm_options::replace);
  ScanCatalogue();
  EXPECT_EQ(Entry(3), (Listed{"SECRET.ANS..", kBlankTitle, kBlankAuthor, KindAnsi}));
}

// A seek, read or close failure on a file that opened ends the program: ProgramExit carries the
// DOS error code, and row 0 shows "Runtime error N:" with the operation and the name.
TEST_F(CatalogueTest, FailuresAfterOpeningEndTheProgram) {
  Write("ART.ANS", kArt + "\x1A" + Trailer("T", "A", 0));
  const struct {
    pc::DosOp op;
    int error;
    const char* report;
  } cases[] = {
      {pc::DosOp::Seek, 100, "Runtime error 100: reading ART.ANS"},
      {pc::DosOp::Read, 6, "Runtime error 6: reading ART.ANS"},
      {pc::DosOp::Close, 101, "Runtime error 101: closing ART.ANS"},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh machine and console, so the report starts on a blank row 0.
    pc::machine().Reset(nullptr, nullptr);
    InitConsole();
    pc::dos_files().InjectFault(c.op, "ART.ANS", c.error);
    int code = 0;
    try {
      ScanCatalogue();
    } catch (const pc::ProgramExit& e) {
      code = e.code;
    }
    // Clearing the faults lets the next case fail only in its own operation.
    pc::dos_files().ClearFaults();
    EXPECT_EQ(code, c.error) << c.report;
    std::string line;
    // char_at is 0-based: columns 0 to 79 of the top row.
    for (int col = 0; col < 80; ++col) line += static_cast<char>(pc::machine().char_at(col, 0));
    EXPECT_EQ(line.substr(0, std::string(c.report).size()), c.report);
  }
}

// A count of 0 means that not even "." and ".." are listed, so the "*.*" fault failed the
// directory search as well as the file search, and no ProgramExit escaped.
TEST_F(CatalogueTest, ASearchThatFailsEndsItsPhaseQuietly) {
  Write("ART.ANS", kArt);
  fs::create_directory(root_ / "sub");
  pc::dos_files().InjectFault(pc::DosOp::Find, "*.*", pc::kDosPathNotFound);
  ScanCatalogue();
  EXPECT_EQ(Catalogue.count, 0);
}

}  // namespace
