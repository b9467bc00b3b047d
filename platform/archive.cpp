#include "platform/archive.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace pc {
namespace {

bool EndsWith(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    char c = s[s.size() - suffix.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

bool StartsWith(const uint8_t* bytes, size_t size, size_t at, std::string_view magic) {
  return size >= at + magic.size() && std::memcmp(bytes + at, magic.data(), magic.size()) == 0;
}

// The parts of a member's path: "/" and "\" both separate (archivers of
// the time wrote either), empty and "." parts go. False for a path that
// climbs ("..") or is too long or too deep: such a member is not listed.
bool SplitPath(std::string_view path, std::vector<std::string>& parts) {
  parts.clear();
  if (path.size() > kArchivePathLimit) return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (part == "..") return false;
    if (!part.empty() && part != ".") parts.emplace_back(part);
    start = end + 1;
  }
  return !parts.empty() && parts.size() <= kArchiveDepthLimit;
}

std::string JoinPath(const std::vector<std::string>& parts, size_t count) {
  std::string path;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) path += '/';
    path += parts[i];
  }
  return path;
}

}  // namespace

bool HasArchiveExtension(std::string_view host_name) {
  for (std::string_view ext : {".zip", ".lzh", ".lha", ".rar", ".7z", ".tar", ".tgz", ".tar.gz"}) {
    if (EndsWith(host_name, ext)) return true;
  }
  return false;
}

bool HasArchiveSignature(const uint8_t* bytes, size_t size) {
  return StartsWith(bytes, size, 0, "PK\x03\x04") || StartsWith(bytes, size, 0, "PK\x05\x06") ||  // zip, empty zip
         StartsWith(bytes, size, 0, "PK\x07\x08") ||                                              // spanned zip
         StartsWith(bytes, size, 0, "Rar!\x1A\x07") || StartsWith(bytes, size, 0, "7z\xBC\xAF\x27\x1C") ||
         StartsWith(bytes, size, 0, "\x1F\x8B") ||                             // gzip, around a tar
         (StartsWith(bytes, size, 2, "-l") && size > 6 && bytes[6] == '-') ||  // LHA: "-lh5-" after two bytes
         StartsWith(bytes, size, 257, "ustar");
}

bool LooksLikeArchive(int fd) {
  std::array<uint8_t, 512> head{};
  size_t have = 0;
  while (have < head.size()) {
    const ssize_t n = ::pread(fd, head.data() + have, head.size() - have, static_cast<off_t>(have));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    have += static_cast<size_t>(n);
  }
  return HasArchiveSignature(head.data(), have);
}

const ArchiveEntry* ArchiveListing::Folder::Find(const std::string& dos_name) const {
  const std::string* name = names.NameOf(dos_name);
  if (name == nullptr) return nullptr;
  for (const ArchiveEntry& e : entries) {
    if (e.name == *name) return &e;
  }
  return nullptr;
}

const ArchiveListing::Folder* ArchiveListing::FolderAt(const std::string& path) const {
  const auto it = folders_.find(path);
  return it == folders_.end() ? nullptr : &it->second;
}

// The folders holding the first `count` parts, made as needed (an archive
// need not list a member's folders). `ok` turns false when one of them is a
// file already, or the listing is full.
ArchiveListing::Folder& ArchiveListing::MakeFolders(const std::vector<std::string>& parts, size_t count, bool& ok) {
  Folder* folder = &folders_[""];
  for (size_t i = 0; i < count && ok; ++i) {
    auto same = [&](const ArchiveEntry& e) { return e.name == parts[i]; };
    auto it = std::find_if(folder->entries.begin(), folder->entries.end(), same);
    if (it == folder->entries.end()) {
      if (entries_ >= kArchiveHeaderLimit) {
        ok = false;
        break;
      }
      ArchiveEntry made;
      made.name = parts[i];
      made.directory = true;
      folder->entries.push_back(std::move(made));
      ++entries_;
    } else if (!it->directory) {
      ok = false;
      break;
    }
    folder = &folders_[JoinPath(parts, i + 1)];
  }
  return *folder;
}

void ArchiveListing::Build(const std::vector<ArchiveHeader>& headers) {
  folders_.clear();
  entries_ = 0;
  folders_[""];
  std::vector<std::string> parts;
  for (size_t index = 0; index < headers.size() && index < kArchiveHeaderLimit; ++index) {
    const ArchiveHeader& header = headers[index];
    if (!SplitPath(header.path, parts)) continue;
    // Links and devices are not listed: a member is its own bytes or nothing.
    if (!header.directory && !header.regular) continue;
    bool ok = true;
    Folder& folder = MakeFolders(parts, header.directory ? parts.size() : parts.size() - 1, ok);
    if (!ok || header.directory) continue;
    const bool taken = std::any_of(folder.entries.begin(), folder.entries.end(),
                                   [&](const ArchiveEntry& e) { return e.name == parts.back(); });
    if (taken || entries_ >= kArchiveHeaderLimit) continue;
    ArchiveEntry member;
    member.name = parts.back();
    member.size = header.size;
    member.encrypted = header.encrypted;
    member.header = index;
    member.path = header.path;
    folder.entries.push_back(std::move(member));
    ++entries_;
  }
  for (auto& [path, folder] : folders_) {
    std::vector<std::string> names;
    names.reserve(folder.entries.size());
    for (const ArchiveEntry& e : folder.entries) names.push_back(e.name);
    folder.names.Add(std::move(names));
  }
}

}  // namespace pc
