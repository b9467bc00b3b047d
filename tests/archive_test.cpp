// Archives as directories of the DOS file services: the folders built from
// an archive's headers, archives made here (ZIP, 7z, tar, tar.gz) browsed
// and read, damaged and hostile ones, and the viewer inside a pack.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/archive.hpp"
#include "platform/dos_files.hpp"
#include "platform/libarchive_reader.hpp"
#include "test_files.hpp"
#include "tests/run_headless.hpp"

namespace fs = std::filesystem;

namespace {

using test_files::ReadFile;

// ---- Folders from headers ---------------------------------------------------------

pc::ArchiveHeader File(std::string path, uint64_t size = 1) {
  // Only `regular` is set, so a test can clear it to make a header that is neither file nor
  // folder; the default size of 1 byte is enough for listing tests that never read data.
  pc::ArchiveHeader h;
  h.path = std::move(path);
  h.regular = true;
  h.size = size;
  return h;
}

// `regular` stays at its default, so the header counts as a folder alone.
pc::ArchiveHeader Folder(std::string path) {
  pc::ArchiveHeader h;
  h.path = std::move(path);
  h.directory = true;
  return h;
}

// A folder's entries as "DOSNAME" for files and "DOSNAME/" for folders, in
// the order the archive gave them; "(none)" when there is no such folder.
std::string Contents(const pc::ArchiveListing& listing, const std::string& path) {
  // FolderAt gives null for a path that names no folder. The expectations below use this for a
  // path under a file ("X") and for one past the depth limit ("D").
  const pc::ArchiveListing::Folder* folder = listing.FolderAt(path);
  if (folder == nullptr) return "(none)";
  std::string out;
  for (const pc::ArchiveEntry& e : folder->entries) {
    // "?" stands in for an entry with no DOS name, so the mismatch shows in the failure text
    // instead of dereferencing null.
    const std::string* dos = folder->names.DosNameOf(e.name);
    out += (out.empty() ? "" : " ") + (dos ? *dos : "?") + (e.directory ? "/" : "");
  }
  return out;
}

TEST(ArchiveListing, FoldersFromHeaders) {
  // A header that is neither regular nor a directory; the expected root listing leaves it out.
  pc::ArchiveHeader link = File("LINK.ANS");
  link.regular = false;
  std::vector<pc::ArchiveHeader> headers = {
      File("ART/LOGO.ANS"),  // its folder is made though the archive never lists it
      Folder("ART/"),
      File("./DOT.ANS"),
      File("../EVIL.ANS"),  // climbs: never listed
      File("ART/../../EVIL2.ANS"),
      File("/abs/ABS.ANS"),  // a leading "/" is no way out: the path starts at the top
      File("dos\\path\\BACK.ANS"),
      link,
      File("ART/LOGO.ANS"),  // the first of a name wins
      File("X"),
      File("X/UNDER.ANS"),  // "X" is a file
      File(""),
      File(std::string(pc::kArchivePathLimit + 1, 'L')),
      Folder("Long Folder Name"),
  };
  // One more "D/" level than kArchiveDepthLimit allows: with a limit of 8 the path holds 9
  // folders. The map expects no "D" folder at all, so the whole path is dropped, not cut short.
  std::string deep;
  for (size_t i = 0; i <= pc::kArchiveDepthLimit; ++i) deep += "D/";
  headers.push_back(File(deep + "DEEP.ANS"));

  pc::ArchiveListing listing;
  listing.Build(headers);
  // The root keeps header order: ART (made from ART/LOGO.ANS), DOT.ANS without its "./", ABS from
  // "/abs", DOS from the backslash path, the file X, and LONGFO~1 for the long folder name.
  // Folders are looked up by their archive spelling ("abs", "dos/path"), while the DOS names are
  // upper case.
  const std::map<std::string, std::string> expected = {
      {"", "ART/ DOT.ANS ABS/ DOS/ X LONGFO~1/"},
      {"ART", "LOGO.ANS"},
      {"abs", "ABS.ANS"},
      {"dos/path", "BACK.ANS"},
      {"X", "(none)"},
      {"Long Folder Name", ""},
      {"D", "(none)"},
  };
  for (const auto& [path, contents] : expected) EXPECT_EQ(Contents(listing, path), contents) << path;
  // The second ART/LOGO.ANS is ignored: the entry keeps header index 0 and the archive's own path.
  const pc::ArchiveEntry* logo = listing.FolderAt("ART")->Find("LOGO.ANS");
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->header, 0u);
  EXPECT_EQ(logo->path, "ART/LOGO.ANS");
}

TEST(ArchiveListing, StopsAtTheEntryLimit) {
  std::vector<pc::ArchiveHeader> headers;
  // 5000 distinct names at the root, so the cap, not a duplicate, decides how many are kept.
  for (int i = 0; i < 5000; ++i) headers.push_back(File("F" + std::to_string(i)));
  pc::ArchiveListing listing;
  listing.Build(headers);
  EXPECT_EQ(listing.FolderAt("")->entries.size(), pc::kArchiveHeaderLimit);
}

TEST(ArchiveListing, SignaturesOfTheFormatsRead) {
  struct Case {
    std::string head;
    bool archive;
  };
  // A zeroed 512-byte block with "ustar" at offset 257, the magic field of a POSIX tar header; no
  // other field is filled in.
  std::string tar(512, '\0');
  tar.replace(257, 5, "ustar");
  // "PK" alone is too short for either ZIP signature, and the empty head checks a zero-length
  // buffer.
  const Case cases[] = {
      {"PK\x03\x04rest", true},
      {"PK\x05\x06", true},
      {"Rar!\x1A\x07\x00", true},
      {"7z\xBC\xAF\x27\x1C", true},
      {"\x1F\x8B\x08", true},
      {"xx-lh5-", true},
      {tar, true},
      {"PK", false},
      {"\x1B[0mANSI art", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc::HasArchiveSignature(reinterpret_cast<const uint8_t*>(c.head.data()), c.head.size()), c.archive)
        << c.head;
  }
  // PACK.LZH shows the extension check ignores case; both "tgz" and the two-part "tar.gz" count.
  for (const char* name : {"pack.zip", "PACK.LZH", "p.lha", "p.rar", "p.7z", "p.tar", "p.tgz", "p.tar.gz"}) {
    EXPECT_TRUE(pc::HasArchiveExtension(name)) << name;
  }
  // "p.gz" is refused even though gzip bytes pass the signature check; "p.zip.txt" shows that only
  // the last extension counts.
  for (const char* name : {"p.gz", "p.ans", "zip", "p.zip.txt"}) EXPECT_FALSE(pc::HasArchiveExtension(name)) << name;
}

// ---- Archives made here -------------------------------------------------------------

struct Member {
  std::string path;
  std::string data;
  bool directory = false;
};

// An archive in `format` ("zip", "7zip", "ustar"), through `filter` ("" or
// "gzip"), its members encrypted when `passphrase` is given. `streamed`:
// sizes are not known ahead, so a ZIP gives them after each member's data.
std::string MakeArchive(const char* format, const char* filter, const std::vector<Member>& members,
                        const char* passphrase = nullptr, bool streamed = false) {
  std::string out;
  struct archive* a = archive_write_new();
  EXPECT_EQ(archive_write_set_format_by_name(a, format), ARCHIVE_OK) << archive_error_string(a);
  // An empty `filter` means the archive is written with no compression filter.
  if (*filter) {
    EXPECT_EQ(archive_write_add_filter_by_name(a, filter), ARCHIVE_OK);
  }
  if (passphrase != nullptr) {
    // The zipcrypt option belongs to the ZIP writer, so a passphrase only works with format "zip".
    EXPECT_EQ(archive_write_set_options(a, "zip:encryption=zipcrypt"), ARCHIVE_OK) << archive_error_string(a);
    EXPECT_EQ(archive_write_set_passphrase(a, passphrase), ARCHIVE_OK);
  }
  // Without this libarchive pads the last block to its block size, which would add zero bytes
  // after the archive.
  archive_write_set_bytes_in_last_block(a, 1);
  // The callback appends every byte to the string passed as client data and reports all `n` as
  // written.
  auto write = [](struct archive*, void* to, const void* bytes, size_t n) -> la_ssize_t {
    static_cast<std::string*>(to)->append(static_cast<const char*>(bytes), n);
    return static_cast<la_ssize_t>(n);
  };
  EXPECT_EQ(archive_write_open(a, &out, nullptr, write, nullptr), ARCHIVE_OK) << archive_error_string(a);
  for (const Member& m : members) {
    struct archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, m.path.c_str());
    archive_entry_set_filetype(e, m.directory ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(e, m.directory ? 0755 : 0644);
    // With no size set, the ZIP writer cannot put it in the local header ahead of the data.
    if (!streamed) archive_entry_set_size(e, static_cast<la_int64_t>(m.data.size()));
    // A fixed mtime keeps the archive bytes the same from run to run.
    archive_entry_set_mtime(e, 770000000, 0);
    EXPECT_EQ(archive_write_header(a, e), ARCHIVE_OK) << archive_error_string(a);
    // Folders and the empty members of ManyMembers get a header only.
    if (!m.data.empty()) archive_write_data(a, m.data.data(), m.data.size());
    archive_entry_free(e);
  }
  // Closing writes the trailing structures, such as the ZIP central directory, into `out`.
  EXPECT_EQ(archive_write_close(a), ARCHIVE_OK);
  archive_write_free(a);
  return out;
}

// A tar header alone, claiming `size` bytes that never follow.
std::string TarHeaderClaiming(const std::string& name, uint64_t size) {
  // Fields at their ustar offsets: name at 0, mode at 100, size at 124, mtime at 136, type '0'
  // (regular file) at 156, magic "ustar\0" and version "00" at 257 and 263.
  std::string h(512, '\0');
  h.replace(0, name.size(), name);
  h.replace(100, 7, "0000644");
  char field[16];
  // Eleven octal digits reach just under 8 GiB; 5 GiB is 5 << 30 = 5 * 8^10, written
  // "50000000000".
  std::snprintf(field, sizeof field, "%011llo", static_cast<unsigned long long>(size));
  h.replace(124, 11, field);
  h.replace(136, 11, "14000000000");
  h[156] = '0';
  h.replace(257, 6, std::string("ustar\0", 6));
  h.replace(263, 2, "00");
  // The checksum is summed with its own field read as eight spaces, as tar requires.
  h.replace(148, 8, "        ");
  unsigned sum = 0;
  for (unsigned char c : h) sum += c;
  std::snprintf(field, sizeof field, "%06o", sum);
  // Six octal digits and a NUL fill seven bytes, so the eighth keeps the space it was summed with.
  h.replace(148, 7, std::string(field, 6) + '\0');
  return h;
}

// Escape sequences and CRLF line ends; the seek and text-line checks below rely on it ending "line
// two\r\n".
const std::string kLogo = "\x1B[2J\x1B[1;33mLogo\x1B[0m\r\nline two\r\n";
const std::string kRip = "|c0F|C0A0A05\n";

// "rip/" is listed as a folder of its own, while "more/" and "more/deeper/" exist only through the
// path of LAST.ANS.
const std::vector<Member> kPack = {
    {"FILE_ID.DIZ", "Monthly pack\r\n"},
    {"LOGO.ANS", kLogo},
    {"Long Name Piece.ans", "long"},
    {"rip/", "", true},
    {"rip/PIC.RIP", kRip},
    {"more/deeper/LAST.ANS", "last"},
};

// Every file under `dir` with its bytes, to show that nothing was written.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    // Folders map to "<dir>", so a new empty folder also changes the snapshot.
    files[fs::relative(e.path(), dir).string()] = e.is_regular_file() ? ReadFile(e.path()) : "<dir>";
  }
  return files;
}

class ArchiveFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // `dir_` sits inside `root_`, so Snapshot(root_) also sees anything written next to the
    // working directory.
    root_ = test_files::FreshDir("archives");
    dir_ = root_ / "here";
    fs::create_directories(dir_);
    files_.SetArchiveReader(&pc::LibArchiveReader());
    files_.Reset(dir_);
  }
  void TearDown() override { fs::remove_all(root_); }
  void Put(const std::string& name, const std::string& bytes) { std::ofstream(dir_ / name, std::ios::binary) << bytes; }

  // "NAME attr size" for each entry the search finds.
  std::vector<std::string> List(const char* pattern = "*.*", uint8_t attr = pc::kAttrDirectory | pc::kAttrHidden) {
    std::vector<std::string> out;
    pc::SearchRec rec;
    // FindFirst and FindNext return 0 while a match remains; any other code ends the list.
    for (int rc = files_.FindFirst(pattern, attr, rec); rc == 0; rc = files_.FindNext(rec)) {
      out.push_back(std::string(rec.Name()) + " " + std::to_string(rec.attr) + " " + std::to_string(rec.size));
    }
    return out;
  }
  // The member's bytes, or "error N".
  std::string Read(const char* name) {
    pc::ByteFile f;
    // Errors come back as "error N" so tests compare DOS codes, such as 2 for file not found and 5
    // for access denied.
    if (int e = files_.OpenRead(name, f)) return "error " + std::to_string(e);
    uint32_t size = 0;
    EXPECT_EQ(f.Size(size), 0);
    // The member is read in one call, sized by Size, and the read must fill it completely.
    std::string bytes(size, '\0');
    size_t done = 0;
    EXPECT_EQ(f.Read({reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()}, done), 0);
    EXPECT_EQ(done, size);
    EXPECT_EQ(f.Close(), 0);
    return bytes;
  }

  fs::path root_, dir_;
  pc::DosFiles files_;
};

struct FormatCase {
  const char* name;
  const char* format;
  const char* filter;
  // Set only for the ZIP written without sizes ahead of each member.
  bool streamed = false;
};

TEST_F(ArchiveFilesTest, BrowsedAndReadLikeDirectoriesInEachFormat) {
  const FormatCase formats[] = {{"PACK.ZIP", "zip", ""},
                                {"PACK.7Z", "7zip", ""},
                                {"PACK.TAR", "ustar", ""},
                                {"pack.tar.gz", "ustar", "gzip"},
                                {"STREAMED.ZIP", "zip", "", true}};
  for (const FormatCase& f : formats) {
    SCOPED_TRACE(f.name);
    // Each format starts from an empty directory, so only the one archive is listed.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Put(f.name, MakeArchive(f.format, f.filter, kPack, nullptr, f.streamed));
    files_.Reset(dir_);
    const auto before = Snapshot(root_);
    const std::vector<std::string> host = List();
    // ".", ".." and the archive.
    ASSERT_EQ(host.size(), 3u);
    // The DOS name depends on the format's file name ("pack.tar.gz" gets a short name), so it is
    // taken from the listing.
    const std::string dos = host[2].substr(0, host[2].find(' '));
    // 16 is the DOS directory attribute and a directory's size is 0.
    EXPECT_EQ(host[2], dos + " 16 0") << "an archive is a directory";

    ASSERT_EQ(files_.ChangeDir(dos), 0);
    EXPECT_TRUE(files_.in_archive());
    // Entries come in name order, not archive order: kPack lists "rip/" before "more/", yet MORE
    // comes first. 32 is the archive attribute every member file carries.
    EXPECT_EQ(List(), (std::vector<std::string>{". 16 0", ".. 16 0", "FILE_ID.DIZ 32 14",
                                                "LOGO.ANS 32 " + std::to_string(kLogo.size()), "LONGNA~1.ANS 32 4",
                                                "MORE 16 0", "RIP 16 0"}));
    // Attribute 0 excludes directories, so ".", "..", MORE and RIP drop out.
    EXPECT_EQ(List("*.ANS", 0),
              (std::vector<std::string>{"LOGO.ANS 32 " + std::to_string(kLogo.size()), "LONGNA~1.ANS 32 4"}));
    // The lower-case name still finds LOGO.ANS.
    EXPECT_EQ(Read("logo.ans"), kLogo);
    EXPECT_EQ(Read("LONGNA~1.ANS"), "long");
    EXPECT_EQ(Read("RIP"), "error 5");
    EXPECT_EQ(Read("NONE.ANS"), "error 2");

    // Seek and a text read, from memory.
    pc::ByteFile bytes;
    ASSERT_EQ(files_.OpenRead("LOGO.ANS", bytes), 0);
    // Four bytes before the end; the 8-byte read stops there, so `done` is 4.
    ASSERT_EQ(bytes.Seek(static_cast<uint32_t>(kLogo.size()) - 4), 0);
    std::array<uint8_t, 8> tail{};
    size_t done = 0;
    ASSERT_EQ(bytes.Read(tail, done), 0);
    EXPECT_EQ(std::string(tail.begin(), tail.begin() + done), "wo\r\n");
    pc::TextReader text;
    ASSERT_EQ(files_.OpenText("LOGO.ANS", text), 0);
    std::array<char, 80> line{};
    size_t length = 0;
    // The first line holds the escape codes; the second comes back without its CRLF.
    ASSERT_EQ(text.ReadLine(line, length), 0);
    ASSERT_EQ(text.ReadLine(line, length), 0);
    EXPECT_EQ(std::string(line.data(), length), "line two");

    // Nothing is ever written into an archive.
    pc::TextWriter writer;
    // Refused whether the name is new or names an existing member.
    EXPECT_EQ(files_.CreateText("NEW.TXT", writer), pc::kDosAccessDenied);
    EXPECT_EQ(files_.CreateText("LOGO.ANS", writer), pc::kDosAccessDenied);

    // Folders, the ones the archive never listed too, and ".." back out.
    ASSERT_EQ(files_.ChangeDir("MORE"), 0);
    ASSERT_EQ(files_.ChangeDir("DEEPER"), 0);
    EXPECT_EQ(List(), (std::vector<std::string>{". 16 0", ".. 16 0", "LAST.ANS 32 4"}));
    EXPECT_EQ(Read("LAST.ANS"), "last");
    // A member file is not a folder: path not found.
    EXPECT_EQ(files_.ChangeDir("LAST.ANS"), pc::kDosPathNotFound);
    ASSERT_EQ(files_.ChangeDir(".."), 0);
    ASSERT_EQ(files_.ChangeDir(".."), 0);
    ASSERT_EQ(files_.ChangeDir("RIP"), 0);
    EXPECT_EQ(Read("PIC.RIP"), kRip);
    ASSERT_EQ(files_.ChangeDir(".."), 0);
    // The ".." at the archive's root leaves it for the host directory.
    ASSERT_EQ(files_.ChangeDir(".."), 0);
    EXPECT_FALSE(files_.in_archive());
    EXPECT_EQ(files_.current_directory(), dir_);
    EXPECT_EQ(List(), host);
    EXPECT_EQ(Snapshot(root_), before);
  }
}

TEST_F(ArchiveFilesTest, PlainFilesUnlessArchiveAndReaderAgree) {
  const std::string zip = MakeArchive("zip", "", kPack);
  Put("NOTZIP.ZIP", "just text");  // the name says archive, the bytes do not
  Put("ZIPPED.ANS", zip);          // the bytes say archive, the name does not
  Put("EMPTY.ZIP", "");
  Put("REAL.ZIP", zip);
  Put("FROMCD.ZIP", zip);
  // Read-only on the host, yet it is still listed as a directory below.
  fs::permissions(dir_ / "FROMCD.ZIP", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Entering needs both an archive extension and an archive signature: NOTZIP.ZIP and EMPTY.ZIP
  // fail on bytes, ZIPPED.ANS on its name, and all three stay files (32).
  EXPECT_EQ(List(),
            (std::vector<std::string>{". 16 0", ".. 16 0", "EMPTY.ZIP 32 0", "FROMCD.ZIP 16 0", "NOTZIP.ZIP 32 9",
                                      "REAL.ZIP 16 0", "ZIPPED.ANS 32 " + std::to_string(zip.size())}));
  EXPECT_EQ(files_.ChangeDir("NOTZIP.ZIP"), pc::kDosPathNotFound);
  // Without a reader an archive is the file it is.
  files_.SetArchiveReader(nullptr);
  // With no reader set, REAL.ZIP is listed as a file with its real size.
  EXPECT_EQ(List("REAL.ZIP"), (std::vector<std::string>{"REAL.ZIP 32 " + std::to_string(zip.size())}));
  EXPECT_EQ(files_.ChangeDir("REAL.ZIP"), pc::kDosPathNotFound);
}

// ---- Damaged and hostile archives ---------------------------------------------------

std::string Encrypted() { return MakeArchive("zip", "", {{"SECRET.ANS", kLogo}, {"OPEN.TXT", "x"}}, "sesame"); }

// Empty members named F0.ANS up to F<count-1>.ANS.
std::string ManyMembers(int count) {
  std::vector<Member> members;
  for (int i = 0; i < count; ++i) members.push_back({"F" + std::to_string(i) + ".ANS", ""});
  return MakeArchive("zip", "", members);
}

struct BadCase {
  const char* what;
  std::string bytes;
  int enter;         // ChangeDir's answer
  size_t listed;     // entries found inside, "." and ".." included
  const char* open;  // a member to open, or ""
  int open_result;
};

TEST_F(ArchiveFilesTest, DamagedAndHostileArchivesHurtNothing) {
  const std::string good = MakeArchive("zip", "", kPack);
  // The search starts at offset 4 to skip the first local header at offset 0, so this begins at
  // the second member.
  const std::string second_member_on = good.substr(good.find("PK\x03\x04", 4));
  const BadCase cases[] = {
      {"garbage after the signature", "PK\x03\x04" + std::string(200, '\xA5'), pc::kDosAccessDenied, 0, "", 0},
      {"cut in the middle of its second member", good.substr(0, good.find("PK\x03\x04", 4) + 40), 0, 3, "FILE_ID.DIZ",
       0},
      {"its first member gone", "PK\x03\x04" + second_member_on.substr(4, 10), pc::kDosAccessDenied, 0, "", 0},
      // Read from the front, the listing cannot get past data it cannot
      // decrypt: what came before is listed.
      {"an encrypted member", Encrypted(), 0, 3, "SECRET.ANS", pc::kDosAccessDenied},
      {"a member claiming 5 GiB", TarHeaderClaiming("HUGE.ANS", 5ull << 30), 0, 3, "HUGE.ANS", pc::kDosAccessDenied},
      {"a member just over the limit", TarHeaderClaiming("BIG.ANS", pc::kArchiveMemberLimit + 1), 0, 3, "BIG.ANS",
       pc::kDosAccessDenied},
      {"a member of unknown size past the limit",
       MakeArchive("zip", "", {{"BIG.ANS", std::string(pc::kArchiveMemberLimit + 1, '\0')}, {"NEXT.ANS", "x"}}, nullptr,
                   true),
       0, 3, "BIG.ANS", pc::kDosAccessDenied},
      {"more members than are listed", ManyMembers(5000), 0, 2 + pc::kArchiveHeaderLimit, "F4095.ANS", 0},
      {"paths that climb or start at the root",
       MakeArchive("ustar", "", {{"../../ESCAPED.ANS", "x"}, {"/tmp/ROOTED.ANS", "y"}, {"OK.ANS", "z"}}), 0, 4,
       "OK.ANS", 0},
      {"an archive inside", MakeArchive("zip", "", {{"INNER.ZIP", good}}), 0, 3, "INNER.ZIP", 0},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Put("BAD.TAR", c.bytes);
    // Only the ZIP bytes get a .ZIP name; the tar cases keep .TAR, since a name and signature that
    // disagree would leave the file a plain file.
    if (c.bytes.rfind("PK", 0) == 0) fs::rename(dir_ / "BAD.TAR", dir_ / "BAD.ZIP");
    const std::string name = fs::exists(dir_ / "BAD.ZIP") ? "BAD.ZIP" : "BAD.TAR";
    files_.Reset(dir_);
    const auto before = Snapshot(root_);
    // Every case lists as a directory, even pure garbage, while entering may still fail.
    EXPECT_EQ(List(), (std::vector<std::string>{". 16 0", ".. 16 0", name + " 16 0"}));
    ASSERT_EQ(files_.ChangeDir(name), c.enter);
    // Checks inside run only for the cases that open.
    if (c.enter == 0) {
      EXPECT_EQ(List().size(), c.listed);
      if (*c.open) {
        const std::string read = Read(c.open);
        // A read that succeeds counts as 0, so open_result 0 means the member was readable.
        EXPECT_EQ(read.rfind("error ", 0) == 0 ? std::stoi(read.substr(6)) : 0, c.open_result) << read;
      }
      // A nested archive is a file: read, never entered.
      EXPECT_EQ(files_.ChangeDir("INNER.ZIP"), pc::kDosPathNotFound);
      EXPECT_EQ(files_.ChangeDir(".."), 0);
    }
    EXPECT_FALSE(files_.in_archive());
    EXPECT_EQ(Snapshot(root_), before);
    // Nothing in any case is extracted onto the host, neither at the rooted path nor above
    // `root_`.
    EXPECT_FALSE(fs::exists("/tmp/ROOTED.ANS"));
    EXPECT_FALSE(fs::exists(root_.parent_path() / "ESCAPED.ANS"));
  }
}

// ---- The viewer inside a pack ---------------------------------------------------------

// Runs the viewer headless in `dir` with `keys`, its screens into `dumps`.
Outcome RunViewerIn(const fs::path& dir, const fs::path& dumps, const std::string& keys) {
  fs::create_directories(dumps);
  // Standard error goes into the dumps folder so a failing run can print it.
  return RunHeadlessProgram(
      "viewer", dir, {"CORVANTH_DUMP_DIR=" + dumps.string(), "CORVANTH_KEYS=" + keys, "CORVANTH_DATE=1994-06-01"},
      dumps / "stderr.txt");
}

std::string Row(const fs::path& snap, int row) {
  std::string text = ReadFile(snap.string() + ".txt");
  size_t at = 0;
  // Row 1 starts at offset 0; each step moves past the next newline.
  for (int r = 1; r < row && at != std::string::npos; ++r) at = text.find('\n', at) + 1;
  return text.substr(at, text.find('\n', at) - at);
}

class ViewerInArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override { root_ = test_files::FreshDir("viewer-archives"); }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

// The same pack unpacked and packed: every display of a member is the
// display of the file, in each view mode, and a RIP member in a folder.
TEST_F(ViewerInArchiveTest, APackShowsAsItsUnpackedFilesWould) {
  const fs::path demo = fs::path(CORVANTH_SOURCE_DIR) / "demo";
  std::vector<Member> members;
  for (const char* name : {"CORVLOGO.ANS", "CRVMEMB.ANS", "FILE_ID.DIZ"}) {
    members.push_back({name, ReadFile(demo / name)});
  }
  members.push_back({"RIP/DUSKRAVN.RIP", ReadFile(demo / "DUSKRAVN.RIP")});
  // The same members go into a plain folder and into one ZIP in another folder, so the two runs
  // can be compared screen by screen.
  const fs::path plain = root_ / "plain", packed = root_ / "packed";
  fs::create_directories(plain / "RIP");
  fs::create_directories(packed);
  for (const Member& m : members) std::ofstream(plain / m.path, std::ios::binary) << m.data;
  // The long name with spaces is later expected to show as PACK19~1.ZIP.
  std::ofstream(packed / "Pack 1994-06.zip", std::ios::binary) << MakeArchive("zip", "", members);
  const auto before = Snapshot(packed);

  // ".", "..", RIP, CORVLOGO.ANS, CRVMEMB.ANS: the logo in the three modes,
  // the 80x50 piece, then into RIP for its picture and back up.
  const std::string shows = "Down Down Down Enter snap=logo25 X V Enter snap=logo50 X V Enter snap=logomini X V "
                            "Down Enter snap=memb X Up Up Enter Down Down Enter snap=rip X Up Enter snap=top ";
  // The host run starts in the files themselves; the archive run first enters the pack and, after
  // the shared keys, moves down to leave it.
  const Outcome host = RunViewerIn(plain, root_ / "host", shows + "Esc");
  ASSERT_EQ(host.status, 0) << host.stderr_text;
  const Outcome archive = RunViewerIn(packed, root_ / "archive",
                                      "Down Down snap=outside Enter snap=inside " + shows + "Down Enter snap=out Esc");
  ASSERT_EQ(archive.status, 0) << archive.stderr_text;

  for (const char* snap : {"logo25", "logo50", "logomini", "memb", "rip", "top"}) {
    for (const char* ext : {".txt", ".attr", ".png"}) {
      const std::string a = ReadFile(root_ / "host" / (std::string(snap) + ext));
      // An empty host file would match an empty archive file, so the text and image dumps must
      // have content; the attribute dump alone may be empty.
      EXPECT_FALSE(a.empty() && std::string(ext) != ".attr") << snap << ext;
      EXPECT_EQ(ReadFile(root_ / "archive" / (std::string(snap) + ext)), a) << snap << ext;
    }
  }
  const fs::path dumps = root_ / "archive";
  // Row 14 of the browser shows the same thing before entering the pack and after leaving it.
  EXPECT_EQ(Row(dumps / "outside", 14).substr(0, 40), Row(dumps / "out", 14).substr(0, 40));
  EXPECT_NE(Row(dumps / "outside", 14).find("PACK19~1.ZIP"), std::string::npos) << Row(dumps / "outside", 14);
  EXPECT_NE(Row(dumps / "outside", 14).find("<Directory>"), std::string::npos);
  EXPECT_NE(Row(dumps / "inside", 14).find("RIP "), std::string::npos) << Row(dumps / "inside", 14);
  EXPECT_NE(Row(dumps / "inside", 15).find("CORVLOGO.ANS"), std::string::npos) << Row(dumps / "inside", 15);
  // Browsing and viewing leave no file beside the pack.
  EXPECT_EQ(Snapshot(packed), before) << "nothing is written beside the pack";
}

// The first half: its directory, at the end, is gone.
std::string Truncated(const std::string& bytes) { return bytes.substr(0, bytes.size() / 2); }

struct ViewerBadCase {
  const char* name;
  std::string bytes;
  const char* keys;
  // The two outcomes in the cases are "Can't enter" when the archive itself cannot be opened and
  // "Can't locate" when a member inside cannot be read.
  const char* message;  // the first row of the screen snapped as "result"
};

TEST_F(ViewerInArchiveTest, BadArchivesGiveTheBrowsersMessages) {
  const ViewerBadCase cases[] = {
      {"CORRUPT.ZIP", "PK\x03\x04" + std::string(300, '\x5A'), "Down Down Enter snap=result X Esc",
       "Can't enter CORRUPT.ZIP..."},
      {"CUT.7Z", Truncated(MakeArchive("7zip", "", kPack)), "Down Down Enter snap=result X Esc",
       "Can't enter CUT.7Z..."},
      {"HUGE.TAR", TarHeaderClaiming("HUGE.ANS", 4ull << 30), "Down Down Enter Down Down Enter snap=result X Esc",
       "Can't locate HUGE.ANS..."},
      {"SECRET.ZIP", Encrypted(), "Down Down Enter Down Down Enter snap=result X Esc", "Can't locate SECRET.ANS..."},
  };
  for (const ViewerBadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own art and dump folders, so one case's snapshots never mix with
    // another's.
    const fs::path dir = root_ / c.name / "art", dumps = root_ / c.name / "dumps";
    fs::create_directories(dir);
    std::ofstream(dir / c.name, std::ios::binary) << c.bytes;
    const auto before = Snapshot(dir);
    const Outcome run = RunViewerIn(dir, dumps, c.keys);
    EXPECT_EQ(run.status, 0) << run.stderr_text;
    std::string first = Row(dumps / "result", 1);
    // Screen rows are padded with spaces to 80 columns, so the trailing ones are trimmed before
    // the compare.
    first.erase(first.find_last_not_of(' ') + 1);
    EXPECT_EQ(first, c.message);
    EXPECT_EQ(Snapshot(dir), before);
  }
}

}  // namespace
