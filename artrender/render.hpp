// One art file to a picture, drawn by the viewer's own display code on the
// emulated PC of this process.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/picture.hpp"

namespace artrender {

enum class Mode { Text80x25, Text80x50, Mini, Canvas };
enum class Kind { FromFile, Ansi, Rip };

struct RenderOptions {
  Mode mode = Mode::Text80x25;
  Kind kind = Kind::FromFile;
  int cell_width = 9;  // 8 or 9
  int scale = 1;
  bool viewer_palette = false;
};

// The SAUCE record at the end of a file, if there is one: 128 bytes from
// "SAUCE00", optionally preceded by a comment block.
struct SauceRecord {
  bool present = false;
  std::string title, author, group;
  size_t start = 0;  // where the record (its comment block included) begins
};
SauceRecord FindSauce(std::span<const uint8_t> bytes);

// The name field the viewer's catalogue would hold for a host file name:
// upper case, long names cut to 8.3, 0-padded.
std::array<char, 12> DosNameField(std::string_view host_name);

// Renders `bytes` (the whole file as read) as `options` say; the kind comes
// from the trailer or the extension of `host_name` unless overridden. False
// with a reason when it cannot be drawn.
bool RenderArt(std::string_view host_name, std::span<const uint8_t> bytes, const RenderOptions& options,
               pc::Picture& out, std::string* error);

}  // namespace artrender
