// Turns console-data's PSF fonts into the VGA text fonts built into the
// platform library.
//
//   fontgen <consolefonts dir> <out.cpp>
//
// 8x16: default8x16, which holds code page 437 in glyph order; its Unicode
// table is checked so that a differently ordered font breaks the build
// instead of drawing the wrong characters.
// 8x8: cp865-8x8, which differs from code page 437 only at 155, 157 and 175
// (the Danish-Norwegian letters); those three come from cp850-8x8, where the
// code page 437 characters stand at 189, 190 and 175.
// 8x14 (the EGA's font): cp865-8x14 with the same three from cp850-8x14.

#include <zlib.h>
#include "generated_output.hpp"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct PsfFont {
  int height = 0;
  int glyph_count = 0;
  std::vector<uint8_t> bitmaps;               // glyph_count * height bytes
  std::map<int, std::set<char32_t>> unicode;  // glyph -> characters it shows
  const uint8_t* glyph(int index) const { return &bitmaps[static_cast<size_t>(index * height)]; }
};

std::vector<uint8_t> ReadGzip(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) throw std::runtime_error("cannot open " + path);
  std::vector<uint8_t> data;
  uint8_t buffer[16384];
  for (;;) {
    int n = gzread(file, buffer, sizeof buffer);
    if (n < 0) {
      int code = 0;
      std::string message = gzerror(file, &code);
      gzclose(file);
      throw std::runtime_error("cannot read " + path + ": " + message);
    }
    if (n == 0) break;
    data.insert(data.end(), buffer, buffer + n);
  }
  gzclose(file);
  return data;
}

// PSF version 1: magic 36 04, mode, height; 256 glyphs (512 with mode bit 0);
// with mode bit 1 (or 2) a Unicode table follows, per glyph a list of
// 16-bit little-endian characters ending in FFFF (FFFE starts sequences,
// which are skipped here).
PsfFont ReadPsf1(const std::string& path) {
  std::vector<uint8_t> data = ReadGzip(path);
  if (data.size() < 4 || data[0] != 0x36 || data[1] != 0x04) throw std::runtime_error(path + " is not a PSF1 font");
  PsfFont font;
  const uint8_t mode = data[2];
  font.height = data[3];
  font.glyph_count = (mode & 0x01) ? 512 : 256;
  const size_t glyph_bytes = static_cast<size_t>(font.glyph_count) * static_cast<size_t>(font.height);
  if (font.height == 0 || data.size() < 4 + glyph_bytes) throw std::runtime_error(path + " is truncated");
  font.bitmaps.assign(data.begin() + 4, data.begin() + 4 + static_cast<std::ptrdiff_t>(glyph_bytes));
  if (mode & 0x06) {
    size_t pos = 4 + glyph_bytes;
    int glyph = 0;
    bool in_sequence = false;
    while (glyph < font.glyph_count && pos + 1 < data.size()) {
      const unsigned value = data[pos] | (data[pos + 1] << 8);
      pos += 2;
      if (value == 0xFFFF) {
        ++glyph;
        in_sequence = false;
      } else if (value == 0xFFFE) {
        in_sequence = true;
      } else if (!in_sequence) {
        font.unicode[glyph].insert(static_cast<char32_t>(value));
      }
    }
    if (glyph != font.glyph_count) throw std::runtime_error(path + ": Unicode table is truncated");
  }
  return font;
}

// Points across the whole code page whose characters differ between the
// usual 8-bit code pages, so that only code page 437 order passes.
void CheckCp437Order(const PsfFont& font, const std::string& path) {
  // clang-format off
  static const struct {
    int glyph;
    char32_t ch;
  } kChecks[] = {
      {0x01, 0x263A}, {0x0F, 0x263C}, {0x1A, 0x2192}, {0x41, U'A'},    {0x7F, 0x2302},
      {0x80, 0x00C7}, {0x9B, 0x00A2}, {0x9D, 0x00A5}, {0x9E, 0x20A7}, {0xAF, 0x00BB},
      {0xB0, 0x2591}, {0xB3, 0x2502}, {0xC4, 0x2500}, {0xC9, 0x2554}, {0xDB, 0x2588},
      {0xDF, 0x2580}, {0xE0, 0x03B1}, {0xE1, 0x00DF}, {0xEA, 0x03A9}, {0xF7, 0x2248},
      {0xFA, 0x00B7}, {0xFE, 0x25A0}, {0xFF, 0x00A0},
  };
  // clang-format on
  if (font.unicode.empty()) throw std::runtime_error(path + " has no Unicode table to check its order");
  std::string failures;
  for (const auto& check : kChecks) {
    auto it = font.unicode.find(check.glyph);
    if (it == font.unicode.end() || it->second.count(check.ch) == 0) {
      char line[96];
      std::snprintf(line, sizeof line, "  glyph 0x%02X does not show U+%04X\n", check.glyph,
                    static_cast<unsigned>(check.ch));
      failures += line;
    }
  }
  if (!failures.empty()) throw std::runtime_error(path + " is not in code page 437 order:\n" + failures);
}

void RequireShape(const PsfFont& font, const std::string& path, int height) {
  if (font.height != height || font.glyph_count < 256)
    throw std::runtime_error(path + ": expected 256 glyphs of 8x" + std::to_string(height));
}

void EmitTable(std::ostringstream& out, const char* name, const std::vector<uint8_t>& bitmaps, int height) {
  out << "const uint8_t " << name << "[256][" << height << "] = {\n";
  for (int g = 0; g < 256; ++g) {
    out << "    {";
    for (int row = 0; row < height; ++row) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", bitmaps[static_cast<size_t>(g * height + row)]);
      out << (row ? ", " : "") << hex;
    }
    out << "},  // " << g << "\n";
  }
  out << "};\n\n";
}

// Code page 437 at `height` lines: cp865's glyphs, with the three where it
// differs taken from cp850.
std::vector<uint8_t> Cp437FromCp865(const std::string& dir, int height) {
  const std::string size = "-8x" + std::to_string(height) + ".psf.gz";
  const std::string path865 = dir + "/cp865" + size;
  const std::string path850 = dir + "/cp850" + size;
  PsfFont font865 = ReadPsf1(path865);
  RequireShape(font865, path865, height);
  PsfFont font850 = ReadPsf1(path850);
  RequireShape(font850, path850, height);
  const size_t rows = static_cast<size_t>(height);
  std::vector<uint8_t> bitmaps(font865.bitmaps.begin(),
                               font865.bitmaps.begin() + static_cast<std::ptrdiff_t>(256 * rows));
  static const struct {
    int cp437, cp850;
  } kBorrowed[] = {{155, 189}, {157, 190}, {175, 175}};  // cent, yen, right guillemet
  for (const auto& b : kBorrowed)
    for (size_t row = 0; row < rows; ++row)
      bitmaps[static_cast<size_t>(b.cp437) * rows + row] = font850.glyph(b.cp850)[row];
  return bitmaps;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fontgen <consolefonts dir> <out.cpp>\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::string out_path = argv[2];
  try {
    const std::string path16 = dir + "/default8x16.psf.gz";

    PsfFont font16 = ReadPsf1(path16);
    RequireShape(font16, path16, 16);
    CheckCp437Order(font16, path16);

    std::vector<uint8_t> bitmaps16(font16.bitmaps.begin(), font16.bitmaps.begin() + 256 * 16);
    const std::vector<uint8_t> bitmaps8 = Cp437FromCp865(dir, 8);
    const std::vector<uint8_t> bitmaps14 = Cp437FromCp865(dir, 14);

    std::ostringstream out;
    out << "// Generated by tools/fontgen from console-data's default8x16, cp865-8x8,\n"
           "// cp850-8x8, cp865-8x14 and cp850-8x14. Do not edit.\n\n"
           "#include \"platform/fonts.hpp\"\n\n"
           "namespace pc {\n\n";
    EmitTable(out, "kFont8x16", bitmaps16, 16);
    EmitTable(out, "kFont8x8", bitmaps8, 8);
    EmitTable(out, "kFont8x14", bitmaps14, 14);
    out << "}  // namespace pc\n";

    WriteGeneratedFile(out_path, out.str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fontgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
