// Whether the desktop's display answers, found out without risking a hang.
//
// Opening a display can block for ever: an X server that accepts the
// connection and never replies (a stopped server, a dead SSH forwarding, a
// socket left behind by a crashed one) keeps SDL's video start waiting in a
// read with no timeout, and no thread of ours can take it back from there.
// So the display is opened in a child process, exactly as the window would
// open it (SDL's own choice of video driver, X or Wayland), and the child is
// killed when it has not answered within the time given. The child costs a
// fork and one video start, a few tens of milliseconds, once per run.
#pragma once

#include <string>

namespace frontends {

struct DisplayProbe {
  // The display the environment names, e.g. "DISPLAY=:0" or
  // "WAYLAND_DISPLAY=wayland-0"; empty when it names none.
  std::string display;
  bool answered = false;
  // The video driver that opened it ("x11", "wayland"), or why it could not.
  std::string detail;
};

// The display the environment names, for messages; empty when none.
std::string DisplayFromEnvironment();

// Opens the display in a child process and waits at most `timeout_ms` for
// it. Without a display in the environment, returns at once, unanswered.
DisplayProbe ProbeDisplay(int timeout_ms);

}  // namespace frontends
