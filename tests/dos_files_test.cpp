// The DOS view of host directories: wildcard search, attributes, 8.3 names
// and their aliases, the current directory, files and injected faults.
#include "platform/dos_files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/machine.hpp"

namespace fs = std::filesystem;

namespace {

using pc::DosFiles;

// ---- Pure functions -----------------------------------------------------------

struct MatchCase {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(DosFilesWildcard, MatchesLikeDos) {
  const MatchCase cases[] = {
      {"*.*", "README.TXT", true},
      {"*.*", "README", true},  // names without an extension too
      {"*.*", "..", true},
      {"*", "README", true},
      {"*", "README.TXT", false},  // "*" alone means no extension
      {"*.", "README", true},
      {"*.", "README.TXT", false},
      {"A?.TXT", "A.TXT", true},  // "?" also matches the padding
      {"A?.TXT", "AB.TXT", true},
      {"A?.TXT", "ABC.TXT", false},
      {"A*B.TXT", "AXYZ.TXT", true},  // what follows "*" is ignored
      {"A*B.TXT", "A.TXT", true},
      {"A*B.TXT", "B.TXT", false},
      {"*.AN?", "X.ANS", true},
      {"*.AN?", "X.AN", true},
      {"*.AN?", "X.A", false},
      {"*.AN?", "X.ANSI", false},
      {"*.ans", "X.ANS", true},  // case-insensitive
      {"readme.txt", "README.TXT", true},
      {"README.TX", "README.TXT", false},
      {"READ.TXT", "README.TXT", false},
      {"????????.???", "ABCDEFGH.TXT", true},
      {"????????.???", "A", true},
      {"ABCDEFGHI.TXT", "ABCDEFGH.TXT", false},  // a leftover character fails
      {"ABCDEFGH*.TXT", "ABCDEFGH.TXT", true},
      {"*.TXT", "LONGFI~1.TXT", true},
      {"", "A", false},
  };
  for (const auto& c : cases) {
    // Printing the pattern and name on failure shows which of the many rows broke.
    EXPECT_EQ(pc::DosWildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
  }
}

// The valid names have a base of one to eight characters and an optional dot with one to three
// more. Lower case and the listed punctuation are allowed. A second dot, a dot with nothing on one
// side, a space, "+", brackets, path separators, a drive colon and bytes outside the plain set are
// all rejected.
TEST(DosFilesNames, ValidShortNames) {
  const std::pair<const char*, bool> cases[] = {
      {"A", true},
      {"README.TXT", true},
      {"readme.txt", true},
      {"ABCDEFGH.ABC", true},
      {"LONGFI~1.ANS", true},
      {"$!#%&'().-@^", true},
      {"{}`~.-_", true},
      {"ABCDEFGHI", false},
      {"A.ABCD", false},
      {"A.", false},
      {".A", false},
      {"", false},
      {"A.B.C", false},
      {"A B", false},
      {"A+B", false},
      {"A[1]", false},
      {"CAF\xC3\x89", false},
      {"A/B", false},
      {"A\\B", false},
      {"C:A", false},
  };
  for (const auto& [name, valid] : cases) EXPECT_EQ(pc::IsValidDosName(name), valid) << name;
}

// The same errno can give different DOS codes depending on the operation. ENOENT gives 2 when
// opening a file but 3 in a directory context. EIO gives 100 on a read and 101 on a write.
TEST(DosFilesErrno, MapsByContext) {
  using pc::IoContext;
  // clang-format off
  const struct {
    int err;
    IoContext context;
    int dos;
  } cases[] = {
      {ENOENT, IoContext::OpenFile, 2},
      {ENOENT, IoContext::Directory, 3},
      {ENOTDIR, IoContext::OpenFile, 3},
      {EACCES, IoContext::OpenFile, 5},
      {EPERM, IoContext::Directory, 5},
      {EISDIR, IoContext::OpenFile, 5},
      {EEXIST, IoContext::OpenFile, 5},
      {EROFS, IoContext::OpenFile, 5},
      {EMFILE, IoContext::OpenFile, 4},
      {ENFILE, IoContext::OpenFile, 4},
      {EBADF, IoContext::Read, 6},
      {ENOSPC, IoContext::Write, 101},
      {EIO, IoContext::Read, 100},
      {EIO, IoContext::Write, 101},
      {ENAMETOOLONG, IoContext::OpenFile, 3},
      {ELOOP, IoContext::Directory, 3},
  };
  // clang-format on
  for (const auto& c : cases) {
    // The errno is printed on failure because the context alone does not identify the row.
    EXPECT_EQ(pc::DosErrorFromErrno(c.err, c.context), c.dos) << "errno " << c.err;
  }
}

// ---- On a host directory ------------------------------------------------------

class DosFilesTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the trailing XXXXXX in place, so the template must be a writable buffer. The
  // directory is unique per test. files_ is pointed at it before any test body runs.
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "dosfiles-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    root_ = templ;
    files_.Reset(root_);
  }
  // Cleanup uses error_code overloads throughout, so a teardown problem never throws out of the
  // fixture.
  void TearDown() override {
    // Restore permissions that a test took away so that cleanup succeeds.
    std::error_code ec;
    // Permissions are added to an entry before increment can descend into it. A directory left
    // with no permissions is therefore reopened before the iterator tries to list it.
    for (auto it = fs::recursive_directory_iterator(root_, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      // Symlinks are skipped because fs::permissions follows them by default. It would fail on
      // dangling links or change targets outside the tree.
      if (!it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(root_, ec);
  }

  // The path is relative to the fixture root. With no content this creates an empty file, or
  // truncates an existing one.
  void Write(const fs::path& rel, std::string_view content = "") {
    std::ofstream out(root_ / rel, std::ios::binary);
    out << content;
  }
  static std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as raw bytes. An unopenable path gives an empty string.
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // One search hit: the listed DOS name, its attribute byte and its size as the search reports it.
  // Defaulted equality lets whole listings be compared with EXPECT_EQ.
  struct Found {
    std::string name;
    int attr;
    uint32_t size;
    friend bool operator==(const Found&, const Found&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Found& f) {
      return os << f.name << "/" << f.attr << "/" << f.size;
    }
  };
  // Runs FindFirst and then FindNext on the same record until either returns nonzero. Every hit is
  // collected in the order DosFiles hands them out, and the ending code is dropped.
  std::vector<Found> Search(std::string_view pattern, uint8_t attr) {
    std::vector<Found> out;
    pc::SearchRec rec;
    for (int rc = files_.FindFirst(pattern, attr, rec); rc == 0; rc = files_.FindNext(rec)) {
      out.push_back({std::string(rec.Name()), rec.attr, rec.size});
    }
    return out;
  }
  // The defaults list every name a search of "*.*" with kAttrAnyFile would return.
  std::vector<std::string> Names(std::string_view pattern = "*.*", uint8_t attr = pc::kAttrAnyFile) {
    std::vector<std::string> out;
    for (const Found& f : Search(pattern, attr)) out.push_back(f.name);
    return out;
  }
  // The host entries of the root, hidden ones included, by name.
  std::vector<std::string> HostEntries() const {
    std::vector<std::string> out;
    // Host names are sorted so that before and after snapshots compare regardless of directory
    // order.
    for (const auto& entry : fs::directory_iterator(root_)) out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  // The buffer is 256 bytes, so content beyond that is cut off; the tests keep contents shorter. A
  // failed open is recorded by the EXPECT and yields an empty string.
  std::string ReadAll(std::string_view dos_name) {
    pc::ByteFile f;
    EXPECT_EQ(files_.OpenRead(dos_name, f), 0) << dos_name;
    std::string out(256, '\0');
    size_t done = 0;
    if (f.is_open()) {
      EXPECT_EQ(f.Read({reinterpret_cast<uint8_t*>(out.data()), out.size()}, done), 0);
    }
    // Shrinks the buffer to the bytes actually read.
    out.resize(done);
    return out;
  }

  fs::path root_;
  DosFiles files_;
};

// "." and ".." come first. The other names are upper-cased and ordered by that form, so "_FIRST"
// follows "ZDIR" and "b.txt" sorts as "B.TXT".
TEST_F(DosFilesTest, DotsFirstThenByDosName) {
  Write("b.txt");
  Write("A.TXT");
  Write("_first");
  fs::create_directory(root_ / "zdir");
  fs::create_directory(root_ / "Cdir");
  EXPECT_EQ(Names("*.*", pc::kAttrDirectory),
            (std::vector<std::string>{".", "..", "A.TXT", "B.TXT", "CDIR", "ZDIR", "_FIRST"}));
  // The host's root has no parent, but its listing still starts with both.
  files_.Reset("/");
  // The directory attribute is passed so that "." and ".." are included at all.
  auto root = Names("*.*", pc::kAttrDirectory);
  ASSERT_GE(root.size(), 2u);
  EXPECT_EQ(root[0], ".");
  EXPECT_EQ(root[1], "..");
}

// Each entry is stat-ed on the host, and the expected bytes are sums of bits. A file counts 32 and
// a directory 16. A dot name adds 2 and a missing owner-write permission adds 1, so LOCKED.TXT is
// 33, HDIR~1 is 18 and RODIR is 17. A pipe and a dangling link show 4 alone. Links to a directory
// or a file show their target's kind and size.
TEST_F(DosFilesTest, AttributesFromTheHost) {
  Write("plain.txt", "12345");
  Write("locked.txt", "1");
  fs::permissions(root_ / "locked.txt", fs::perms::owner_write, fs::perm_options::remove);
  Write(".hidden", "12");
  fs::create_directory(root_ / "dir");
  fs::create_directory(root_ / ".hdir");
  fs::create_directory(root_ / "rodir");
  fs::permissions(root_ / "rodir", fs::perms::owner_write, fs::perm_options::remove);
  // A FIFO serves as a host entry that is neither a regular file nor a directory.
  ASSERT_EQ(::mkfifo((root_ / "pipe").c_str(), 0644), 0);
  fs::create_directory_symlink(root_ / "dir", root_ / "dirlink");
  fs::create_symlink(root_ / "plain.txt", root_ / "filelink");
  fs::create_symlink(root_ / "nowhere", root_ / "dangling");

  // Dot names are not valid short names, so they appear only under aliases such as HIDDEN~1.
  std::vector<Found> expected = {
      {".", 16, 0},          {"..", 16, 0},       {"DANGLING", 4, 0},   {"DIR", 16, 0},
      {"DIRLINK", 16, 0},    {"FILELINK", 32, 5}, {"HDIR~1", 18, 0},    {"HIDDEN~1", 34, 2},
      {"LOCKED.TXT", 33, 1}, {"PIPE", 4, 0},      {"PLAIN.TXT", 32, 5}, {"RODIR", 17, 0},
  };
  EXPECT_EQ(Search("*.*", pc::kAttrAnyFile), expected);
}

// The attribute acts as a filter. Plain files are always included, and each extra bit adds
// directories (0x10), hidden entries (0x02) or the pipe (0x04).
TEST_F(DosFilesTest, SearchAttributeSelectsEntries) {
  Write("plain.txt");
  Write("locked.txt");
  fs::permissions(root_ / "locked.txt", fs::perms::owner_write, fs::perm_options::remove);
  Write(".h");
  fs::create_directory(root_ / "dir");
  ASSERT_EQ(::mkfifo((root_ / "pipe").c_str(), 0644), 0);

  const struct {
    uint8_t attr;
    std::vector<std::string> names;
  } cases[] = {
      {0x00, {"LOCKED.TXT", "PLAIN.TXT"}},
      {0x20, {"LOCKED.TXT", "PLAIN.TXT"}},  // archive and read-only bits are ignored
      {0x21, {"LOCKED.TXT", "PLAIN.TXT"}},
      {0x10, {".", "..", "DIR", "LOCKED.TXT", "PLAIN.TXT"}},
      {0x02, {"H~1", "LOCKED.TXT", "PLAIN.TXT"}},
      {0x04, {"LOCKED.TXT", "PIPE", "PLAIN.TXT"}},
      {0x3F, {".", "..", "DIR", "H~1", "LOCKED.TXT", "PIPE", "PLAIN.TXT"}},
      {0x08, {}},  // the volume label alone: there is none
  };
  // The attribute is printed as a number because a uint8_t would otherwise stream as a character.
  for (const auto& c : cases) EXPECT_EQ(Names("*.*", c.attr), c.names) << "attribute " << int(c.attr);
}

// Exercises the search state machine: an empty result and the end of a listing both give
// kDosNoMoreFiles. FindNext keeps giving it, even on a record whose FindFirst failed.
TEST_F(DosFilesTest, SearchResultsAndErrors) {
  Write("a.ans");
  Write("b.rip");
  EXPECT_EQ(Names("*.ANS", 0x20), std::vector<std::string>{"A.ANS"});
  pc::SearchRec rec;
  EXPECT_EQ(files_.FindFirst("*.XYZ", 0x20, rec), pc::kDosNoMoreFiles);
  EXPECT_EQ(files_.FindNext(rec), pc::kDosNoMoreFiles);
  ASSERT_EQ(files_.FindFirst("*.*", 0x20, rec), 0);
  EXPECT_EQ(rec.Name(), "A.ANS");
  ASSERT_EQ(files_.FindNext(rec), 0);
  EXPECT_EQ(rec.Name(), "B.RIP");
  EXPECT_EQ(files_.FindNext(rec), pc::kDosNoMoreFiles);
  EXPECT_EQ(files_.FindNext(rec), pc::kDosNoMoreFiles);
  // No way out of the current directory through a pattern.
  for (const char* pattern : {"../*.*", "..\\*.*", "/*.*", "C:*.*", "SUB/*.*"}) {
    EXPECT_EQ(files_.FindFirst(pattern, 0x3F, rec), pc::kDosPathNotFound) << pattern;
  }
}

// A host size above 32 bits is reported as 0xFFFFFFFF, both in the search record and from
// ByteFile::Size.
TEST_F(DosFilesTest, SizesClampToThirtyTwoBits) {
  Write("small.bin", std::string(1000, 'x'));
  { std::ofstream big(root_ / "big.bin"); }
  std::error_code ec;
  // 5 << 30 is 5 GiB. resize_file makes a sparse file, so no disk space is used, but some
  // filesystems refuse it and then the test is skipped.
  fs::resize_file(root_ / "big.bin", (uint64_t{5} << 30), ec);  // sparse
  if (ec) GTEST_SKIP() << "no sparse 5 GiB file here: " << ec.message();
  EXPECT_EQ(Search("*.BIN", 0x20), (std::vector<Found>{{"BIG.BIN", 32, 0xFFFFFFFFu}, {"SMALL.BIN", 32, 1000}}));
  pc::ByteFile f;
  ASSERT_EQ(files_.OpenRead("BIG.BIN", f), 0);
  uint32_t size = 0;
  EXPECT_EQ(f.Size(size), 0);
  EXPECT_EQ(size, 0xFFFFFFFFu);
}

// Each host file holds its own host name, so reading through the alias proves which file the alias
// reaches. Aliases are built from up to six characters of the base plus "~n" and up to three of
// the last extension. Spaces are dropped and other invalid characters become "_". For example,
// "Long File Name.ansi" gives LONGFI plus ~1 plus ANS, and "x+y[1].txt" gives X_Y_1_~1.TXT.
TEST_F(DosFilesTest, AliasesForNamesThatAreNot83) {
  const std::pair<const char*, const char*> cases[] = {
      {"README.TXT", "README.TXT"},  // sorts first by bytes: keeps the name
      {"readme.txt", "README~1.TXT"},
      {"notes.txt", "NOTES.TXT"},
      {"noext", "NOEXT"},
      {"my.long.file.txt", "MY~1.TXT"},
      {"Long File Name.ansi", "LONGFI~1.ANS"},
      {"Long File Name2.ansi", "LONGFI~2.ANS"},
      {"Long File Name.rip", "LONGFI~1.RIP"},  // numbered per extension
      {"a b.txt", "AB~1.TXT"},
      {"archive.tar.gz", "ARCHIV~1.GZ"},
      {"TOOLONGNAME", "TOOLON~1"},
      {"x+y[1].txt", "X_Y_1_~1.TXT"},
      {"caf\xC3\xA9.ans", "CAF_~1.ANS"},
      {"trailing.", "TRAILI~1"},
      // Sorts after the long name, yet keeps its own valid name.
      {"abcdefghij.txt", "ABCDEF~2.TXT"},
      {"abcdef~1.txt", "ABCDEF~1.TXT"},
  };
  for (const auto& [host, dos] : cases) Write(host, host);
  // ReadAll holds 256 bytes, which is enough for every host name here.
  for (const auto& [host, dos] : cases) EXPECT_EQ(ReadAll(dos), host) << dos;
  std::vector<std::string> listed = Names("*.*", 0x20);
  // A count equal to the number of files shows that no two host files share a listed name.
  EXPECT_EQ(listed.size(), std::size(cases));
  for (const auto& [host, dos] : cases) {
    EXPECT_NE(std::find(listed.begin(), listed.end(), dos), listed.end()) << dos;
  }
}

// Aliases are handed out once per DosFiles and then kept. New files take the next unused number,
// and neither removals nor insertions renumber.
TEST_F(DosFilesTest, AliasesStayStableForTheRun) {
  Write("Long File A.ans", "A");
  Write("Long File C.ans", "C");
  // "~?" in the pattern matches any single alias digit, so this lists all LONGFI aliases with the
  // ANS extension.
  auto aliases = [&] { return Names("LONGFI~?.ANS", 0x20); };
  ASSERT_EQ(aliases(), (std::vector<std::string>{"LONGFI~1.ANS", "LONGFI~2.ANS"}));
  EXPECT_EQ(ReadAll("LONGFI~2.ANS"), "C");

  // A file sorting between the two gets the next number; nothing renumbers.
  Write("Long File B.ans", "B");
  EXPECT_EQ(aliases(), (std::vector<std::string>{"LONGFI~1.ANS", "LONGFI~2.ANS", "LONGFI~3.ANS"}));
  EXPECT_EQ(ReadAll("LONGFI~2.ANS"), "C");
  // The lower-case spelling of an alias opens the same file.
  EXPECT_EQ(ReadAll("longfi~3.ans"), "B");

  // A removed file's number is not handed to another.
  fs::remove(root_ / "Long File A.ans");
  Write("Long File D.ans", "D");
  EXPECT_EQ(aliases(), (std::vector<std::string>{"LONGFI~2.ANS", "LONGFI~3.ANS", "LONGFI~4.ANS"}));
  EXPECT_EQ(ReadAll("LONGFI~4.ANS"), "D");

  // A valid name that arrives after its upper-case form was taken gets an
  // alias rather than taking over the name.
  Write("readme.txt", "lower");
  // Only the lower-case file exists at this point, so it takes README.TXT.
  EXPECT_EQ(Names("README*.TXT", 0x20), std::vector<std::string>{"README.TXT"});
  Write("README.TXT", "upper");
  EXPECT_EQ(Names("README*.TXT", 0x20), (std::vector<std::string>{"README.TXT", "README~1.TXT"}));
  EXPECT_EQ(ReadAll("README.TXT"), "lower");
  EXPECT_EQ(ReadAll("README~1.TXT"), "upper");

  // Starting afresh numbers by byte order again.
  files_.Reset(root_);
  EXPECT_EQ(ReadAll("LONGFI~1.ANS"), "B");
  EXPECT_EQ(ReadAll("README.TXT"), "upper");
}

// OpenRead resolves an alias even when no search has listed the directory beforehand.
TEST_F(DosFilesTest, AliasOpenedWithoutASearchFirst) {
  Write("A Long Name.txt", "x");
  pc::ByteFile f;
  EXPECT_EQ(files_.OpenRead("ALONGN~1.TXT", f), 0);
}

// ChangeDir accepts one name relative to the current directory: an alias, any case, "." or "..".
// current_directory() reports the host path it arrives at.
TEST_F(DosFilesTest, ChangeDirectory) {
  fs::create_directories(root_ / "Sub Dir" / "inner");
  Write("Sub Dir/inner/deep.ans");
  Write("file.txt");
  fs::create_directory_symlink(root_ / "Sub Dir", root_ / "link");

  EXPECT_EQ(files_.ChangeDir("SUBDIR~1"), 0);
  EXPECT_EQ(files_.current_directory(), root_ / "Sub Dir");
  // The host name is "inner", so the lower-case DOS name works as well.
  EXPECT_EQ(files_.ChangeDir("inner"), 0);  // case does not matter
  EXPECT_EQ(Names("*.*", 0x10), (std::vector<std::string>{".", "..", "DEEP.ANS"}));
  EXPECT_EQ(files_.ChangeDir("."), 0);
  EXPECT_EQ(files_.ChangeDir(".."), 0);
  EXPECT_EQ(files_.ChangeDir(".."), 0);
  EXPECT_EQ(files_.current_directory(), root_);
  // Through a link and back out to where we came from.
  EXPECT_EQ(files_.ChangeDir("LINK"), 0);
  // ".." after entering through the link returns to root_, the directory it was entered from.
  EXPECT_EQ(files_.ChangeDir(".."), 0);
  EXPECT_EQ(files_.current_directory(), root_);

  // Each failure is a single invalid target: a file, a missing name, a two-level path, a
  // separator, a drive or nothing. Each gives 3 and leaves the current directory unchanged.
  const std::pair<const char*, int> failures[] = {
      {"FILE.TXT", 3}, {"MISSING", 3}, {"SUBDIR~1/INNER", 3}, {"\\", 3}, {"C:", 3}, {"", 3},
  };
  for (const auto& [name, error] : failures) EXPECT_EQ(files_.ChangeDir(name), error) << name;
  EXPECT_EQ(files_.current_directory(), root_);

  files_.Reset("/");
  // ".." at the host root succeeds and stays at "/".
  EXPECT_EQ(files_.ChangeDir(".."), 0);
  EXPECT_EQ(files_.current_directory(), fs::path("/"));
}

TEST_F(DosFilesTest, DirectoryGoneAfterTheListing) {
  fs::create_directories(root_ / "gone");
  fs::create_directories(root_ / "here");
  // Four entries: ".", "..", GONE and HERE. Listing them first shows the removal is caught even
  // though GONE was just listed.
  ASSERT_EQ(Names("*.*", 0x10).size(), 4u);
  fs::remove(root_ / "gone");
  EXPECT_EQ(files_.ChangeDir("GONE"), pc::kDosPathNotFound);

  // The current directory itself removed: searches fail, ".." still leads out.
  ASSERT_EQ(files_.ChangeDir("HERE"), 0);
  // The current directory is removed while DosFiles is still inside it.
  fs::remove(root_ / "here");
  pc::SearchRec rec;
  EXPECT_EQ(files_.FindFirst("*.*", 0x10, rec), pc::kDosPathNotFound);
  EXPECT_EQ(files_.ChangeDir(".."), 0);
  EXPECT_EQ(files_.current_directory(), root_);
}

TEST_F(DosFilesTest, UnreadableDirectoryIsAccessDenied) {
  // Root ignores permission bits, so the locked directory would open and the expectation could not
  // hold.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions stop nothing for root";
  fs::create_directory(root_ / "locked");
  fs::permissions(root_ / "locked", fs::perms::none);
  EXPECT_EQ(files_.ChangeDir("LOCKED"), pc::kDosAccessDenied);
  EXPECT_EQ(files_.current_directory(), root_);
}

// The file holds bytes 0 to 99, so each byte read equals its offset.
TEST_F(DosFilesTest, ByteFileReadSeekSize) {
  std::string bytes;
  for (int i = 0; i < 100; ++i) bytes += static_cast<char>(i);
  Write("data.bin", bytes);
  pc::ByteFile f;
  ASSERT_EQ(files_.OpenRead("data.bin", f), 0);
  // name() reports the upper-cased DOS form, not the spelling passed to OpenRead.
  EXPECT_EQ(f.name(), "DATA.BIN");
  uint32_t size = 0;
  EXPECT_EQ(f.Size(size), 0);
  EXPECT_EQ(size, 100u);

  uint8_t buf[12];
  size_t done = 0;
  EXPECT_EQ(f.Seek(36), 0);
  EXPECT_EQ(f.Read(buf, done), 0);
  ASSERT_EQ(done, 12u);
  EXPECT_EQ(buf[0], 36);
  EXPECT_EQ(buf[11], 47);
  // A second read of 12 bytes starts at offset 48, right after the first.
  EXPECT_EQ(f.Read(buf, done), 0);
  EXPECT_EQ(buf[0], 48);  // reads go on from there
  EXPECT_EQ(f.Seek(95), 0);
  EXPECT_EQ(f.Read(buf, done), 0);
  // Only 5 bytes remain from offset 95, so the read is short and still returns 0.
  EXPECT_EQ(done, 5u);  // short only at the end
  // Seeking past the end succeeds, and a read there returns 0 with nothing read.
  EXPECT_EQ(f.Seek(500), 0);
  EXPECT_EQ(f.Read(buf, done), 0);
  EXPECT_EQ(done, 0u);

  EXPECT_EQ(f.Close(), 0);
  EXPECT_FALSE(f.is_open());
  // After Close, both a second Close and a Read return kDosFileNotOpen.
  EXPECT_EQ(f.Close(), pc::kDosFileNotOpen);
  EXPECT_EQ(f.Read(buf, done), pc::kDosFileNotOpen);
}

TEST_F(DosFilesTest, OpenRefusals) {
  fs::create_directory(root_ / "dir");
  ASSERT_EQ(::mkfifo((root_ / "pipe").c_str(), 0644), 0);
  fs::create_symlink(root_ / "nowhere", root_ / "dangling");
  fs::create_directory(root_ / "sub");
  Write("sub/inside.txt", "x");
  Write("outside.txt", "x");
  // Directories, pipes and dangling links are refused with 5. Missing names, "..", and the empty
  // name give 2. Any path through a separator, parent or drive gives 3.
  const std::pair<const char*, int> cases[] = {
      {"DIR", 5},   // a directory is not a file
      {"PIPE", 5},  // never opened, so never blocks
      {"DANGLING", 5},
      {"MISSING.TXT", 2},
      {"..", 2},
      {"", 2},
      {"SUB/INSIDE.TXT", 3},
      {"SUB\\INSIDE.TXT", 3},
      {"../OUTSIDE.TXT", 3},
      {"/etc/passwd", 3},
      {"C:OUTSIDE.TXT", 3},
  };
  for (const auto& [name, error] : cases) {
    pc::ByteFile f;
    EXPECT_EQ(files_.OpenRead(name, f), error) << name;
    EXPECT_FALSE(f.is_open());
    pc::TextReader t;
    // OpenText must refuse each name with exactly the same code as OpenRead.
    EXPECT_EQ(files_.OpenText(name, t), error) << name;
  }
}

TEST_F(DosFilesTest, TextFileReadsLines) {
  // The text before it is 21 bytes, so the long line fills offsets 21 to 4094. Its CR then sits at
  // 4095, the last byte of a 4096-byte block, with the LF in the next block.
  std::string long_line(4096 - 22, 'L');  // its CR ends the first read block
  // Line ends are CR LF, lone LF or lone CR. The 0x1A byte ends the text, so "never" is not read.
  Write("art.rip", "one\r\ntwo\nthree\rfour\r\n" + long_line + "\r\nlast\x1Anever");
  pc::TextReader t;
  ASSERT_EQ(files_.OpenText("ART.RIP", t), 0);
  std::vector<std::string> lines;
  // Lines longer than the 255-byte buffer are cut to 255 characters. The rest of that line is not
  // returned as an extra line.
  std::array<char, 255> buf{};
  for (;;) {
    bool end = false;
    ASSERT_EQ(t.AtEnd(end), 0);
    if (end) break;
    size_t n = 0;
    ASSERT_EQ(t.ReadLine(buf, n), 0);
    lines.emplace_back(buf.data(), n);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four", std::string(255, 'L'), "last"}));
  // n starts at 1, so the check shows ReadLine past the end really sets it to 0.
  size_t n = 1;
  EXPECT_EQ(t.ReadLine(buf, n), 0);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(t.Close(), 0);
}

// CreateText makes the host file under the upper-cased name. WriteLine appends CR LF, Write
// appends nothing, and high bytes pass through unchanged.
TEST_F(DosFilesTest, TextFileCreateWriteClose) {
  pc::TextWriter w;
  ASSERT_EQ(files_.CreateText("Corvanth.App", w), 0);
  EXPECT_EQ(w.WriteLine("line \xB0\xDB"), 0);
  EXPECT_EQ(w.Write("no end"), 0);
  std::string big(10000, 'x');  // more than one buffer
  EXPECT_EQ(w.WriteLine(big), 0);
  EXPECT_EQ(w.Close(), 0);
  EXPECT_EQ(w.Close(), pc::kDosFileNotOpen);
  EXPECT_EQ(Slurp(root_ / "CORVANTH.APP"), "line \xB0\xDB\r\nno end" + big + "\r\n");
  // 7 bytes of the first line plus CR LF, 6 of "no end", 10000 x's and CR LF give 10017.
  EXPECT_EQ(Search("*.APP", 0x20), (std::vector<Found>{{"CORVANTH.APP", 32, 7 + 2 + 6 + 10000 + 2}}));

  // Rewriting truncates, under the same host name.
  ASSERT_EQ(files_.CreateText("CORVANTH.APP", w), 0);
  EXPECT_EQ(w.WriteLine("again"), 0);
  EXPECT_EQ(w.Close(), 0);
  EXPECT_EQ(Slurp(root_ / "CORVANTH.APP"), "again\r\n");
}

// Creating over an existing lower-case name or a long-name alias writes to that host file. No
// upper-case copy is made.
TEST_F(DosFilesTest, TextFileRewritesAnExistingHostName) {
  Write("corvanth.app", "old contents");
  Write("Long Name.txt", "old");
  for (const char* name : {"CORVANTH.APP", "LONGNA~1.TXT"}) {
    pc::TextWriter w;
    ASSERT_EQ(files_.CreateText(name, w), 0) << name;
    EXPECT_EQ(w.WriteLine("new"), 0);
    EXPECT_EQ(w.Close(), 0);
  }
  EXPECT_EQ(Slurp(root_ / "corvanth.app"), "new\r\n");
  EXPECT_EQ(Slurp(root_ / "Long Name.txt"), "new\r\n");
  EXPECT_FALSE(fs::exists(root_ / "CORVANTH.APP"));
}

// Existing non-files and unwritable files give 5, invalid DOS names give 3, and escaping paths
// give 3. The pre-existing read-only content and dangling target stay untouched, and no temporary
// entry is left.
TEST_F(DosFilesTest, TextFileCreateRefusals) {
  fs::create_directory(root_ / "taken.app");
  Write("locked.app", "keep");
  fs::permissions(root_ / "locked.app", fs::perms::owner_write, fs::perm_options::remove);
  ASSERT_EQ(::mkfifo((root_ / "pipe").c_str(), 0644), 0);
  fs::create_symlink(root_ / "nowhere", root_ / "dangling");
  // A relative link to a directory is judged by its target and refused like the directory itself.
  fs::create_symlink("taken.app", root_ / "dirlink");
  const std::vector<std::string> before = HostEntries();
  const std::pair<const char*, int> cases[] = {
      {"TAKEN.APP", 5}, {"LOCKED.APP", 5},    {"PIPE", 5},    {"DANGLING", 5},
      {"DIRLINK", 5},   {"LONG NAME.TXT", 3}, {"A+B.TXT", 3}, {"TOOLONGNAME.APP", 3},
      {"../X.APP", 3},  {"/tmp/X.APP", 3},    {"", 3},
  };
  for (const auto& [name, error] : cases) {
    pc::TextWriter w;
    EXPECT_EQ(files_.CreateText(name, w), error) << name;
    EXPECT_FALSE(w.is_open());
  }
  EXPECT_EQ(Slurp(root_ / "locked.app"), "keep");
  EXPECT_FALSE(fs::exists(root_ / "nowhere"));
  EXPECT_EQ(HostEntries(), before) << "nothing made beside them";
}

// A file being written is a hidden file beside its name until Close puts it
// in the name's place: the old file is untouched meanwhile, and every other
// way out leaves it (or its absence) as it was, with nothing beside it.
TEST_F(DosFilesTest, TextFileReplacesItsNameWholeAtClose) {
  // Each way of ending the writer is tried against both an existing file and a new name. Only a
  // successful Close changes the directory; every other end leaves the entries and content as they
  // were before CreateText.
  const std::string text(5000, 'n');  // more than a buffer: part of it is on the disk before the end
  const struct {
    const char* way;
    std::function<int(pc::TextWriter&)> end;
    int result;
    bool replaces = false;
  } ways[] = {
      {"closed", [](pc::TextWriter& w) { return w.Close(); }, 0, true},
      {"discarded",
       [](pc::TextWriter& w) {
         w.Discard();
         return 0;
       },
       0},
      {"left to go out of scope", [](pc::TextWriter&) { return 0; }, 0},
      {"assigned over",
       [](pc::TextWriter& w) {
         w = pc::TextWriter();
         return 0;
       },
       0},
      {"closed with a fault",
       [this](pc::TextWriter& w) {
         files_.InjectFault(pc::DosOp::Close, "", 101);
         const int rc = w.Close();
         files_.ClearFaults();
         return rc;
       },
       101},
  };
  for (const auto& way : ways) {
    for (const bool existing : {true, false}) {
      SCOPED_TRACE(std::string(way.way) + (existing ? ", replacing a file" : ", a new file"));
      // The root is rebuilt and DosFiles reset, so each case starts with no leftover files or
      // remembered aliases.
      fs::remove_all(root_);
      fs::create_directory(root_);
      files_.Reset(root_);
      // An existing file keeps its host name; a new one is made in upper case.
      const std::string host = existing ? "old.txt" : "OLD.TXT";
      const std::string old = existing ? "old\r\n" : "";
      if (existing) {
        Write(host, old);
        // Mode 0600 is set so the replaced file can be checked for keeping those bits.
        fs::permissions(root_ / host, fs::perms::owner_read | fs::perms::owner_write);
      }
      const std::vector<std::string> before = HostEntries();
      int result = -1;
      {
        pc::TextWriter w;
        ASSERT_EQ(files_.CreateText("Old.Txt", w), 0);
        ASSERT_EQ(w.WriteLine(text), 0);
        EXPECT_EQ(Slurp(root_ / host), old);
        // One more host entry while writing is the hidden file. Searching with attribute 0 lists
        // only plain files, so the hidden one stays unseen.
        EXPECT_EQ(HostEntries().size(), before.size() + 1);
        EXPECT_EQ(Names("*.*", 0), existing ? std::vector<std::string>{"OLD.TXT"} : std::vector<std::string>{})
            << "the new file is hidden from the program";
        // The writer is ended inside the block, so its destructor runs before the checks below.
        result = way.end(w);
      }
      EXPECT_EQ(result, way.result);
      EXPECT_EQ(HostEntries(), way.replaces ? std::vector<std::string>{host} : before);
      // EXPECT_TRUE keeps a mismatch from printing the 5000-byte strings.
      EXPECT_TRUE(Slurp(root_ / host) == (way.replaces ? text + "\r\n" : old)) << "the file's contents";
      if (way.replaces && existing) {
        EXPECT_EQ(fs::status(root_ / host).permissions(), fs::perms::owner_read | fs::perms::owner_write)
            << "a private file stays private";
      }
    }
  }
}

// A link is judged by what it points to, and then replaced itself: what it
// points to is never written. A Close that cannot put the file in place
// says why and leaves nothing beside the name.
TEST_F(DosFilesTest, TextFileReplacesALinkAndNeverWritesThroughIt) {
  // The link is relative and points into a subdirectory. Close replaces the link entry itself and
  // leaves the target intact.
  fs::create_directory(root_ / "elsewhere");
  Write("elsewhere/theirs.txt", "theirs");
  fs::create_symlink("elsewhere/theirs.txt", root_ / "link.txt");
  pc::TextWriter w;
  ASSERT_EQ(files_.CreateText("LINK.TXT", w), 0);
  EXPECT_EQ(w.WriteLine("ours"), 0);
  EXPECT_EQ(w.Close(), 0);
  EXPECT_FALSE(fs::is_symlink(root_ / "link.txt"));
  EXPECT_EQ(Slurp(root_ / "link.txt"), "ours\r\n");
  EXPECT_EQ(Slurp(root_ / "elsewhere/theirs.txt"), "theirs");

  // The name became a directory while the file was written.
  ASSERT_EQ(files_.CreateText("LINK.TXT", w), 0);
  EXPECT_EQ(w.WriteLine("again"), 0);
  // The name is swapped for a non-empty directory before Close. The rename cannot land there, so
  // Close returns 5, the directory keeps its file and no temporary entry remains.
  fs::remove(root_ / "link.txt");
  fs::create_directory(root_ / "link.txt");
  Write("link.txt/inside", "kept");
  EXPECT_EQ(w.Close(), 5);
  EXPECT_EQ(HostEntries(), (std::vector<std::string>{"elsewhere", "link.txt"}));
  EXPECT_EQ(Slurp(root_ / "link.txt/inside"), "kept");
}

// Faults are keyed by operation and by the name passed to that operation. Each case checks the
// faulty name fails with the given code, a healthy name succeeds, and the faulty name works again
// once faults are cleared.
TEST_F(DosFilesTest, InjectedFaults) {
  Write("a.txt", "abc");
  Write("b.txt", "abc");
  fs::create_directory(root_ / "sub");
  fs::create_directory(root_ / "sub2");
  using pc::DosOp;
  // Each operation fails on the faulty name only, with the number given.
  auto run = [&](DosOp op, const char* name) -> int {
    pc::ByteFile f;
    pc::TextReader t;
    pc::TextWriter w;
    pc::SearchRec rec;
    uint8_t buf[4];
    size_t done = 0;
    std::array<char, 8> line{};
    switch (op) {
      case DosOp::Find: return files_.FindFirst(name, 0x20, rec);
      case DosOp::ChDir: {
        int rc = files_.ChangeDir(name);
        // A successful ChangeDir is undone so every run starts at root_.
        if (rc == 0) files_.ChangeDir("..");
        return rc;
      }
      case DosOp::Open: return files_.OpenRead(name, f);
      case DosOp::Seek: EXPECT_EQ(files_.OpenRead(name, f), 0); return f.Seek(1);
      case DosOp::Read: {
        EXPECT_EQ(files_.OpenRead(name, f), 0);
        int rc = f.Read(buf, done);
        EXPECT_EQ(files_.OpenText(name, t), 0);
        // The Read fault must hit ByteFile::Read and TextReader::ReadLine alike, with the same
        // code.
        EXPECT_EQ(t.ReadLine(line, done), rc);
        return rc;
      }
      case DosOp::Close: EXPECT_EQ(files_.OpenRead(name, f), 0); return f.Close();
      case DosOp::Create: return files_.CreateText(name, w);
      // The writer is left to go out of scope without Close, so no B.TXT or A.TXT is put in place.
      case DosOp::Write: EXPECT_EQ(files_.CreateText(name, w), 0); return w.WriteLine("x");
    }
    return -1;
  };
  const struct {
    DosOp op;
    const char* faulty;
    const char* healthy;
    int error;
  } cases[] = {
      {DosOp::Find, "*.TXT", "A.*", 18},      {DosOp::ChDir, "sub", "SUB2", 5},
      {DosOp::Open, "a.txt", "B.TXT", 2},     {DosOp::Seek, "A.TXT", "B.TXT", 100},
      {DosOp::Read, "A.TXT", "B.TXT", 100},   {DosOp::Close, "A.TXT", "B.TXT", 100},
      {DosOp::Create, "A.TXT", "B.TXT", 101}, {DosOp::Write, "A.TXT", "B.TXT", 101},
  };
  for (const auto& c : cases) {
    files_.InjectFault(c.op, c.faulty, c.error);
    EXPECT_EQ(run(c.op, c.faulty), c.error) << c.faulty;
    EXPECT_EQ(run(c.op, c.healthy), 0) << c.healthy;
    files_.ClearFaults();
    EXPECT_EQ(run(c.op, c.faulty), 0) << c.faulty;
  }

  // An empty name makes every name fail; a failed close still closes, and
  // puts nothing in place.
  files_.InjectFault(DosOp::Close, "", 101);
  pc::TextWriter w;
  ASSERT_EQ(files_.CreateText("C.TXT", w), 0);
  EXPECT_EQ(w.WriteLine("lost"), 0);
  EXPECT_EQ(w.Close(), 101);
  EXPECT_FALSE(w.is_open());
  EXPECT_FALSE(fs::exists(root_ / "C.TXT"));
  files_.ClearFaults();
}

// dos_files() returns one shared instance. Reset() with no path starts at the process's current
// directory. A given path is normalized lexically, so "x/.." works even if x does not exist.
TEST(DosFilesProcess, OneInstanceStartingWhereTheProcessIs) {
  pc::DosFiles& files = pc::dos_files();
  EXPECT_EQ(&files, &pc::dos_files());
  files.Reset();
  EXPECT_EQ(files.current_directory(), fs::current_path());
  files.Reset(fs::temp_directory_path() / "x" / "..");
  EXPECT_EQ(files.current_directory(), fs::temp_directory_path().lexically_normal());
}

}  // namespace
