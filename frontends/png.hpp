// Pictures of the emulated display as PNG files.
#pragma once

#include <cstdio>
#include <string>

#include "platform/picture.hpp"

namespace frontends {

// 8-bit RGB. On failure returns false and, if `error` is given, says why.
bool WritePng(const std::string& path, const pc::Picture& picture, std::string* error = nullptr);

// Palette-indexed (4 or 8 bits) when the picture has at most 256 colours,
// else 8-bit RGB, to an open file (standard output included) that `name`
// stands for in messages; the file is flushed, not closed.
bool WriteIndexedPng(std::FILE* file, const std::string& name, const pc::Picture& picture,
                     std::string* error = nullptr);

// Reads any PNG as 8-bit RGB into `picture`; false when it cannot.
bool ReadPng(const std::string& path, pc::Picture& picture);

}  // namespace frontends
