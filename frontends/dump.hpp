// The text screen as files: what a headless run leaves behind for tests and
// batch use.
#pragma once

#include <string>

#include "platform/machine.hpp"

namespace frontends {

// Writes DIR/NAME.txt (each row as UTF-8 through the code page 437 glyphs,
// untrimmed, one line per row), DIR/NAME.attr (each row's attribute bytes as
// upper-case hex pairs) and DIR/NAME.png (the picture with default options).
// In a graphics mode the picture is the whole story: NAME.txt holds the one
// line "graphics 640x350" (or 640x200), NAME.attr is empty, and NAME.png is
// the framebuffer at its own size.
// Each file is written whole or not at all (see WriteWholeFile). On failure
// returns false and says why in `error`, if given.
bool WriteScreenDumps(const pc::Machine& m, const std::string& dir, const std::string& name, std::string* error);

}  // namespace frontends
