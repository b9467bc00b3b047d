#include "frontends/terminal/terminal_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace frontends {
namespace {

// Sent on every way out: end any string sequence (an image) cut off by a
// signal, end any open synchronized frame, default colours, autowrap back
// on, the user's own cursor shape, cursor visible.
constexpr char kLeaveSequence[] = "\x1b\\\x1b[?2026l\x1b[0m\x1b[?7h\x1b[0 q\x1b[?25h";
constexpr char kPopTitle[] = "\x1b[23;0t";
// While we run: no autowrap, so the bottom-right cell can be drawn without
// scrolling, and the VGA's blinking underline cursor.
constexpr char kEnterSequence[] = "\x1b[?7l\x1b[3 q";

// Process-wide, because signal handlers are.
struct SignalState {
  volatile sig_atomic_t exit_signal = 0;
  volatile sig_atomic_t redraw = 0;
  volatile sig_atomic_t raw_active = 0;    // the terminal is in our mode
  volatile sig_atomic_t active = 0;        // open: SIGCONT re-enters our mode
  volatile sig_atomic_t bottom_row = 1;    // 1-based row below which the shell may write
  volatile sig_atomic_t title_pushed = 0;  // our title is on top of the user's
  int tty_fd = -1, out_fd = -1;
  int wake_read = -1, wake_write = -1;
  termios saved{}, raw{};
};
SignalState g;

constexpr int kHandledSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGWINCH, SIGTSTP, SIGCONT};
constexpr int kSignalCount = sizeof(kHandledSignals) / sizeof(kHandledSignals[0]);
struct sigaction g_old_actions[kSignalCount];

void WriteAll(int fd, const char* data, size_t size) {  // async-signal-safe
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void Wake() {
  if (g.wake_write >= 0) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = write(g.wake_write, &byte, 1);
  }
}

// Hands the terminal back: the cursor below the drawn picture, modes as
// they were. Async-signal-safe, for the handlers and abnormal ends.
void LeaveRawMode() {
  if (!g.raw_active) return;
  g.raw_active = 0;
  char buf[96];
  size_t n = 0;
  for (const char* s = kLeaveSequence; *s != 0; ++s) buf[n++] = *s;
  if (g.title_pushed) {
    for (const char* s = kPopTitle; *s != 0; ++s) buf[n++] = *s;
    g.title_pushed = 0;
  }
  // CSI row H, then a line end: the shell continues below the picture.
  buf[n++] = '\x1b';
  buf[n++] = '[';
  char digits[12];
  int d = 0;
  for (int row = g.bottom_row; row > 0 && d < 11; row /= 10) digits[d++] = static_cast<char>('0' + row % 10);
  while (d > 0) buf[n++] = digits[--d];
  for (const char* s = "H\r\n"; *s != 0; ++s) buf[n++] = *s;
  WriteAll(g.out_fd, buf, n);
  tcsetattr(g.tty_fd, TCSANOW, &g.saved);
}

void EnterRawMode() {
  if (tcsetattr(g.tty_fd, TCSANOW, &g.raw) == 0) {
    g.raw_active = 1;
    WriteAll(g.out_fd, kEnterSequence, sizeof(kEnterSequence) - 1);
  }
}

void OnExitSignal(int sig) {
  const int saved_errno = errno;
  if (g.exit_signal != 0) {
    // Asked twice and the program has not reached a wait point: give up on
    // an orderly end, but still hand the terminal back.
    LeaveRawMode();
    signal(sig, SIG_DFL);
    raise(sig);
  } else {
    g.exit_signal = sig;
    Wake();
  }
  errno = saved_errno;
}

void OnResize(int) {
  const int saved_errno = errno;
  g.redraw = 1;
  Wake();
  errno = saved_errno;
}

void OnContinue(int) {
  const int saved_errno = errno;
  if (g.active && !g.raw_active) EnterRawMode();
  g.redraw = 1;  // whatever ran meanwhile may have drawn over us
  Wake();
  errno = saved_errno;
}

void OnStop(int) {
  const int saved_errno = errno;
  LeaveRawMode();
  struct sigaction ours;
  sigaction(SIGTSTP, nullptr, &ours);
  signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);
  // Continued.
  sigaction(SIGTSTP, &ours, nullptr);
  OnContinue(SIGCONT);
  errno = saved_errno;
}

void EmergencyRestore() { LeaveRawMode(); }

std::terminate_handler g_previous_terminate = nullptr;
void OnTerminate() {
  EmergencyRestore();
  if (g_previous_terminate != nullptr) g_previous_terminate();
  std::abort();
}

void InstallSafetyNet() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit(EmergencyRestore);
  g_previous_terminate = std::set_terminate(OnTerminate);
}

}  // namespace

bool TerminalSession::Open() {
  if (!isatty(in_fd_) || !isatty(out_fd_)) {
    std::fputs("The terminal display needs standard input and output to be a terminal.\n", stderr);
    return false;
  }
  if (g.active) {
    std::fputs("The terminal display is already in use.\n", stderr);
    return false;
  }
  if (tcgetattr(in_fd_, &g.saved) != 0) {
    std::perror("terminal settings");
    return false;
  }
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) {
    std::perror("terminal display");
    return false;
  }
  for (int fd : pipe_fds) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  g.wake_read = pipe_fds[0];
  g.wake_write = pipe_fds[1];
  g.tty_fd = in_fd_;
  g.out_fd = out_fd_;
  g.exit_signal = 0;
  g.redraw = 0;
  g.bottom_row = 1;
  g.title_pushed = 0;
  output_failed_ = false;

  for (int i = 0; i < kSignalCount; ++i) {
    struct sigaction action {};
    const int sig = kHandledSignals[i];
    action.sa_handler = sig == SIGWINCH  ? OnResize
                        : sig == SIGTSTP ? OnStop
                        : sig == SIGCONT ? OnContinue
                                         : OnExitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(sig, &action, &g_old_actions[i]);
  }
  InstallSafetyNet();

  // Raw input: every key arrives as typed (Ctrl-C as Ctrl-Break, Ctrl-\ and
  // Ctrl-S included), reads return at once with what is there. The suspend
  // key keeps its meaning, so Ctrl-Z stops the program as it would any other.
  g.raw = g.saved;
  g.raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  g.raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  g.raw.c_lflag |= ISIG;
  g.raw.c_cc[VINTR] = _POSIX_VDISABLE;
  g.raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  g.raw.c_cc[VMIN] = 0;
  g.raw.c_cc[VTIME] = 0;
  g.active = 1;
  open_ = true;
  EnterRawMode();
  if (!g.raw_active) {
    std::perror("terminal settings");
    Close();
    return false;
  }
  return true;
}

void TerminalSession::Close() {
  if (!open_) return;  // the process-wide state is not ours
  open_ = false;
  LeaveRawMode();
  g.active = 0;
  for (int i = 0; i < kSignalCount; ++i) sigaction(kHandledSignals[i], &g_old_actions[i], nullptr);
  close(g.wake_read);
  close(g.wake_write);
  g.wake_read = g.wake_write = -1;
}

bool TerminalSession::active() const { return open_ && g.raw_active; }

TerminalSession::Size TerminalSession::QuerySize() const {
  Size size;
  winsize ws{};
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    size.rows = ws.ws_row;
    size.columns = ws.ws_col;
    size.cell_width = ws.ws_xpixel / ws.ws_col;
    size.cell_height = ws.ws_ypixel / ws.ws_row;
  }
  return size;
}

int TerminalSession::exit_signal() const {
  return g.exit_signal;  // stays set: a second signal ends the process at once
}

bool TerminalSession::TakeRedraw() {
  if (!g.redraw) return false;
  g.redraw = 0;
  return true;
}

int TerminalSession::wake_fd() const { return g.wake_read; }

void TerminalSession::DrainWake() {
  char drain[64];
  while (g.wake_read >= 0 && read(g.wake_read, drain, sizeof drain) > 0) {
  }
}

void TerminalSession::SetLeavePoint(int bottom_row, bool title_pushed) {
  g.bottom_row = bottom_row > 0 ? bottom_row : 1;
  g.title_pushed = title_pushed ? 1 : 0;
}

bool TerminalSession::Write(const std::string& bytes) {
  if (output_failed_) return false;
  const char* data = bytes.data();
  size_t size = bytes.size();
  while (size > 0) {
    const ssize_t n = write(out_fd_, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd fd{out_fd_, POLLOUT, 0};
      poll(&fd, 1, 100);
    } else {
      output_failed_ = true;  // the terminal has gone away
      return false;
    }
  }
  return true;
}

GraphicsReplies TerminalSession::AskGraphics(int timeout_ms, std::string& typed) {
  GraphicsReplies replies;
  if (!Write(kGraphicsQuery)) return replies;
  std::string input;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!replies.complete) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd fd{in_fd_, POLLIN, 0};
    const int ready = poll(&fd, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buf[256];
    const ssize_t n = read(in_fd_, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    input.append(buf, static_cast<size_t>(n));
    const GraphicsReplies got = TakeGraphicsReplies(input);
    replies.kitty |= got.kitty;
    replies.sixel |= got.sixel;
    replies.complete |= got.complete;
  }
  typed += input;
  return replies;
}

}  // namespace frontends
