// Code page 437 as the VGA shows it, and back from Unicode.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

// The glyph a VGA shows for a code page 437 byte: the IBM glyphs for 1-31
// and 127 (smileys, arrows, the house), 0 as a space.
char32_t Cp437ToUnicode(uint8_t code);

// The code page 437 byte for a Unicode character, or -1 when it has none.
// Accepts both the control-picture glyphs (U+263A for 1) and the ASCII
// controls themselves.
int UnicodeToCp437(char32_t ch);

void AppendUtf8(std::string& out, char32_t ch);

// Decodes one UTF-8 character at text[pos], advancing pos; invalid bytes
// come back as U+FFFD, one byte at a time.
char32_t DecodeUtf8(const std::string& text, size_t& pos);

}  // namespace pc
