#include "frontends/dump.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "frontends/png.hpp"
#include "platform/cp437.hpp"
#include "platform/picture.hpp"

namespace frontends {
namespace {

bool WriteFile(const std::string& path, const std::string& contents, std::string* error) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    if (error != nullptr) *error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size() &&
                       std::fflush(file) == 0;
  const int saved_errno = errno;
  // A full disk may only show at the close.
  if (std::fclose(file) != 0 || !written) {
    if (error != nullptr) *error = "cannot write " + path + ": " + std::strerror(written ? errno : saved_errno);
    return false;
  }
  return true;
}

}  // namespace

bool WriteScreenDumps(const pc::Machine& m, const std::string& dir, const std::string& name,
                      std::string* error) {
  const std::string base = (dir.empty() ? std::string(".") : dir) + "/" + name;
  pc::Picture picture;
  if (m.graphics()) {
    const std::string mode = "graphics " + std::to_string(pc::kGraphicsWidth) + "x" +
                             std::to_string(m.graphics_height()) + "\n";
    if (!WriteFile(base + ".txt", mode, error) || !WriteFile(base + ".attr", "", error)) return false;
    pc::RenderPicture(m, picture);
    return WritePng(base + ".png", picture, error);
  }
  const int rows = m.text_rows();

  std::string text;
  std::string attrs;
  text.reserve(static_cast<size_t>(rows) * (pc::kTextColumns * 3 + 1));
  attrs.reserve(static_cast<size_t>(rows) * (pc::kTextColumns * 2 + 1));
  static const char kHex[] = "0123456789ABCDEF";
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < pc::kTextColumns; ++column) {
      pc::AppendUtf8(text, pc::Cp437ToUnicode(m.char_at(column, row)));
      const uint8_t attr = m.attr_at(column, row);
      attrs += kHex[attr >> 4];
      attrs += kHex[attr & 0x0F];
    }
    text += '\n';
    attrs += '\n';
  }
  if (!WriteFile(base + ".txt", text, error)) return false;
  if (!WriteFile(base + ".attr", attrs, error)) return false;

  pc::RenderPicture(m, picture);
  return WritePng(base + ".png", picture, error);
}

}  // namespace frontends
