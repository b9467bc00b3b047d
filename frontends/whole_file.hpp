// Files written whole or not at all. Every screen dump, snapshot and
// screenshot goes through here, so that a full disk leaves the file that was
// there before, or none, never an empty or half-written one.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace frontends {

// Writes a file's contents to `file`; on failure returns false and may say
// why in `reason` (without the file's name).
using FileContents = std::function<bool(std::FILE* file, std::string* reason)>;

// Writes `path` through a new file beside it that `contents` fills and that,
// flushed and closed, takes `path`'s place in one rename: a file already at
// `path` is never written to, and a symbolic link there is replaced, not
// followed. On failure the new file is removed, `path` stays as it was, and
// the result is false with "cannot write PATH: reason" in `error`, if given.
bool WriteWholeFile(const std::string& path, const FileContents& contents, std::string* error);
bool WriteWholeFile(const std::string& path, std::string_view contents, std::string* error);

// Makes `dir` (and its parents) when it is missing and checks that files can
// be created in it by creating and removing one, as WriteWholeFile would:
// permission bits do not tell (root passes access() in /proc, which takes no
// files). On failure returns false and says why in `error`, naming `dir`.
bool PrepareOutputDir(const std::string& dir, std::string* error);

}  // namespace frontends
