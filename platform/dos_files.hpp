// The DOS file services the programs see: a DOS view of a host directory
// tree with 8.3 upper-case names, attribute bytes, wildcard search, a current
// directory of its own and DOS error numbers.
//
// Names reach the host only through this layer. A name coming from a program
// (or typed by its user) is looked up among the entries of the current
// directory's listing and never becomes a host path by itself; the only host
// names built from program input are a new file's, which must be a plain,
// valid 8.3 name, and the hidden name a file is written under before it
// takes its own, made from its DOS name. So a program cannot reach outside
// the current directory except by changing directory one step at a time, as
// DOS would.
//
// Once an archive reader is set, an archive (ZIP, LHA/LZH, RAR, 7z, tar,
// tar.gz: by its extension, then its first bytes) is listed as a directory
// and entered like one. Its
// members are listed from memory and read into memory when opened; nothing
// in an archive is ever written, and nothing of it reaches the host's file
// system (see platform/archive.hpp).
//
// Every operation returns 0 or a DOS error number (kDos*). Files are RAII
// handles, closed when they go out of scope, including when a ProgramExit
// unwinds the program. A text file being written replaces its name whole, at
// its Close and not before: one abandoned on the way (a run-time error,
// Ctrl-Break, a signal) leaves the file of that name as it was.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/archive.hpp"
#include "platform/dos_names.hpp"

namespace pc {

// DOS error numbers as the programs report them.
inline constexpr int kDosOk = 0;
inline constexpr int kDosFileNotFound = 2;
inline constexpr int kDosPathNotFound = 3;
inline constexpr int kDosTooManyOpenFiles = 4;
inline constexpr int kDosAccessDenied = 5;
inline constexpr int kDosInvalidHandle = 6;
inline constexpr int kDosNoMoreFiles = 18;
inline constexpr int kDosReadError = 100;
inline constexpr int kDosWriteError = 101;
inline constexpr int kDosFileNotOpen = 103;

// Attribute bits of a directory entry.
inline constexpr uint8_t kAttrReadOnly = 0x01;
inline constexpr uint8_t kAttrHidden = 0x02;
inline constexpr uint8_t kAttrSystem = 0x04;
inline constexpr uint8_t kAttrVolume = 0x08;
inline constexpr uint8_t kAttrDirectory = 0x10;
inline constexpr uint8_t kAttrArchive = 0x20;
inline constexpr uint8_t kAttrAnyFile = 0x3F;

// What a failed host call was doing, for the errno translation.
enum class IoContext { OpenFile, Directory, Read, Write };

// The DOS number for a host errno: ENOENT is "file not found" when opening a
// file and "path not found" for a directory, EIO is a read or write error
// depending on the direction, and so on.
int DosErrorFromErrno(int err, IoContext context);

// One result of a directory search, as the search record (DTA) holds it.
struct SearchRec {
  uint8_t attr = 0;
  uint32_t size = 0;            // host sizes above 4 GiB - 1 read 0xFFFFFFFF
  std::array<char, 13> name{};  // "NAME.EXT", NUL-terminated

  std::string_view Name() const { return {name.data(), NameLength()}; }

 private:
  friend class DosFiles;
  struct Entry {
    std::array<char, 13> name{};
    uint8_t attr = 0;
    uint32_t size = 0;
  };
  size_t NameLength() const;

  // The search in progress: a snapshot of the directory taken by FindFirst.
  std::shared_ptr<const std::vector<Entry>> listing_;
  size_t next_ = 0;
  std::string pattern_;
  uint8_t search_attr_ = 0;
};

// The operations a test can make fail (see DosFiles::InjectFault).
enum class DosOp { Find, ChDir, Open, Seek, Read, Close, Create, Write };

class DosFiles;

// What every open file has: the host file behind it (or, for a member of an
// archive, its bytes in memory), the DOS name it was opened by, and the
// services it came from (whose injected faults it answers to). Move-only; a handle still open when destroyed or
// assigned over is closed, and the derived handles add what closing means to them.
class FileHandle {
 public:
  bool is_open() const { return fd_ >= 0 || memory_ != nullptr; }
  // The DOS name it was opened by, upper case.
  const std::string& name() const { return name_; }

 protected:
  friend class DosFiles;
  FileHandle() = default;
  FileHandle(FileHandle&& other) noexcept;
  // Closes this handle's file, then takes the other's.
  FileHandle& operator=(FileHandle&& other) noexcept;
  ~FileHandle();

  // The injected error for `op` on this file, or 0.
  int Fault(DosOp op) const;
  // Closes the file: 0, or the DOS error of a failed close.
  int CloseFile();
  // Reads what is there up to `size` bytes at the file position (0 at the
  // end); `done` is how many arrived.
  int ReadSome(void* into, size_t size, size_t& done);
  int SizeNow(uint32_t& size) const;
  int SeekTo(uint32_t position);

  int fd_ = -1;
  std::string name_;
  const DosFiles* owner_ = nullptr;
  std::unique_ptr<const std::vector<uint8_t>> memory_;  // a member of an archive
  size_t memory_pos_ = 0;
};

// A file open for reading as bytes. Move-only; closes itself.
class ByteFile : public FileHandle {
 public:
  ByteFile() = default;
  ByteFile(ByteFile&&) noexcept = default;
  ByteFile& operator=(ByteFile&&) noexcept = default;

  // The size now, clamped to 32 bits.
  int Size(uint32_t& size) const;
  // Moves to byte `position` from the start (past the end is allowed, as
  // with DOS; a read there delivers nothing).
  int Seek(uint32_t position);
  // Reads up to `buffer.size()` bytes; `done` is how many arrived, fewer only
  // at the end of the file.
  int Read(std::span<uint8_t> buffer, size_t& done);
  int Close();

 private:
  friend class DosFiles;
};

// A text file open for reading by lines. Move-only; closes itself.
// A line ends at LF, CR LF or a lone CR; a Ctrl-Z byte ends the file, as in
// DOS text files.
class TextReader : public FileHandle {
 public:
  TextReader() = default;
  TextReader(TextReader&& other) noexcept = default;
  TextReader& operator=(TextReader&& other) noexcept = default;

  // Whether the end of the text has been reached.
  int AtEnd(bool& at_end);
  // Reads the next line into `out` (without its line end); `length` is the
  // number of characters stored. Characters beyond `out.size()` are skipped,
  // as a string variable of that size would drop them. At the end of the
  // text it delivers an empty line.
  int ReadLine(std::span<char> out, size_t& length);
  int Close();

 private:
  friend class DosFiles;
  // Makes a byte available unless the file has ended; 0 or an error number.
  int Fill();
  std::array<char, 4096> buffer_{};
  size_t pos_ = 0, fill_ = 0;
  bool ended_ = false;
};

// A text file open for writing. Move-only. What is written goes to a new
// file beside the name, which Close puts in the name's place in one rename;
// until then the file of that name, if any, stays exactly as it was. Closed
// any other way (Discard, destroyed, assigned over) the new file is removed.
// Output is buffered, so a write error (a full disk) may surface at a later
// write or at Close.
class TextWriter : public FileHandle {
 public:
  TextWriter() = default;
  TextWriter(TextWriter&& other) noexcept;
  TextWriter& operator=(TextWriter&& other) noexcept;
  ~TextWriter();

  // The bytes as they are.
  int Write(std::string_view bytes);
  // The bytes as they are, then CR LF.
  int WriteLine(std::string_view bytes);
  // Flushes, closes, and puts the file in place of its name. The file is
  // closed either way; on an error (the first one is returned) nothing is
  // put in place and the new file is removed.
  int Close();
  // Closes without putting anything in place: the new file is removed and
  // the file of that name stays as it was.
  void Discard();

 private:
  friend class DosFiles;
  int Flush();
  std::array<char, 4096> buffer_{};
  size_t fill_ = 0;
  std::string temp_path_;    // the new file, written
  std::string target_path_;  // the name it takes at Close
};

class DosFiles {
 public:
  DosFiles();
  DosFiles(const DosFiles&) = delete;
  DosFiles& operator=(const DosFiles&) = delete;

  // Makes `start` the current directory and forgets every alias. Injected
  // faults stay until ClearFaults.
  void Reset(const std::filesystem::path& start);
  void Reset();  // the process's current directory

  // The host directory behind the current directory; inside an archive,
  // the directory that holds the archive.
  const std::filesystem::path& current_directory() const { return cwd_; }
  // Whether the current directory is inside an archive.
  bool in_archive() const { return archive_ != nullptr; }

  // Lets archives be listed as directories and entered, read by `reader`
  // (null: archives are plain files, as they are until this is called).
  // Stays through Reset.
  void SetArchiveReader(ArchiveReader* reader);

  // ---- Directory search -------------------------------------------------
  // Searches the current directory. `pattern` is a name with wildcards; a
  // pattern with a drive or directory part ("/", "\" or ":") is refused with
  // kDosPathNotFound, since programs only ever search where they stand.
  // Nothing matching gives kDosNoMoreFiles; a current directory that has gone
  // gives kDosPathNotFound. Entries come "." and ".." first, then by name.
  // `search_attr`: bits 0 and 5 are ignored; an entry is returned when its
  // hidden, system and directory bits are all among the requested ones.
  int FindFirst(std::string_view pattern, uint8_t search_attr, SearchRec& rec);
  int FindNext(SearchRec& rec);

  // The DOS name (an alias for a long or invalid name) that the current
  // directory's entry `host_name` goes by; kDosFileNotFound when there is
  // no such entry. For a file named on the command line.
  int DosNameOf(std::string_view host_name, std::string& dos_name);

  // ---- Current directory -------------------------------------------------
  // `name` is an entry of the current directory, "." or "..". ".." of the
  // host's root stays there; ".." of an archive's top leads back to the
  // directory that holds it. Fails with kDosPathNotFound when there is no
  // such directory and kDosAccessDenied when it cannot be read or entered
  // (an archive that cannot be listed: damaged, or not an archive at all).
  int ChangeDir(std::string_view name);

  // ---- Files -------------------------------------------------------------
  // Opens an existing file of the current directory by its DOS name (its
  // alias included). Directories and entries with the system attribute (a
  // FIFO, a device, a dangling link) are refused with kDosAccessDenied, and
  // so are members of an archive that are larger than kArchiveMemberLimit
  // or encrypted; a member's damaged data is kDosReadError.
  int OpenRead(std::string_view name, ByteFile& file);
  int OpenText(std::string_view name, TextReader& file);
  // Opens a text file for writing that replaces `name` at Close (see
  // TextWriter). An existing entry of that DOS name is replaced under its
  // host name, unless it is a directory, a system entry or read-only
  // (kDosAccessDenied). The entry is judged as the listing shows it, a
  // symbolic link by what it points to; the rename then replaces the link
  // itself, and what it pointed to is never written. The replacement keeps
  // the permission bits of the file it replaces. A new file must have a
  // valid 8.3 name (else kDosPathNotFound) and appears under that name in
  // upper case. The file written meanwhile is a hidden entry beside it
  // (".NAME.EXT.<process>-<n>.tmp"), so the directory must take new files.
  // Inside an archive every name is refused with kDosAccessDenied.
  int CreateText(std::string_view name, TextWriter& file);

  // ---- Fault injection (tests) -------------------------------------------
  // Makes `op` on `dos_name` (case-insensitive; the name a file was opened
  // by for Seek, Read, Close and Write; the pattern for Find; empty for any
  // name) fail with `dos_error` until ClearFaults.
  void InjectFault(DosOp op, std::string_view dos_name, int dos_error);
  void ClearFaults();
  // The injected error for `op` on `upper_name`, or 0.
  int FaultFor(DosOp op, std::string_view upper_name) const;

 private:
  // Sorts a directory's listing and hands its first match to `rec`.
  int StartSearch(std::shared_ptr<std::vector<SearchRec::Entry>> listing, std::string upper, uint8_t search_attr,
                  SearchRec& rec);
  struct HostEntry {
    std::string host_name;
    uint8_t attr;
    uint32_t size;
  };

  // The DOS names of a host directory, kept for the whole run so that an
  // alias means the same file every time it is seen.
  DosNameTable& NamesOf(const std::filesystem::path& dir);
  // Reads the host directory, names any new entries and returns every entry
  // with its attributes; an errno on failure.
  int ScanDirectory(const std::filesystem::path& dir, std::vector<HostEntry>& out, DosNameTable*& names);
  // The host name behind DOS name `upper` in the current directory (rescanning
  // once if it is not known yet), or "" with the DOS error in `error`.
  std::string HostNameOf(const std::string& upper, int& error);
  int OpenForReading(std::string_view name, DosOp op, int& fd, std::string& upper);
  // Opens a host file of the current directory for reading; `host` is its
  // host name. 0 or a DOS error.
  int OpenHostFile(const std::string& host, int& fd);
  // The member `upper` of the current folder of the archive, read whole.
  int ReadMember(const std::string& upper, std::unique_ptr<const std::vector<uint8_t>>& bytes);
  int FindInArchive(std::string upper, uint8_t search_attr, SearchRec& rec);
  int ChangeDirInArchive(const std::string& upper);
  int EnterArchive(const std::string& host);
  // Back on the host; the reader lets go of the archive.
  void LeaveArchive();
  // Opens `name` for reading into a ByteFile or TextReader.
  template <typename File>
  int OpenInto(std::string_view name, File& file);

  // The archive entered and the folder inside it ("" for its top).
  struct ArchiveState {
    std::string host_name;  // in cwd_
    ArchiveListing listing;
    std::string folder;
  };

  std::filesystem::path cwd_;
  std::unique_ptr<ArchiveState> archive_;
  ArchiveReader* archive_reader_ = nullptr;
  std::unordered_map<std::string, DosNameTable> names_;
  unsigned temp_serial_ = 0;  // tells apart the new files of this process
  struct Fault {
    DosOp op;
    std::string name;
    int error;
  };
  std::vector<Fault> faults_;
};

// The file services of this process.
DosFiles& dos_files();

}  // namespace pc
