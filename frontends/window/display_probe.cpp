#include "frontends/window/display_probe.hpp"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace frontends {
namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? std::string(name) + "=" + value : "";
}

// The child: start SDL's video as the window will, and tell the parent the
// driver's name, or the error after a '!'.
[[noreturn]] void OpenInChild(int out) {
  // SDL's own warnings would end up on the user's terminal, for a display
  // that is not going to be used; the parent says what matters.
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) dup2(null, STDERR_FILENO);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  std::string message;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GetNumVideoDisplays() > 0) {
    const char* driver = SDL_GetCurrentVideoDriver();
    message = driver ? driver : "?";
  } else {
    message = std::string("!") + SDL_GetError();
  }
  [[maybe_unused]] const ssize_t written = write(out, message.data(), message.size());
  _exit(0);  // no SDL_Quit, no atexit handlers: the parent's state is not ours to tidy
}

}  // namespace

std::string DisplayFromEnvironment() {
  const std::string wayland = Variable("WAYLAND_DISPLAY");
  const std::string x = Variable("DISPLAY");
  if (!wayland.empty() && !x.empty()) return wayland + " or " + x;
  return wayland.empty() ? x : wayland;
}

DisplayProbe ProbeDisplay(int timeout_ms) {
  DisplayProbe probe;
  probe.display = DisplayFromEnvironment();
  if (probe.display.empty()) return probe;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    probe.detail = std::string("cannot start the display check: ") + std::strerror(errno);
    return probe;
  }
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    probe.detail = std::string("cannot start the display check: ") + std::strerror(errno);
    return probe;
  }
  if (child == 0) {
    close(fds[0]);
    OpenInChild(fds[1]);
  }
  close(fds[1]);

  // Read the child's answer until it closes the pipe (it has exited) or the
  // time is up.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  std::string answer;
  bool done = false;
  while (!done) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd pfd{fds[0], POLLIN, 0};
    const int ready = poll(&pfd, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[256];
    const ssize_t got = read(fds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      done = true;
    } else if (answer.size() < 4096) {
      answer.append(buffer, static_cast<size_t>(got));
    }
  }
  close(fds[0]);
  if (!done) kill(child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }

  if (!done) {
    probe.detail = "did not answer within " + std::to_string((timeout_ms + 999) / 1000) + " s";
  } else if (answer.empty()) {
    // A video driver that crashes on this display (seen with SDL's Wayland
    // driver on a compositor it does not expect) takes only the child down.
    probe.detail = WIFSIGNALED(status)
                       ? "cannot be opened: SDL's video start died of " + std::string(strsignal(WTERMSIG(status)))
                       : "cannot be opened: the display check ended without an answer";
  } else if (answer[0] == '!') {
    probe.detail = "cannot be opened: " + answer.substr(1);
    // One line, whatever the library said.
    for (char& c : probe.detail) {
      if (c == '\n' || c == '\r') c = ' ';
    }
  } else if (answer != "x11" && answer != "wayland" && std::getenv("SDL_VIDEODRIVER") == nullptr) {
    // With the desktop's display out of reach the library settles for a
    // driver that shows nothing to the user (off screen) or takes over the
    // console: no window the user would see.
    probe.detail = "cannot be opened (only SDL's '" + answer + "' video driver started)";
  } else {
    probe.answered = true;
    probe.detail = answer;
  }
  return probe;
}

}  // namespace frontends
