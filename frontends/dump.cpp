#include "frontends/dump.hpp"

#include "frontends/png.hpp"
#include "frontends/whole_file.hpp"
#include "platform/cp437.hpp"
#include "platform/picture.hpp"

namespace frontends {

bool WriteScreenDumps(const pc::Machine& m, const std::string& dir, const std::string& name, std::string* error) {
  const std::string base = (dir.empty() ? std::string(".") : dir) + "/" + name;
  pc::Picture picture;
  if (m.graphics()) {
    const std::string mode =
        "graphics " + std::to_string(pc::kGraphicsWidth) + "x" + std::to_string(m.graphics_height()) + "\n";
    if (!WriteWholeFile(base + ".txt", mode, error) || !WriteWholeFile(base + ".attr", "", error)) return false;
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
  if (!WriteWholeFile(base + ".txt", text, error)) return false;
  if (!WriteWholeFile(base + ".attr", attrs, error)) return false;

  pc::RenderPicture(m, picture);
  return WritePng(base + ".png", picture, error);
}

}  // namespace frontends
