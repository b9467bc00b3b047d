/*
 * Maps the DOS file services onto host directories, and onto an archive's members once one is
 * entered. DosFiles keeps the current host directory, a DosNameTable per directory that gives host
 * names their DOS names, the state of an entered archive, and injected faults, which most
 * operations consult before anything else. A search takes a sorted snapshot into a SearchRec,
 * which FindNext walks. Opening resolves a DOS name to a host name, rescanning once when it is
 * unknown, and hands back a handle that reads from a descriptor or from a member held in memory.
 * TextWriter writes a hidden temporary file that replaces the target only at Close.
 */
#include "platform/dos_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace pc {
namespace {

// Sizes at or below zero read as 0, and anything past 32 bits saturates. A 5 GiB file therefore
// reports 0xFFFFFFFF rather than wrapping to 1 GiB.
uint32_t Clamp32(off_t size) {
  if (size <= 0) return 0;
  return static_cast<uint64_t>(size) > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
}

// The attribute byte and DOS size of a host entry; `st` is null when the
// entry cannot be followed (a dangling link).
std::pair<uint8_t, uint32_t> AttributesOf(const std::string& host_name, const struct stat* st) {
  uint8_t attr = 0;
  uint32_t size = 0;
  if (st == nullptr) {
    attr = kAttrSystem;
  } else if (S_ISDIR(st->st_mode)) {
    attr = kAttrDirectory;
  } else if (S_ISREG(st->st_mode)) {
    attr = kAttrArchive;
    size = Clamp32(st->st_size);
  } else {
    // FIFOs, sockets and devices: the system bit keeps them out of every
    // ordinary search and every open.
    attr = kAttrSystem;
  }
  // Only the owner's write bit decides read-only, and a dangling link has no mode to test, so it
  // never gets the bit. A leading dot hides an entry.
  if (st != nullptr && (st->st_mode & S_IWUSR) == 0) attr |= kAttrReadOnly;
  if (!host_name.empty() && host_name[0] == '.') attr |= kAttrHidden;
  return {attr, size};
}

// Whether the regular file `name` in the directory `dfd` starts like an
// archive. Non-blocking, so that an entry swapped for a FIFO cannot hang.
bool IsArchiveAt(int dfd, const std::string& name) {
  const int fd = ::openat(dfd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // The type is judged with fstat on the descriptor actually opened, so a name replaced since
  // readdir is judged by what it is now.
  const bool archive = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && LooksLikeArchive(fd);
  ::close(fd);
  return archive;
}

// Copies at most 12 bytes into a zero-filled array of 13, so the last byte stays NUL for strnlen
// and strcmp.
void CopyName(std::array<char, 13>& to, std::string_view from) {
  to.fill('\0');
  std::copy_n(from.begin(), std::min<size_t>(from.size(), 12), to.begin());
}

// Repeats the call only while it fails with EINTR. Any other failure comes back with errno still
// set, for the caller to map.
template <typename Fn>
auto RetryOnEintr(Fn fn) {
  for (;;) {
    auto r = fn();
    if (r >= 0 || errno != EINTR) return r;
  }
}

}  // namespace

// The context settles the ambiguous cases. ENOENT is path-not-found for a directory lookup and
// file-not-found otherwise, and unknown errors take the error of the direction at hand.
int DosErrorFromErrno(int err, IoContext context) {
  switch (err) {
    case 0: return kDosOk;
    case ENOENT: return context == IoContext::Directory ? kDosPathNotFound : kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kDosPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case EROFS:
    case ETXTBSY:
    case ENXIO: return kDosAccessDenied;
    case EMFILE:
    case ENFILE: return kDosTooManyOpenFiles;
    case EBADF: return kDosInvalidHandle;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDosWriteError;
    default:
      // EIO and anything unforeseen: an I/O error in the direction at hand.
      switch (context) {
        case IoContext::Write: return kDosWriteError;
        case IoContext::Read: return kDosReadError;
        case IoContext::OpenFile: return kDosAccessDenied;
        case IoContext::Directory: return kDosPathNotFound;
      }
      return kDosReadError;
  }
}

size_t SearchRec::NameLength() const { return strnlen(name.data(), name.size()); }

// ---- FileHandle -------------------------------------------------------------

FileHandle::FileHandle(FileHandle&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      name_(std::move(other.name_)),
      owner_(other.owner_),
      memory_(std::move(other.memory_)),
      memory_pos_(std::exchange(other.memory_pos_, 0)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    // The descriptor already held is closed before the other's is taken. The other is left with
    // -1, so its destructor closes nothing.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    name_ = std::move(other.name_);
    owner_ = other.owner_;
    memory_ = std::move(other.memory_);
    memory_pos_ = std::exchange(other.memory_pos_, 0);
  }
  return *this;
}

FileHandle::~FileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

// Faults are looked up by this handle's DOS name, so owner_ must have been set by the DosFiles
// that opened it.
int FileHandle::Fault(DosOp op) const { return owner_->FaultFor(op, name_); }

// A member read from an archive has no descriptor, so closing it only frees its bytes. For a host
// file, fd_ becomes -1 before close runs, even when close fails.
int FileHandle::CloseFile() {
  if (memory_) {
    memory_.reset();
    memory_pos_ = 0;
    return kDosOk;
  }
  const int rc = ::close(std::exchange(fd_, -1));
  return rc == 0 ? kDosOk : DosErrorFromErrno(errno, IoContext::Read);
}

// In memory the position may lie past the end, since SeekTo does not check it. Such a read yields
// zero bytes and no error, as at end of file.
int FileHandle::ReadSome(void* into, size_t size, size_t& done) {
  done = 0;
  if (memory_) {
    if (memory_pos_ < memory_->size()) {
      done = std::min(size, memory_->size() - memory_pos_);
      std::memcpy(into, memory_->data() + memory_pos_, done);
      memory_pos_ += done;
    }
    return kDosOk;
  }
  // One read may return fewer bytes than asked. ByteFile::Read loops for the rest, and
  // TextReader::Fill takes what comes.
  const ssize_t n = RetryOnEintr([&] { return ::read(fd_, into, size); });
  if (n < 0) return DosErrorFromErrno(errno, IoContext::Read);
  done = static_cast<size_t>(n);
  return kDosOk;
}

int FileHandle::SizeNow(uint32_t& size) const {
  if (memory_) {
    size = Clamp32(static_cast<off_t>(memory_->size()));
    return kDosOk;
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return DosErrorFromErrno(errno, IoContext::Read);
  size = Clamp32(st.st_size);
  return kDosOk;
}

int FileHandle::SeekTo(uint32_t position) {
  if (memory_) {
    memory_pos_ = position;
    return kDosOk;
  }
  if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) return DosErrorFromErrno(errno, IoContext::Read);
  return kDosOk;
}

// ---- ByteFile ---------------------------------------------------------------

int ByteFile::Size(uint32_t& size) const {
  size = 0;
  if (!is_open()) return kDosFileNotOpen;
  return SizeNow(size);
}

int ByteFile::Seek(uint32_t position) {
  if (!is_open()) return kDosFileNotOpen;
  if (int e = Fault(DosOp::Seek)) return e;
  return SeekTo(position);
}

// Reads until the buffer is full or a read returns zero bytes. When an error stops it midway, done
// still counts the bytes that came before.
int ByteFile::Read(std::span<uint8_t> buffer, size_t& done) {
  done = 0;
  if (!is_open()) return kDosFileNotOpen;
  if (int e = Fault(DosOp::Read)) return e;
  while (done < buffer.size()) {
    size_t n = 0;
    if (int e = ReadSome(buffer.data() + done, buffer.size() - done, n)) return e;
    if (n == 0) break;
    done += n;
  }
  return kDosOk;
}

int ByteFile::Close() {
  if (!is_open()) return kDosFileNotOpen;
  // The file is closed even when a fault is injected, and the fault is reported in place of the
  // close's own result.
  const int fault = Fault(DosOp::Close);
  const int closed = CloseFile();
  return fault ? fault : closed;
}

// ---- TextReader -------------------------------------------------------------

int TextReader::Fill() {
  // Reads only once every buffered byte has been used. After ended_ is set no further read is
  // made, so data appended later goes unseen until the file is reopened.
  if (pos_ < fill_ || ended_) return kDosOk;
  size_t n = 0;
  if (int e = ReadSome(buffer_.data(), buffer_.size(), n)) return e;
  pos_ = 0;
  fill_ = n;
  if (n == 0) ended_ = true;
  return kDosOk;
}

int TextReader::AtEnd(bool& at_end) {
  at_end = true;
  if (!is_open()) return kDosFileNotOpen;
  if (int e = Fill()) return e;
  if (!ended_ && buffer_[pos_] == 0x1A) {
    // Ctrl-Z ends a DOS text file; whatever follows is never read.
    ended_ = true;
    pos_ = fill_ = 0;
  }
  at_end = ended_;
  return kDosOk;
}

// A line ends at LF, CR or CR LF, and none of these is stored. Bytes beyond out.size() are
// consumed but dropped, so the next call starts on the next line. At end of file this returns
// kDosOk with length 0, and only AtEnd tells that apart from an empty line.
int TextReader::ReadLine(std::span<char> out, size_t& length) {
  length = 0;
  if (!is_open()) return kDosFileNotOpen;
  if (int e = Fault(DosOp::Read)) return e;
  for (;;) {
    if (int e = Fill()) return e;
    if (ended_) return kDosOk;
    char c = buffer_[pos_];
    if (c == 0x1A) {
      ended_ = true;
      pos_ = fill_ = 0;
      return kDosOk;
    }
    ++pos_;
    if (c == '\n') return kDosOk;
    if (c == '\r') {
      // A CR at the end of the buffer makes it refill to look for the LF. A CR LF split across two
      // reads then still counts as one line end.
      if (int e = Fill()) return e;
      if (!ended_ && buffer_[pos_] == '\n') ++pos_;
      return kDosOk;
    }
    if (length < out.size()) out[length++] = c;
  }
}

int TextReader::Close() {
  if (!is_open()) return kDosFileNotOpen;
  const int fault = Fault(DosOp::Close);
  const int closed = CloseFile();
  // Clearing the buffer state lets the same reader be opened again without stale bytes or a
  // leftover end of file.
  pos_ = fill_ = 0;
  ended_ = false;
  return fault ? fault : closed;
}

// ---- TextWriter -------------------------------------------------------------

TextWriter::TextWriter(TextWriter&& other) noexcept
    : FileHandle(std::move(other)),
      buffer_(other.buffer_),
      fill_(std::exchange(other.fill_, 0)),
      temp_path_(std::move(other.temp_path_)),
      target_path_(std::move(other.target_path_)) {}

// A writer that is still open, when overwritten, abandons its own temporary file first and leaves
// its target as it was.
TextWriter& TextWriter::operator=(TextWriter&& other) noexcept {
  if (this != &other) {
    Discard();
    FileHandle::operator=(std::move(other));
    buffer_ = other.buffer_;
    fill_ = std::exchange(other.fill_, 0);
    temp_path_ = std::move(other.temp_path_);
    target_path_ = std::move(other.target_path_);
  }
  return *this;
}

// Not closed: the run was cut short (a run-time error, Ctrl-Break, a
// signal), and half a file must not take the place of a whole one.
TextWriter::~TextWriter() { Discard(); }

// Nothing is flushed: the temporary file is removed and the target is never replaced. A writer
// with fd_ below 0 is left alone.
void TextWriter::Discard() {
  if (fd_ < 0) return;
  ::close(std::exchange(fd_, -1));
  ::unlink(temp_path_.c_str());
  fill_ = 0;
  temp_path_.clear();
  target_path_.clear();
}

int TextWriter::Flush() {
  size_t done = 0;
  int result = kDosOk;
  // A write of zero bytes counts as a write error, because retrying it could loop without end.
  while (done < fill_) {
    ssize_t n = RetryOnEintr([&] { return ::write(fd_, buffer_.data() + done, fill_ - done); });
    if (n <= 0) {
      result = n < 0 ? DosErrorFromErrno(errno, IoContext::Write) : kDosWriteError;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // What could not be written is dropped, so a failed flush is not retried
  // by every later write.
  fill_ = 0;
  return result;
}

// Bytes reach the file only when the buffer fills or at Close. If a flush fails, the rest of
// `bytes` is not written.
int TextWriter::Write(std::string_view bytes) {
  if (fd_ < 0) return kDosFileNotOpen;
  if (int e = Fault(DosOp::Write)) return e;
  while (!bytes.empty()) {
    if (fill_ == buffer_.size()) {
      if (int e = Flush()) return e;
    }
    size_t n = std::min(bytes.size(), buffer_.size() - fill_);
    std::memcpy(buffer_.data() + fill_, bytes.data(), n);
    fill_ += n;
    bytes.remove_prefix(n);
  }
  return kDosOk;
}

int TextWriter::WriteLine(std::string_view bytes) {
  if (int e = Write(bytes)) return e;
  return Write("\r\n");
}

// Steps run in order: fault, flush, fsync, close, rename. The first failure is the one reported;
// after it the rename is skipped and the temporary file removed, so the target keeps its old
// contents. An injected fault still flushes and closes.
int TextWriter::Close() {
  if (fd_ < 0) return kDosFileNotOpen;
  int result = Fault(DosOp::Close);
  const int flushed = Flush();
  if (result == kDosOk) result = flushed;
  // On the disk before it takes the name, so that a crash just after the
  // rename cannot leave an empty file where the old one was. (EINVAL: a file
  // system that has nothing to sync.)
  if (result == kDosOk && ::fsync(fd_) != 0 && errno != EINVAL) result = DosErrorFromErrno(errno, IoContext::Write);
  const int rc = ::close(std::exchange(fd_, -1));
  if (result == kDosOk && rc != 0) result = DosErrorFromErrno(errno, IoContext::Write);
  if (result == kDosOk && ::rename(temp_path_.c_str(), target_path_.c_str()) != 0) {
    result = DosErrorFromErrno(errno, IoContext::Write);
  }
  if (result != kDosOk) ::unlink(temp_path_.c_str());
  temp_path_.clear();
  target_path_.clear();
  return result;
}

// ---- DosFiles ---------------------------------------------------------------

DosFiles::DosFiles() { Reset(); }

// Falls back to the root when the process's working directory cannot be read.
void DosFiles::Reset() {
  std::error_code ec;
  std::filesystem::path here = std::filesystem::current_path(ec);
  Reset(ec ? std::filesystem::path("/") : here);
}

// A new start forgets any archive and every name table, so DOS names handed out before may be
// assigned afresh.
void DosFiles::Reset(const std::filesystem::path& start) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(start, ec);
  if (ec) p = start;
  p = p.lexically_normal();
  // "/a/b/" normalises with an empty last element; keep paths without it so
  // that parent_path() is the parent.
  if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
  cwd_ = p;
  LeaveArchive();
  names_.clear();
}

// A table is made empty on first use and is kept per directory path, so a host name keeps its DOS
// name across later scans.
DosNameTable& DosFiles::NamesOf(const std::filesystem::path& dir) { return names_[dir.string()]; }

// Returns an errno value, not a DOS error; callers map it. Entries are collected first, then the
// host names the table has not seen are added in one batch. Only names the table then knows are
// returned, so an entry given no DOS name stays invisible.
int DosFiles::ScanDirectory(const std::filesystem::path& dir, std::vector<HostEntry>& out, DosNameTable*& names) {
  out.clear();
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return errno;
  int dfd = ::dirfd(d);
  struct Raw {
    std::string name;
    uint8_t attr;
    uint32_t size;
  };
  std::vector<Raw> raw;
  int error = 0;
  for (;;) {
    // errno is cleared so that a null from readdir can be told apart: 0 means the end, anything
    // else a read error.
    errno = 0;
    struct dirent* de = ::readdir(d);
    if (de == nullptr) {
      error = errno;
      break;
    }
    std::string name = de->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    const struct stat* info = &st;
    if (::fstatat(dfd, name.c_str(), &st, 0) != 0) {
      // Gone since readdir: skip it. Still there but not followable (a
      // dangling or looping link): list it as a system entry.
      if (::fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      info = nullptr;
    }
    auto [attr, size] = AttributesOf(name, info);
    // Applies only while an archive reader is set. The extension is checked first, and the file's
    // first bytes only after that.
    if (archive_reader_ != nullptr && info != nullptr && S_ISREG(st.st_mode) && HasArchiveExtension(name) &&
        IsArchiveAt(dfd, name)) {
      // Never written through, an archive is a plain directory whatever
      // its file's permissions (a pack copied from a CD is read-only).
      attr = static_cast<uint8_t>((attr & kAttrHidden) | kAttrDirectory);
      size = 0;
    }
    raw.push_back({std::move(name), attr, size});
  }
  ::closedir(d);
  // On a read error the partial list is thrown away and the name table is left untouched.
  if (error != 0) return error;

  names = &NamesOf(dir);
  std::vector<std::string> new_names;
  for (const Raw& r : raw) {
    if (!names->Knows(r.name)) new_names.push_back(r.name);
  }
  if (!new_names.empty()) names->Add(std::move(new_names));
  for (Raw& r : raw) {
    if (names->Knows(r.name)) out.push_back({std::move(r.name), r.attr, r.size});
  }
  return 0;
}

// On a miss in the current directory's table, it rescans once, which adds names made since the
// last search, then looks again. An empty result means failure, with error set.
std::string DosFiles::HostNameOf(const std::string& upper, int& error) {
  error = kDosOk;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (const std::string* host = NamesOf(cwd_).NameOf(upper)) return *host;
    if (attempt == 0) {
      // Not seen yet (made since the last search, or never searched): look.
      std::vector<HostEntry> entries;
      DosNameTable* scanned = nullptr;
      if (int err = ScanDirectory(cwd_, entries, scanned)) {
        error = DosErrorFromErrno(err, IoContext::Directory);
        return {};
      }
    }
  }
  error = kDosFileNotFound;
  return {};
}

// Inside an archive, the current folder's table answers. On the host, the directory is rescanned
// first so that a host name not yet seen gets its DOS name.
int DosFiles::DosNameOf(std::string_view host_name, std::string& dos_name) {
  if (archive_) {
    const ArchiveListing::Folder* folder = archive_->listing.FolderAt(archive_->folder);
    const std::string* dos = folder == nullptr ? nullptr : folder->names.DosNameOf(std::string(host_name));
    if (dos == nullptr) return kDosFileNotFound;
    dos_name = *dos;
    return kDosOk;
  }
  std::vector<HostEntry> entries;
  DosNameTable* names = nullptr;
  if (int err = ScanDirectory(cwd_, entries, names)) return DosErrorFromErrno(err, IoContext::Directory);
  const std::string* dos = names->DosNameOf(std::string(host_name));
  if (dos == nullptr) return kDosFileNotFound;
  dos_name = *dos;
  return kDosOk;
}

// Any earlier search in rec is dropped first, so a failed call leaves FindNext nothing. The whole
// listing is taken now; later changes show only at the next FindFirst.
int DosFiles::FindFirst(std::string_view pattern, uint8_t search_attr, SearchRec& rec) {
  rec.listing_.reset();
  rec.next_ = 0;
  std::string upper = DosUpper(pattern);
  if (int e = FaultFor(DosOp::Find, upper)) return e;
  if (HasPathPart(upper)) return kDosPathNotFound;
  if (archive_) return FindInArchive(std::move(upper), search_attr, rec);

  std::vector<HostEntry> entries;
  DosNameTable* names = nullptr;
  if (int err = ScanDirectory(cwd_, entries, names)) return DosErrorFromErrno(err, IoContext::Directory);

  auto listing = std::make_shared<std::vector<SearchRec::Entry>>();
  listing->reserve(entries.size() + 2);
  for (const char* dots : {".", ".."}) {
    SearchRec::Entry e;
    CopyName(e.name, dots);
    e.attr = kAttrDirectory;
    listing->push_back(e);
  }
  for (const HostEntry& h : entries) {
    SearchRec::Entry e;
    CopyName(e.name, *names->DosNameOf(h.host_name));
    e.attr = h.attr;
    e.size = h.size;
    listing->push_back(e);
  }
  return StartSearch(std::move(listing), std::move(upper), search_attr, rec);
}

// Sorts by DOS name in byte order, then lets FindNext deliver the first match.
int DosFiles::StartSearch(std::shared_ptr<std::vector<SearchRec::Entry>> listing, std::string upper,
                          uint8_t search_attr, SearchRec& rec) {
  // "." and ".." stay first; the rest by name.
  std::sort(listing->begin() + 2, listing->end(), [](const SearchRec::Entry& a, const SearchRec::Entry& b) {
    return std::strcmp(a.name.data(), b.name.data()) < 0;
  });
  rec.listing_ = std::move(listing);
  rec.pattern_ = std::move(upper);
  rec.search_attr_ = search_attr;
  return FindNext(rec);
}

int DosFiles::FindNext(SearchRec& rec) {
  if (!rec.listing_) return kDosNoMoreFiles;
  // A search for the volume label alone finds nothing: there is none.
  if ((rec.search_attr_ & ~(kAttrReadOnly | kAttrArchive)) == kAttrVolume) {
    rec.listing_.reset();
    return kDosNoMoreFiles;
  }
  // Hidden, system and directory entries are returned only when the search asks for each of their
  // bits; read-only and archive bits never exclude one. A hidden directory, for example, needs
  // both kAttrHidden and kAttrDirectory.
  const uint8_t special = kAttrHidden | kAttrSystem | kAttrDirectory;
  const auto& listing = *rec.listing_;
  while (rec.next_ < listing.size()) {
    const SearchRec::Entry& e = listing[rec.next_++];
    if ((e.attr & special & ~rec.search_attr_) != 0) continue;
    if (!DosWildcardMatch(rec.pattern_, e.name.data())) continue;
    rec.attr = e.attr;
    rec.size = e.size;
    rec.name = e.name;
    return kDosOk;
  }
  // Once the listing is exhausted it is dropped, so every later FindNext returns kDosNoMoreFiles
  // at once.
  rec.listing_.reset();
  return kDosNoMoreFiles;
}

int DosFiles::ChangeDir(std::string_view name) {
  std::string upper = DosUpper(name);
  if (int e = FaultFor(DosOp::ChDir, upper)) return e;
  if (upper.empty() || HasPathPart(upper)) return kDosPathNotFound;
  if (archive_) return ChangeDirInArchive(upper);

  std::filesystem::path target;
  if (upper == ".") {
    target = cwd_;
  } else if (upper == "..") {
    target = cwd_.parent_path();  // the root's parent is the root
  } else {
    int error = kDosOk;
    std::string host = HostNameOf(upper, error);
    // A name that is not found becomes path-not-found, the error a directory call gives.
    if (host.empty()) return error == kDosFileNotFound ? kDosPathNotFound : error;
    target = cwd_ / host;
  }
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) return DosErrorFromErrno(errno, IoContext::Directory);
  // stat follows links, so a link to an archive is entered too. EnterArchive then checks the
  // contents.
  if (archive_reader_ != nullptr && S_ISREG(st.st_mode) && HasArchiveExtension(target.filename().string())) {
    return EnterArchive(target.filename().string());
  }
  if (!S_ISDIR(st.st_mode)) return kDosPathNotFound;
  // A directory that could be entered but not listed would leave the
  // program stranded with searches that fail; refuse it up front.
  if (::access(target.c_str(), R_OK | X_OK) != 0) return DosErrorFromErrno(errno, IoContext::Directory);
  DIR* d = ::opendir(target.c_str());
  if (d == nullptr) return DosErrorFromErrno(errno, IoContext::Directory);
  ::closedir(d);
  // cwd_ changes only after every check has passed, so a refused change leaves the program where
  // it was.
  cwd_ = std::move(target);
  return kDosOk;
}

int DosFiles::OpenForReading(std::string_view name, DosOp op, int& fd, std::string& upper) {
  fd = -1;
  upper = DosUpper(name);
  if (int e = FaultFor(op, upper)) return e;
  if (HasPathPart(upper)) return kDosPathNotFound;
  if (upper.empty()) return kDosFileNotFound;
  int error = kDosOk;
  std::string host = HostNameOf(upper, error);
  if (host.empty()) return error;
  return OpenHostFile(host, fd);
}

// The path is checked with stat before opening, so only regular files are opened. A link to
// nowhere reads as access denied, not as missing.
int DosFiles::OpenHostFile(const std::string& host, int& fd) {
  fd = -1;
  const std::filesystem::path path = cwd_ / host;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    int err = errno;
    if (::lstat(path.c_str(), &st) == 0) return kDosAccessDenied;  // a link to nowhere
    return DosErrorFromErrno(err, IoContext::OpenFile);
  }
  if (!S_ISREG(st.st_mode)) return kDosAccessDenied;
  // Non-blocking, so that an entry swapped for a FIFO since the check
  // cannot hang the program in open().
  int f = RetryOnEintr([&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
  if (f < 0) return DosErrorFromErrno(errno, IoContext::OpenFile);
  // fstat on the opened descriptor checks the type again. Once it is a regular file, the fcntl
  // below restores blocking reads.
  if (::fstat(f, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(f);
    return kDosAccessDenied;
  }
  ::fcntl(f, F_SETFL, ::fcntl(f, F_GETFL) & ~O_NONBLOCK);
  fd = f;
  return kDosOk;
}

// The file is built in a local and moved into the caller's only on success, so a failed open
// leaves the caller's file as it was. Inside an archive, the whole member is read into memory at
// open.
template <typename File>
int DosFiles::OpenInto(std::string_view name, File& file) {
  File opened;
  if (archive_) {
    std::string upper = DosUpper(name);
    if (int e = FaultFor(DosOp::Open, upper)) return e;
    if (HasPathPart(upper)) return kDosPathNotFound;
    if (int e = ReadMember(upper, opened.memory_)) return e;
    opened.name_ = std::move(upper);
    opened.owner_ = this;
    file = std::move(opened);
    return kDosOk;
  }
  int fd = -1;
  std::string upper;
  if (int e = OpenForReading(name, DosOp::Open, fd, upper)) return e;
  opened.fd_ = fd;
  opened.name_ = std::move(upper);
  opened.owner_ = this;
  file = std::move(opened);
  return kDosOk;
}

int DosFiles::OpenRead(std::string_view name, ByteFile& file) { return OpenInto(name, file); }

int DosFiles::OpenText(std::string_view name, TextReader& file) { return OpenInto(name, file); }

// An existing entry is rewritten under its host name. A new file takes the DOS name itself as its
// host name, once IsValidDosName accepts it.
int DosFiles::CreateText(std::string_view name, TextWriter& file) {
  std::string upper = DosUpper(name);
  if (int e = FaultFor(DosOp::Create, upper)) return e;
  if (upper.empty() || HasPathPart(upper)) return kDosPathNotFound;
  // An archive is only ever read.
  if (archive_) return kDosAccessDenied;

  int error = kDosOk;
  std::string host = HostNameOf(upper, error);
  // Only not-found means a new file. Any other error, such as an unreadable directory, stops the
  // creation.
  if (host.empty() && error != kDosFileNotFound) return error;
  const bool is_new = host.empty();
  if (is_new) {
    if (!IsValidDosName(upper)) return kDosPathNotFound;
    host = upper;
  }
  const std::filesystem::path target = cwd_ / host;

  // The entry is judged by what the program sees in the listing, so a link
  // counts as what it points to. The rename at Close replaces the entry
  // itself, a link included, and never writes through it.
  mode_t mode = 0666;
  bool keep_mode = false;
  if (!is_new) {
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
      if (!S_ISREG(st.st_mode)) return kDosAccessDenied;
      // DOS refuses to rewrite a read-only file, whoever runs the program.
      if ((st.st_mode & S_IWUSR) == 0) return kDosAccessDenied;
      mode = st.st_mode & 0777;
      keep_mode = true;
    } else {
      const int err = errno;
      if (err != ENOENT) return DosErrorFromErrno(err, IoContext::OpenFile);
      // A link to nowhere is a system entry, never opened; an entry gone
      // since the listing is written anew under its host name.
      if (::lstat(target.c_str(), &st) == 0) return kDosAccessDenied;
    }
  }

  // The new file beside it, hidden from the program's searches. O_EXCL:
  // nothing already there, a link included, is ever opened.
  std::string temp;
  int f = -1;
  // For pid 1234 and serial 0 the name is .REPORT.TXT.1234-0.tmp. The serial moves on at each try,
  // and up to 100 names are tried while they already exist.
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = (cwd_ / ("." + upper + "." + std::to_string(::getpid()) + "-" + std::to_string(temp_serial_++) + ".tmp"))
               .string();
    f = RetryOnEintr([&] { return ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode); });
    if (f >= 0 || errno != EEXIST) break;
  }
  // After 100 taken names the errno is EEXIST, which maps to access denied. The fchmod that
  // follows restores bits the umask took, and its failure is ignored.
  if (f < 0) return DosErrorFromErrno(errno, IoContext::OpenFile);
  // The umask may have taken bits the old file had; a private file stays
  // private and a shared one shared.
  if (keep_mode) ::fchmod(f, mode);

  TextWriter opened;
  opened.fd_ = f;
  opened.name_ = std::move(upper);
  opened.owner_ = this;
  opened.temp_path_ = std::move(temp);
  opened.target_path_ = target.string();
  file = std::move(opened);
  return kDosOk;
}

// ---- Archives ---------------------------------------------------------------

void DosFiles::SetArchiveReader(ArchiveReader* reader) {
  // Any archive already entered is left first, since its state came from the old reader. A null
  // reader turns archive browsing off.
  LeaveArchive();
  archive_reader_ = reader;
}

void DosFiles::LeaveArchive() {
  // The reader forgets first, so nothing it keeps open outlives the archive's state.
  if (archive_reader_ != nullptr) archive_reader_->Forget();
  archive_.reset();
}

// cwd_ stays the directory that holds the archive, and members are later reopened by this host
// name in it. A file whose contents do not look like an archive is path-not-found. archive_ is set
// only after the headers were read.
int DosFiles::EnterArchive(const std::string& host) {
  int fd = -1;
  if (int e = OpenHostFile(host, fd)) return e;
  std::vector<ArchiveHeader> headers;
  const int result =
      LooksLikeArchive(fd) ? archive_reader_->ReadHeaders(fd, kArchiveHeaderLimit, headers) : kDosPathNotFound;
  ::close(fd);
  if (result != kDosOk) return result;
  auto state = std::make_unique<ArchiveState>();
  state->listing.Build(headers);
  archive_reader_->Forget();
  state->host_name = host;
  archive_ = std::move(state);
  return kDosOk;
}

int DosFiles::ChangeDirInArchive(const std::string& upper) {
  std::string& folder = archive_->folder;
  if (upper == ".") return kDosOk;
  if (upper == "..") {
    if (folder.empty()) {
      LeaveArchive();  // back in the directory that holds the archive
    } else {
      // Trims the last folder: "A/B" becomes "A", and "A" becomes the archive's top "".
      const size_t slash = folder.rfind('/');
      folder.erase(slash == std::string::npos ? 0 : slash);
    }
    return kDosOk;
  }
  const ArchiveListing::Folder* here = archive_->listing.FolderAt(folder);
  const ArchiveEntry* entry = here == nullptr ? nullptr : here->Find(upper);
  if (entry == nullptr || !entry->directory) return kDosPathNotFound;
  const std::string inner = folder.empty() ? entry->name : folder + "/" + entry->name;
  // The entry must name a folder the listing built, not merely be marked as a directory.
  if (archive_->listing.FolderAt(inner) == nullptr) return kDosPathNotFound;
  folder = inner;
  return kDosOk;
}

// Builds the same shape of listing as a host directory: "." and ".." first, then members as
// directories or archive-bit files, with dot names hidden.
int DosFiles::FindInArchive(std::string upper, uint8_t search_attr, SearchRec& rec) {
  const ArchiveListing::Folder* folder = archive_->listing.FolderAt(archive_->folder);
  if (folder == nullptr) return kDosPathNotFound;
  auto listing = std::make_shared<std::vector<SearchRec::Entry>>();
  listing->reserve(folder->entries.size() + 2);
  for (const char* dots : {".", ".."}) {
    SearchRec::Entry e;
    CopyName(e.name, dots);
    e.attr = kAttrDirectory;
    listing->push_back(e);
  }
  for (const ArchiveEntry& member : folder->entries) {
    const std::string* dos = folder->names.DosNameOf(member.name);
    if (dos == nullptr) continue;
    SearchRec::Entry e;
    CopyName(e.name, *dos);
    e.attr = member.directory ? kAttrDirectory : kAttrArchive;
    if (member.name[0] == '.') e.attr |= kAttrHidden;
    // Member sizes above 32 bits report 0xFFFFFFFF.
    e.size = Clamp32(static_cast<off_t>(std::min<uint64_t>(member.size, 0xFFFFFFFFu)));
    listing->push_back(e);
  }
  return StartSearch(std::move(listing), std::move(upper), search_attr, rec);
}

// Checks run in order: not found, a directory, then too large or encrypted going by the header.
// Only then is the archive reopened, once for each member read.
int DosFiles::ReadMember(const std::string& upper, std::unique_ptr<const std::vector<uint8_t>>& bytes) {
  if (upper.empty()) return kDosFileNotFound;
  const ArchiveListing::Folder* folder = archive_->listing.FolderAt(archive_->folder);
  const ArchiveEntry* entry = folder == nullptr ? nullptr : folder->Find(upper);
  if (entry == nullptr) return kDosFileNotFound;
  if (entry->directory) return kDosAccessDenied;
  // Refused on what the header claims, before anything is read.
  if (entry->size > kArchiveMemberLimit || entry->encrypted) return kDosAccessDenied;
  int fd = -1;
  // An open failure other than access denied, such as the archive having been removed, is reported
  // as file-not-found.
  if (int e = OpenHostFile(archive_->host_name, fd)) return e == kDosAccessDenied ? e : kDosFileNotFound;
  auto read = std::make_unique<std::vector<uint8_t>>();
  const int result = archive_reader_->ReadData(fd, entry->header, entry->path, kArchiveMemberLimit, *read);
  ::close(fd);
  if (result != kDosOk) return result;
  // The caller's bytes are replaced only when the whole member was read.
  bytes = std::move(read);
  return kDosOk;
}

// The name is upper-cased, and an empty name matches every name for that operation. Faults stay
// until ClearFaults.
void DosFiles::InjectFault(DosOp op, std::string_view dos_name, int dos_error) {
  faults_.push_back({op, DosUpper(dos_name), dos_error});
}

void DosFiles::ClearFaults() { faults_.clear(); }

// Faults are tried in the order they were added, and the first match wins.
int DosFiles::FaultFor(DosOp op, std::string_view upper_name) const {
  for (const Fault& f : faults_) {
    if (f.op == op && (f.name.empty() || f.name == upper_name)) return f.error;
  }
  return kDosOk;
}

// One instance per process, made on the first call and starting at the working directory of that
// moment.
DosFiles& dos_files() {
  static DosFiles instance;
  return instance;
}

}  // namespace pc
