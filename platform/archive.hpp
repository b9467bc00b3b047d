// Archives (ZIP, LHA/LZH, RAR, 7z, tar, tar.gz) seen as folders of the DOS
// file services. Only ever read into memory: nothing of an archive is
// written anywhere, so a member's name, however made up, can never reach the
// host's file system. What is here needs no archive library: the reading
// itself is an ArchiveReader (platform/libarchive_reader.hpp), which only
// the programs that browse archives link.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_names.hpp"

namespace pc {

// A member larger than this is refused when opened, before any of it is
// read; art files are a few hundred KiB at most.
inline constexpr uint64_t kArchiveMemberLimit = 64u << 20;
// Listing stops after this many headers (the viewer's catalogue takes 512
// entries anyway), so an archive claiming a million members costs no more
// than one with a few thousand.
inline constexpr size_t kArchiveHeaderLimit = 4096;
// Paths longer or deeper than this are passed over.
inline constexpr size_t kArchivePathLimit = 1024;
inline constexpr size_t kArchiveDepthLimit = 32;

// Whether a host file by this name is one to look into: its extension is
// one of an archive format we read. The content decides after that.
bool HasArchiveExtension(std::string_view host_name);
// Whether these first bytes of a file (up to 512) start an archive we read.
bool HasArchiveSignature(const uint8_t* bytes, size_t size);
// Whether the host file at `fd` (a regular file) starts like an archive.
bool LooksLikeArchive(int fd);

// What a header of an archive says, in the archive's order.
struct ArchiveHeader {
  std::string path;  // as the archive gives it (bytes; may climb or be absolute)
  bool directory = false;
  bool regular = false;  // a file of its own bytes (not a link or device)
  bool encrypted = false;
  uint64_t size = 0;  // as claimed, or as counted where the archive gives none
};

// Reads archives for the DOS file services.
class ArchiveReader {
 public:
  virtual ~ArchiveReader() = default;
  // Reads up to `limit` headers of the archive open at `fd` (a regular
  // file), in order. 0, or a DOS error when not even the first header can
  // be read; a damaged header after the first ends the list there.
  virtual int ReadHeaders(int fd, size_t limit, std::vector<ArchiveHeader>& headers) = 0;
  // Reads the data of header number `index` (from 0), which must still have
  // the path `path`: 0; kDosFileNotFound when the archive no longer holds
  // it there; kDosAccessDenied when it cannot be decrypted or holds more
  // than `limit` bytes (reading stops there); kDosReadError for damaged data.
  // A reader may keep the archive open between reads (see Forget).
  virtual int ReadData(int fd, size_t index, const std::string& path, uint64_t limit, std::vector<uint8_t>& bytes) = 0;
  // Lets go of whatever it keeps open: the archive was left.
  virtual void Forget() {}
};

// One entry of a folder inside an archive.
struct ArchiveEntry {
  std::string name;  // its own name, without the folder
  bool directory = false;
  bool encrypted = false;
  uint64_t size = 0;
  size_t header = 0;  // which header of the archive it is, counting from 0
  std::string path;   // the path the archive gives it, to check on reading
};

// The members of one archive as folders, read once when the archive is
// entered and kept while the program is inside it.
class ArchiveListing {
 public:
  struct Folder {
    std::vector<ArchiveEntry> entries;
    DosNameTable names;
    const ArchiveEntry* Find(const std::string& dos_name) const;
  };

  // Builds the folders from an archive's headers. Headers that cannot be
  // listed (links, devices, paths with "..", too long or too deep, names
  // already taken) are passed over; a path's folders are made when the
  // archive does not list them; at most kArchiveHeaderLimit entries.
  void Build(const std::vector<ArchiveHeader>& headers);

  // The folder at `path` ("" for the archive's top, else "A/B" by the
  // members' own names), or null.
  const Folder* FolderAt(const std::string& path) const;

 private:
  Folder& MakeFolders(const std::vector<std::string>& parts, size_t count, bool& ok);
  std::map<std::string, Folder> folders_;
  size_t entries_ = 0;
};

}  // namespace pc
