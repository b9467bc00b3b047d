// How a terminal can show the emulated screen: how many colours, which
// characters, and whether it takes pictures. Read from the environment,
// with our own variables overriding what TERM, COLORTERM and the locale say.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace frontends {

enum class ColourDepth { Ansi16, Palette256, TrueColour };
enum class Charset { Utf8, Ascii };
// How a graphics screen is drawn: half blocks (two pixels a cell), symbol
// mosaics, or a terminal's own image protocol.
enum class PixelMode { HalfBlocks, Symbols, Sixel, Kitty, Iterm };

struct TerminalStyle {
  ColourDepth colours = ColourDepth::TrueColour;
  Charset charset = Charset::Utf8;
  PixelMode pixels = PixelMode::HalfBlocks;
  // No override and nothing in the environment decided: ask the terminal
  // which image protocol it speaks, else use `pixels`.
  bool ask_terminal = false;
};

// Reads CORVANTH_COLORS (16, 256, 24bit), CORVANTH_CHARSET (utf8, ascii) and
// CORVANTH_PIXELS (kitty, iterm, sixel, symbols, halfblocks), else COLORTERM,
// TERM, TERM_PROGRAM and the LC_CTYPE locale. A bad override value: false,
// with the problem in one line.
bool StyleFromEnvironment(TerminalStyle& style, std::string& problem);

// Replies to the queries sent by kGraphicsQuery, as far as they have come:
// kitty's graphics answer and the primary device attributes (4: sixel).
inline constexpr char kGraphicsQuery[] = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c";
struct GraphicsReplies {
  bool complete = false;  // the device attributes came, and answer last
  bool kitty = false, sixel = false;
};
// Takes the replies out of `input`, leaving everything else (keys typed
// meanwhile) in place.
GraphicsReplies TakeGraphicsReplies(std::string& input);

// The colour a terminal shows for `rgb`: the RGB itself, an index of the
// 256-colour palette (16-255), or an ANSI colour 0-15, nearest by distance.
uint32_t TerminalColour(ColourDepth depth, uint32_t rgb);
// The ANSI colours as the VGA shows them, which is what most terminals'
// default palettes are modelled on.
extern const std::array<uint32_t, 16> kAnsiColours;

// Code page 437 in plain ASCII: letters without their accents, boxes of
// '+', '-' and '|', blocks as '#', shades as '.', ':' and '%'.
char Cp437ToAscii(uint8_t code);

}  // namespace frontends
