// Writes a picture of the emulated display as a PNG file.
#pragma once

#include <string>

#include "platform/picture.hpp"

namespace frontends {

// 8-bit RGB. On failure returns false and, if `error` is given, says why.
bool WritePng(const std::string& path, const pc::Picture& picture, std::string* error = nullptr);

}  // namespace frontends
