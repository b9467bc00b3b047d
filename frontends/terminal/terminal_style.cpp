#include "frontends/terminal/terminal_style.hpp"

#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>

namespace frontends {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Whether the user's LC_CTYPE locale is UTF-8, as the C library resolves
// LC_ALL, LC_CTYPE and LANG. The program's own locale is left as it was.
bool Utf8Locale() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current != nullptr ? current : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* codeset = nl_langinfo(CODESET);
    utf8 = codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

// 256-colour palette: a 6x6x6 cube from index 16 and 24 greys from 232.
constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

int CubeStep(int v) {  // the nearest of kCubeLevels
  if (v < 48) return 0;
  if (v < 115) return 1;
  return (v - 35) / 40;
}

int Distance(uint32_t a, uint32_t b) {
  const int dr = static_cast<int>((a >> 16) & 0xFF) - static_cast<int>((b >> 16) & 0xFF);
  const int dg = static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF);
  const int db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
  return dr * dr + dg * dg + db * db;
}

// clang-format off
constexpr char kAscii[193] =
    " oO****.#oOo+dd*><|!PS_|^v><L-^v"   // 00-1F: the small pictures
    " !\"#$%&'()*+,-./0123456789:;<=>?"  // 20-3F
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"  // 40-5F
    "`abcdefghijklmnopqrstuvwxyz{|}~^"   // 60-7F
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"   // 80-9F: accented letters, currency
    "aiounNao?--//!<>.:%|++++++|+++++"   // A0-BF: shades, lines
    ;
// clang-format on
constexpr char kAsciiHigh[65] = "++++-++++++++=++"   // C0-CF
                                "+++++++++++#_[]\""  // D0-DF
                                "aBGnEoutOOOd8oen"   // E0-EF
                                "=+><()/~o..vn2# ";  // F0-FF

}  // namespace

const std::array<uint32_t, 16> kAnsiColours = {0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA,
                                               0x00AAAA, 0xAAAAAA, 0x555555, 0xFF5555, 0x55FF55, 0xFFFF55,
                                               0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};

char Cp437ToAscii(uint8_t code) { return code < 0xC0 ? kAscii[code] : kAsciiHigh[code - 0xC0]; }

uint32_t TerminalColour(ColourDepth depth, uint32_t rgb) {
  rgb &= 0xFFFFFF;
  switch (depth) {
    case ColourDepth::TrueColour: return rgb;
    case ColourDepth::Palette256: {
      const int r = static_cast<int>((rgb >> 16) & 0xFF), g = static_cast<int>((rgb >> 8) & 0xFF),
                b = static_cast<int>(rgb & 0xFF);
      const int cr = CubeStep(r), cg = CubeStep(g), cb = CubeStep(b);
      const uint32_t cube = static_cast<uint32_t>(kCubeLevels[cr] << 16 | kCubeLevels[cg] << 8 | kCubeLevels[cb]);
      const int grey_step = std::min(23, std::max(0, ((r + g + b) / 3 - 3) / 10));
      const uint32_t v = static_cast<uint32_t>(8 + 10 * grey_step);
      const uint32_t grey = v << 16 | v << 8 | v;
      return Distance(rgb, grey) < Distance(rgb, cube) ? static_cast<uint32_t>(232 + grey_step)
                                                       : static_cast<uint32_t>(16 + 36 * cr + 6 * cg + cb);
    }
    case ColourDepth::Ansi16: {
      uint32_t best = 0;
      for (uint32_t i = 1; i < 16; ++i) {
        if (Distance(rgb, kAnsiColours[i]) < Distance(rgb, kAnsiColours[best])) best = i;
      }
      return best;
    }
  }
  return rgb;
}

bool StyleFromEnvironment(TerminalStyle& style, std::string& problem) {
  style = TerminalStyle{};
  const std::string term = Env("TERM"), colorterm = Env("COLORTERM");
  const std::string colours = Env("CORVANTH_COLORS");
  if (colours == "24bit" || colours == "truecolor") {
    style.colours = ColourDepth::TrueColour;
  } else if (colours == "256") {
    style.colours = ColourDepth::Palette256;
  } else if (colours == "16") {
    style.colours = ColourDepth::Ansi16;
  } else if (!colours.empty()) {
    problem = "CORVANTH_COLORS must be 16, 256 or 24bit, not '" + colours + "'";
    return false;
  } else if (colorterm == "truecolor" || colorterm == "24bit") {
    style.colours = ColourDepth::TrueColour;
  } else if (Contains(term, "256color") || Contains(term, "direct")) {
    style.colours = ColourDepth::Palette256;
  } else {
    style.colours = ColourDepth::Ansi16;
  }

  const std::string charset = Env("CORVANTH_CHARSET");
  if (charset == "utf8" || charset == "utf-8") {
    style.charset = Charset::Utf8;
  } else if (charset == "ascii") {
    style.charset = Charset::Ascii;
  } else if (!charset.empty()) {
    problem = "CORVANTH_CHARSET must be utf8 or ascii, not '" + charset + "'";
    return false;
  } else {
    style.charset = Utf8Locale() ? Charset::Utf8 : Charset::Ascii;
  }

  // Without an image protocol a graphics screen is a mosaic of symbols,
  // which needs more than ASCII.
  const PixelMode mosaic = style.charset == Charset::Utf8 ? PixelMode::Symbols : PixelMode::HalfBlocks;
  const std::string pixels = Env("CORVANTH_PIXELS");
  if (pixels == "kitty") {
    style.pixels = PixelMode::Kitty;
  } else if (pixels == "iterm") {
    style.pixels = PixelMode::Iterm;
  } else if (pixels == "sixel") {
    style.pixels = PixelMode::Sixel;
  } else if (pixels == "symbols") {
    style.pixels = PixelMode::Symbols;
  } else if (pixels == "halfblocks") {
    style.pixels = PixelMode::HalfBlocks;
  } else if (!pixels.empty()) {
    problem = "CORVANTH_PIXELS must be kitty, iterm, sixel, symbols or halfblocks, not '" + pixels + "'";
    return false;
  } else if (Env("TERM_PROGRAM") == "iTerm.app" || Env("LC_TERMINAL") == "iTerm2") {
    // It answers neither query in a way that tells; it says who it is.
    style.pixels = PixelMode::Iterm;
  } else {
    style.pixels = mosaic;
    // tmux and screen take images only when built and set up for them, and
    // say so in their own device attributes; the Linux console never does.
    style.ask_terminal = term != "linux" && term != "dumb";
  }
  return true;
}

GraphicsReplies TakeGraphicsReplies(std::string& input) {
  GraphicsReplies replies;
  std::string rest;
  size_t i = 0;
  while (i < input.size()) {
    if (input.compare(i, 3, "\x1b_G") == 0) {
      const size_t end = input.find("\x1b\\", i);
      if (end == std::string::npos) {  // the rest has yet to come
        rest.append(input, i, std::string::npos);
        break;
      }
      if (input.find(";OK", i) < end) replies.kitty = true;
      i = end + 2;
      continue;
    }
    if (input.compare(i, 3, "\x1b[?") == 0) {
      size_t end = i + 3;
      while (end < input.size() && ((input[end] >= '0' && input[end] <= '9') || input[end] == ';')) ++end;
      if (end == input.size()) {
        rest.append(input, i, std::string::npos);
        break;
      }
      if (input[end] == 'c') {
        // Device attributes: the parameters after the terminal class.
        const std::string params = ";" + input.substr(i + 3, end - i - 3) + ";";
        if (params.find(";4;") != std::string::npos && params.find(";4;") != 0) replies.sixel = true;
        replies.complete = true;
        i = end + 1;
        continue;
      }
    }
    rest += input[i++];
  }
  input = rest;
  return replies;
}

}  // namespace frontends
