// How the build-time generators write their output.
#pragma once

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

// Writes `text` beside `path` and renames it into place, so that an
// interrupted run never leaves a half-written source that the build would
// take as up to date.
inline void WriteGeneratedFile(const std::string& path, const std::string& text) {
  const std::string tmp_path = path + ".tmp";
  {
    std::ofstream file(tmp_path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file) throw std::runtime_error("cannot write " + tmp_path);
  }
  if (std::rename(tmp_path.c_str(), path.c_str()) != 0) {
    throw std::runtime_error("cannot rename " + tmp_path + " to " + path);
  }
}
