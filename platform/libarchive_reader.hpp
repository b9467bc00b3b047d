// The archive reader over libarchive, for the programs that browse archives.
// A library of its own (platform_archives), so that programs that never look
// into archives (and may be linked statically) need no archive library.
#pragma once

#include "platform/archive.hpp"

namespace pc {

// Reads ZIP, LHA/LZH, RAR, 7z and tar (plain or gzip-compressed) archives.
ArchiveReader& LibArchiveReader();

// Lets this process's DOS file services look into archives.
void EnableArchives();

}  // namespace pc
