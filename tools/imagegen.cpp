// Compiles the screen sources in assets/ into the 4000-byte ScreenImages
// built into the programs.
//
//   imagegen <out.cpp> <header to include> <Name>=<file.screen>...
//
// A screen source holds a legend, a text layer and an attribute layer; see
// assets/README.md. Anything malformed stops the build with the file, line,
// screen row and column, so a slip in the art never ships as a shifted or
// miscoloured screen.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>
#include "generated_output.hpp"

#include "platform/cp437.hpp"

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr size_t kMaxErrors = 20;

using Image = std::array<uint8_t, kColumns * kRows * 2>;

// Collects every complaint about one file, so the author sees them all at once.
class Diagnostics {
 public:
  explicit Diagnostics(std::string path) : path_(std::move(path)) {}

  void At(int line, const std::string& message) {
    if (messages_.size() < kMaxErrors) messages_.push_back(path_ + ":" + std::to_string(line) + ": " + message);
    ++count_;
  }
  void AtCell(int line, const char* layer, int row, int column, const std::string& message) {
    At(line,
       std::string(layer) + " row " + std::to_string(row) + ", column " + std::to_string(column) + ": " + message);
  }
  bool empty() const { return count_ == 0; }
  std::string Report() const {
    std::string out;
    for (const auto& m : messages_) out += m + "\n";
    if (count_ > messages_.size()) out += path_ + ": ... and " + std::to_string(count_ - messages_.size()) + " more\n";
    return out;
  }

 private:
  std::string path_;
  std::vector<std::string> messages_;
  size_t count_ = 0;
};

std::string CodePoint(char32_t ch) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(ch));
  std::string out = buffer;
  if (ch >= 0x20 && ch != 0x7F && ch != 0xFFFD) {
    out += " '";
    pc::AppendUtf8(out, ch);
    out += "'";
  }
  return out;
}

std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
  return s;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct Row {
  int line;
  std::vector<char32_t> cells;
};

// One layer row: the cells between the opening and the closing '|'.
Row SplitRow(const std::string& text, int line, const char* layer, int row, Diagnostics& diag) {
  Row out{line, {}};
  if (text.size() < 2 || text.back() != '|') {
    diag.At(line, std::string(layer) + " row " + std::to_string(row) + ": does not end with '|'");
    return out;
  }
  const std::string inner = text.substr(1, text.size() - 2);
  for (size_t pos = 0; pos < inner.size();) out.cells.push_back(pc::DecodeUtf8(inner, pos));
  if (out.cells.size() != kColumns)
    diag.AtCell(line, layer, row, static_cast<int>(std::min<size_t>(out.cells.size(), kColumns)) + 1,
                "row is " + std::to_string(out.cells.size()) + " cells wide, not " + std::to_string(kColumns));
  return out;
}

void ParseLegend(const std::string& rest, int line, std::map<char32_t, uint8_t>& legend, Diagnostics& diag) {
  std::istringstream tokens(rest);
  std::string token;
  while (tokens >> token) {
    const bool shaped = token.size() == 4 && token[1] == '=' && HexDigit(token[2]) >= 0 && HexDigit(token[3]) >= 0;
    const char key = token[0];
    if (!shaped || key <= ' ' || key > '~') {
      diag.At(line, "legend entry \"" + token + "\" is not <key>=<two hex digits> with a printable key");
      continue;
    }
    if (legend.count(static_cast<char32_t>(key)) != 0) {
      diag.At(line, std::string("legend key '") + key + "' is defined twice");
      continue;
    }
    legend[static_cast<char32_t>(key)] = static_cast<uint8_t>(HexDigit(token[2]) * 16 + HexDigit(token[3]));
  }
}

Image Compile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot open " + path);
  Diagnostics diag(path);

  std::map<char32_t, uint8_t> legend;
  std::vector<Row> text_rows, attribute_rows;
  std::vector<Row>* layer = nullptr;
  const char* layer_name = "";
  int text_line = 0, attribute_line = 0;

  std::string raw;
  int line = 0;
  while (std::getline(file, raw)) {
    ++line;
    const std::string text = TrimRight(raw);
    if (layer != nullptr && !text.empty() && text[0] == '|') {
      const int row = static_cast<int>(layer->size()) + 1;
      if (row > kRows) {
        diag.At(line, std::string(layer_name) + " layer has more than " + std::to_string(kRows) + " rows");
        layer = nullptr;
        continue;
      }
      layer->push_back(SplitRow(text, line, layer_name, row, diag));
      continue;
    }
    layer = nullptr;
    if (text.empty() || text[0] == '#') continue;
    if (StartsWith(text, "legend:")) {
      ParseLegend(text.substr(7), line, legend, diag);
    } else if (text == "text:" && text_line == 0) {
      layer = &text_rows, layer_name = "text", text_line = line;
    } else if (text == "attributes:" && attribute_line == 0) {
      layer = &attribute_rows, layer_name = "attribute", attribute_line = line;
    } else {
      diag.At(line, "unexpected line \"" + text +
                        "\" (expected legend:, text:, attributes:, a '#' comment or a "
                        "layer row framed by '|')");
    }
  }
  if (text_line == 0) diag.At(line, "no text: layer");
  if (attribute_line == 0) diag.At(line, "no attributes: layer");
  if (text_line != 0 && text_rows.size() != kRows)
    diag.At(text_line, "text layer has " + std::to_string(text_rows.size()) + " rows, not " + std::to_string(kRows));
  if (attribute_line != 0 && attribute_rows.size() != kRows)
    diag.At(attribute_line,
            "attribute layer has " + std::to_string(attribute_rows.size()) + " rows, not " + std::to_string(kRows));

  Image image{};
  for (size_t r = 0; r < text_rows.size() && r < kRows; ++r) {
    const Row& row = text_rows[r];
    for (size_t c = 0; c < row.cells.size() && c < kColumns; ++c) {
      const char32_t ch = row.cells[c];
      const int column = static_cast<int>(c) + 1;
      const int code = pc::UnicodeToCp437(ch);
      if (ch == 0xFFFD) {
        diag.AtCell(row.line, "text", static_cast<int>(r) + 1, column, "invalid UTF-8");
      } else if (ch < 0x20 || ch == 0x7F) {
        // Tabs and the like are typing slips; the low codes are written as
        // their glyphs (U+263A for 1 and so on).
        diag.AtCell(row.line, "text", static_cast<int>(r) + 1, column,
                    "control character " + CodePoint(ch) + "; write the glyph instead");
      } else if (code < 0) {
        diag.AtCell(row.line, "text", static_cast<int>(r) + 1, column, CodePoint(ch) + " has no code page 437 byte");
      } else {
        image[(r * kColumns + c) * 2] = static_cast<uint8_t>(code);
      }
    }
  }
  for (size_t r = 0; r < attribute_rows.size() && r < kRows; ++r) {
    const Row& row = attribute_rows[r];
    for (size_t c = 0; c < row.cells.size() && c < kColumns; ++c) {
      const auto it = legend.find(row.cells[c]);
      if (it == legend.end()) {
        diag.AtCell(row.line, "attribute", static_cast<int>(r) + 1, static_cast<int>(c) + 1,
                    "key " + CodePoint(row.cells[c]) + " is not in the legend");
      } else {
        image[(r * kColumns + c) * 2 + 1] = it->second;
      }
    }
  }
  if (!diag.empty()) throw std::runtime_error(diag.Report());
  return image;
}

bool IsIdentifier(const std::string& s) {
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

void Emit(std::ostringstream& out, const std::string& name, const std::string& path, const Image& image) {
  out << "// " << path << "\n";
  out << "const ScreenImage " << name << " = {{\n";
  char cell[16];
  for (int r = 0; r < kRows; ++r) {
    out << "    // row " << r + 1 << "\n";
    for (int c = 0; c < kColumns; ++c) {
      const size_t at = static_cast<size_t>((r * kColumns + c) * 2);
      std::snprintf(cell, sizeof cell, "0x%02X,0x%02X,", image[at], image[at + 1]);
      out << ((c % 10 == 0) ? "    " : " ") << cell << ((c % 10 == 9) ? "\n" : "");
    }
  }
  out << "}};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: imagegen <out.cpp> <header> <Name>=<file.screen>...\n");
    return 2;
  }
  const std::string out_path = argv[1];
  try {
    std::ostringstream out;
    out << "// Generated by tools/imagegen from the screen sources in assets/. Do not edit.\n\n"
        << "#include \"" << argv[2] << "\"\n\n";
    bool failed = false;
    for (int i = 3; i < argc; ++i) {
      const std::string arg = argv[i];
      const size_t eq = arg.find('=');
      if (eq == std::string::npos || !IsIdentifier(arg.substr(0, eq)))
        throw std::runtime_error("argument \"" + arg + "\" is not <Name>=<file.screen>");
      try {
        Emit(out, arg.substr(0, eq), arg.substr(eq + 1), Compile(arg.substr(eq + 1)));
      } catch (const std::exception& e) {
        std::string message = e.what();
        if (message.empty() || message.back() != '\n') message += '\n';
        std::fprintf(stderr, "%s", message.c_str());
        failed = true;
      }
    }
    if (failed) throw std::runtime_error("malformed screen source; nothing written");

    WriteGeneratedFile(out_path, out.str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "imagegen: %s\n", e.what());
    return 1;
  }
  return 0;
}
