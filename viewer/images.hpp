// The viewer's built-in screens, compiled at build time from
// assets/viewer/*.screen (see assets/README.md).
#pragma once

#include "common/screens.hpp"

// The browser: logo, the three-pane list (rows 12-20) and the status row 22.
// The help text, typed into the browser's rows 11-22 when "?" is pressed.
// The closing screen, shown as the viewer ends.
extern const ScreenImage BrowserImage, HelpImage, ExitImage;
