#include "platform/libarchive_reader.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>

#include "platform/dos_files.hpp"

namespace pc {
namespace {

// Listing stops once members of unknown size have needed this much
// unpacking to be counted.
constexpr uint64_t kUnpackedWhileListing = 256u << 20;

struct ArchiveDeleter {
  void operator()(struct archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<struct archive, ArchiveDeleter>;

// A reader for the formats packs came in and nothing more: every format
// and filter enabled is code that a hostile file can reach. No filter that
// runs an outside program. ZIP is read member by member from the front, as
// its local headers go, rather than from the directory at its end: listing
// then costs what the members listed cost, where the directory is read
// whole first, a million members and all, every time the archive is opened.
ArchivePtr OpenReader(int fd) {
  ArchivePtr a(archive_read_new());
  if (!a) return a;
  archive_read_support_filter_gzip(a.get());
  archive_read_support_format_zip_streamable(a.get());
  archive_read_support_format_lha(a.get());
  archive_read_support_format_rar(a.get());
  archive_read_support_format_rar5(a.get());
  archive_read_support_format_7zip(a.get());
  archive_read_support_format_tar(a.get());
  if (::lseek(fd, 0, SEEK_SET) != 0 || archive_read_open_fd(a.get(), fd, 64 * 1024) != ARCHIVE_OK) a.reset();
  return a;
}

// The path a header gives, as bytes; null when it has none.
const char* PathOf(struct archive_entry* entry) {
  const char* path = archive_entry_pathname(entry);
  return path != nullptr ? path : archive_entry_pathname_utf8(entry);
}

class Reader : public ArchiveReader {
 public:
  ~Reader() override { Forget(); }

  void Forget() override {
    cursor_.archive.reset();
    if (cursor_.fd >= 0) ::close(cursor_.fd);
    cursor_ = Cursor{};
  }

  int ReadHeaders(int fd, size_t limit, std::vector<ArchiveHeader>& headers) override {
    headers.clear();
    ArchivePtr a = OpenReader(fd);
    if (!a) return kDosAccessDenied;
    uint64_t unpacked = 0;
    while (headers.size() < limit) {
      struct archive_entry* entry = nullptr;
      const int r = archive_read_next_header(a.get(), &entry);
      if (r == ARCHIVE_EOF) break;
      if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
        // Not an archive we can read at all, or damaged from here on.
        if (headers.empty()) return kDosAccessDenied;
        break;
      }
      ArchiveHeader header;
      if (const char* path = PathOf(entry)) header.path = path;
      const mode_t type = archive_entry_filetype(entry);
      header.directory = type == AE_IFDIR;
      header.regular = type == AE_IFREG && archive_entry_hardlink(entry) == nullptr;
      header.encrypted = archive_entry_is_data_encrypted(entry) != 0;
      bool go_on = true;
      if (archive_entry_size_is_set(entry)) {
        header.size = static_cast<uint64_t>(std::max<la_int64_t>(archive_entry_size(entry), 0));
      } else if (header.regular && !header.encrypted) {
        // A ZIP written as a stream tells the size only after the data, which
        // reading on to the next header unpacks anyway: count it, so that the
        // listing gives the size the catalogue reads titles by. A member past
        // the limit, damaged data or too much unpacking in all ends the
        // listing there.
        header.size = CountData(a.get(), unpacked);
        go_on = header.size <= kArchiveMemberLimit && unpacked <= kUnpackedWhileListing;
      }
      headers.push_back(std::move(header));
      if (!go_on) break;
    }
    return kDosOk;
  }

  int ReadData(int fd, size_t index, const std::string& path, uint64_t limit, std::vector<uint8_t>& bytes) override {
    bytes.clear();
    struct stat st {};
    if (::fstat(fd, &st) != 0) return kDosFileNotFound;
    // The catalogue opens members in name order, which is mostly the
    // archive's own: going on from the last member read, rather than from
    // the start each time, keeps a compressed tar from being unpacked once
    // for every member.
    const bool same_file = cursor_.archive && cursor_.dev == st.st_dev && cursor_.ino == st.st_ino &&
                           cursor_.size == st.st_size && cursor_.mtime == st.st_mtim.tv_sec &&
                           cursor_.mtime_ns == st.st_mtim.tv_nsec;
    if (!same_file || cursor_.next > index) {
      Forget();
      cursor_.fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
      if (cursor_.fd < 0) return kDosFileNotFound;
      cursor_.archive = OpenReader(cursor_.fd);
      if (!cursor_.archive) {
        Forget();
        return kDosFileNotFound;
      }
      cursor_.dev = st.st_dev;
      cursor_.ino = st.st_ino;
      cursor_.size = st.st_size;
      cursor_.mtime = st.st_mtim.tv_sec;
      cursor_.mtime_ns = st.st_mtim.tv_nsec;
    }
    struct archive* a = cursor_.archive.get();
    struct archive_entry* header = nullptr;
    for (; cursor_.next <= index; ++cursor_.next) {
      const int r = archive_read_next_header(a, &header);
      if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
        Forget();
        return kDosFileNotFound;
      }
    }
    const int result = ReadCurrent(a, header, path, limit, bytes);
    if (result != kDosOk) Forget();
    return result;
  }

 private:
  // The bytes of the header just read, counted up to one past the member
  // limit (more than the limit on damaged data too); added to `unpacked`.
  static uint64_t CountData(struct archive* a, uint64_t& unpacked) {
    std::array<uint8_t, 64 * 1024> chunk;
    uint64_t count = 0;
    while (count <= kArchiveMemberLimit) {
      const la_ssize_t n = archive_read_data(a, chunk.data(), chunk.size());
      if (n < 0) count = kArchiveMemberLimit + 1;
      if (n <= 0) break;
      count += static_cast<uint64_t>(n);
    }
    unpacked += count;
    return count;
  }

  // The data of the header just read.
  static int ReadCurrent(struct archive* a, struct archive_entry* header, const std::string& path, uint64_t limit,
                         std::vector<uint8_t>& bytes) {
    const char* own_path = PathOf(header);
    if (own_path == nullptr || path != own_path) return kDosFileNotFound;
    if (archive_entry_is_data_encrypted(header)) return kDosAccessDenied;
    // The size a header gives is a claim: what arrives is counted as well.
    std::array<uint8_t, 64 * 1024> chunk;
    for (;;) {
      const la_ssize_t n = archive_read_data(a, chunk.data(), chunk.size());
      if (n == 0) break;
      if (n < 0) return archive_entry_is_data_encrypted(header) ? kDosAccessDenied : kDosReadError;
      if (bytes.size() + static_cast<uint64_t>(n) > limit) {
        bytes.clear();
        bytes.shrink_to_fit();
        return kDosAccessDenied;
      }
      bytes.insert(bytes.end(), chunk.data(), chunk.data() + n);
    }
    return kDosOk;
  }

  // The archive last read from, kept open where the last member ended.
  struct Cursor {
    int fd = -1;
    ArchivePtr archive;
    size_t next = 0;  // the header the next read of a header gives
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    time_t mtime = 0;
    long mtime_ns = 0;
  };
  Cursor cursor_;
};

}  // namespace

ArchiveReader& LibArchiveReader() {
  static Reader reader;
  return reader;
}

void EnableArchives() { dos_files().SetArchiveReader(&LibArchiveReader()); }

}  // namespace pc
