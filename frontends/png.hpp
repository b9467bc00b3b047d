// Writes a picture of the emulated display as a PNG file.
#pragma once

#include <string>

#include "platform/picture.hpp"

namespace pc {

// 8-bit RGB. On failure returns false and, if `error` is given, says why.
bool WritePng(const std::string& path, const Picture& picture, std::string* error = nullptr);

}  // namespace pc
