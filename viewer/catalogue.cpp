#include "viewer/catalogue.hpp"

#include <algorithm>
#include <span>
#include <string>

#include "platform/machine.hpp"
#include "viewer/viewer_state.hpp"

namespace {

void ClearEntry(CatalogueEntry& entry) {
  entry.name.fill(' ');
  entry.title.fill(' ');
  entry.author.fill(' ');
  entry.kind = KindOther;
}

// A new entry at the end, named as the search found it: the name, then
// character 0 up to the field's width.
CatalogueEntry& Append(const pc::SearchRec& found) {
  CatalogueEntry& entry = Catalogue[++Catalogue.count];
  std::copy_n(found.name.begin(), entry.name.size(), entry.name.begin());
  return entry;
}

bool Full() { return Catalogue.count >= CatalogueCapacity; }

void ReadExactly(pc::ByteFile& file, std::span<uint8_t> bytes) {
  size_t done = 0;
  int error = file.Read(bytes, done);
  // The size came from the directory entry; a file that shrank since is a
  // read error like any other.
  if (error == pc::kDosOk && done != bytes.size()) error = pc::kDosReadError;
  if (error != pc::kDosOk) pc::machine().RuntimeError(error, "reading " + file.name());
}

}  // namespace

EntryKind ClassifyFile(CatalogueEntry& entry, uint32_t size) {
  EntryKind kind = KindOfExtension(entry.name);

  // A file we may not read (another user's, or gone since the search) is
  // still listed by its extension; showing it later reports it missing.
  pc::ByteFile file;
  if (pc::dos_files().OpenRead(entry.FileName(), file) == pc::kDosOk) {
    if (size >= InfoTrailerSize) {
      if (const int error = file.Seek(size - InfoTrailerSize); error != pc::kDosOk) {
        pc::machine().RuntimeError(error, "reading " + file.name());
      }
      InfoTrailer trailer;
      auto* raw = reinterpret_cast<uint8_t*>(&trailer);
      ReadExactly(file, {raw, trailer.magic.size()});
      if (std::string_view(trailer.magic.data(), trailer.magic.size()) == InfoTrailerMagic) {
        ReadExactly(file, {raw + trailer.magic.size(), trailer.title.size() + trailer.author.size() + 1});
        entry.title = trailer.title;
        entry.author = trailer.author;
        kind = KindOfTrailer(trailer);
      }
    }
    const std::string name = file.name();
    if (const int error = file.Close(); error != pc::kDosOk) pc::machine().RuntimeError(error, "closing " + name);
  }

  if (MaskIsDefault && kind == KindOther) kind = KindHidden;
  return kind;
}

void CatalogueFoundDirectory(const pc::SearchRec& found) {
  // Only plain directories: further attribute bits pass it over.
  if (found.attr != pc::kAttrDirectory || Full()) return;
  CatalogueEntry& entry = Append(found);
  static constexpr std::string_view kDirectoryTitle = "<Directory>";
  std::copy(kDirectoryTitle.begin(), kDirectoryTitle.end(), entry.title.begin());
  entry.kind = KindDirectory;
}

void CatalogueFoundFile(const pc::SearchRec& found) {
  if (Full()) return;
  const uint8_t attr = found.attr == 0 ? pc::kAttrArchive : found.attr;
  CatalogueEntry candidate;
  ClearEntry(candidate);
  std::copy_n(found.name.begin(), candidate.name.size(), candidate.name.begin());
  const EntryKind kind = ClassifyFile(candidate, found.size);
  if (attr != pc::kAttrArchive || kind == KindHidden) return;
  CatalogueEntry& entry = Append(found);
  entry.title = candidate.title;
  entry.author = candidate.author;
  entry.kind = kind;
}

void ScanCatalogue() {
  Catalogue.count = 0;
  for (CatalogueEntry& entry : Catalogue.entries) ClearEntry(entry);
  pc::DosFiles& dos = pc::dos_files();
  pc::SearchRec found;

  // Directories come first and whatever the mask. A search that fails just
  // ends its phase; a full catalogue reads no further, so a huge directory
  // costs no trailer reads beyond the 512th entry.
  for (int rc = dos.FindFirst("*.*", pc::kAttrDirectory, found); rc == pc::kDosOk;
       rc = Full() ? pc::kDosNoMoreFiles : dos.FindNext(found)) {
    CatalogueFoundDirectory(found);
  }
  if (!Full()) {
    for (int rc = dos.FindFirst(FileMask.View(), pc::kAttrArchive, found); rc == pc::kDosOk;
         rc = Full() ? pc::kDosNoMoreFiles : dos.FindNext(found)) {
      CatalogueFoundFile(found);
    }
  }

  ListTop = 1;
  ListCursor = 0;
}
