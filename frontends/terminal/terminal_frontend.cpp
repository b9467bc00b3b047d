#include "frontends/terminal/terminal_frontend.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "platform/cp437.hpp"
#include "platform/picture.hpp"

namespace frontends {
namespace {

// Sent on every way out: end any string sequence (an image) cut off by a
// signal, end any open synchronized frame, default colours, autowrap back
// on, the user's own cursor shape, cursor visible.
constexpr char kLeaveSequence[] = "\x1b\\\x1b[?2026l\x1b[0m\x1b[?7h\x1b[0 q\x1b[?25h";
// The window title saved before we set our own, and brought back.
constexpr char kPushTitle[] = "\x1b[22;0t";
constexpr char kPopTitle[] = "\x1b[23;0t";
// While we run: no autowrap, so the bottom-right cell can be drawn without
// scrolling, and the VGA's blinking underline cursor.
constexpr char kEnterSequence[] = "\x1b[?7l\x1b[3 q";

// Process-wide, because signal handlers are. Only one terminal front-end is
// attached at a time.
struct SignalState {
  volatile sig_atomic_t exit_signal = 0;
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t raw_active = 0;    // the terminal is in our mode
  volatile sig_atomic_t active = 0;        // attached: SIGCONT re-enters our mode
  volatile sig_atomic_t bottom_row = 25;   // 1-based row below which the shell may write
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

// Hands the terminal back from a signal handler or an abnormal end: the
// cursor below the drawn screen, modes as they were. Async-signal-safe.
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
  // CSI row H, then a line end: the shell continues below the screen.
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
  g.resized = 1;
  Wake();
  errno = saved_errno;
}

void OnContinue(int) {
  const int saved_errno = errno;
  if (g.active && !g.raw_active) EnterRawMode();
  g.resized = 1;  // whatever ran meanwhile may have drawn over us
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

void AppendNumber(std::string& out, unsigned value) {
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) out += digits[--n];
}

void AppendColour(std::string& out, const char* prefix, uint32_t rgb) {
  out += prefix;
  AppendNumber(out, (rgb >> 16) & 0xFF);
  out += ';';
  AppendNumber(out, (rgb >> 8) & 0xFF);
  out += ';';
  AppendNumber(out, rgb & 0xFF);
}

// Unchanged cells between two changed ones are redrawn rather than jumped
// over when they are fewer than this: a cursor move costs about as much.
constexpr int kBridgeCells = 6;

constexpr char kSyncBegin[] = "\x1b[?2026h";
constexpr char kSyncEnd[] = "\x1b[?2026l";

// Clears the whole terminal to black (terminals fill with the current
// background), so that no theme colour frames the picture.
constexpr char kClearBlack[] = "\x1b[0;40m\x1b[H\x1b[2J";

// Which screen the machine shows: its text rows, or minus its graphics height.
int Shape(const pc::Machine& m) { return m.graphics() ? -m.graphics_height() : m.text_rows(); }

}  // namespace

TerminalFrontend::TerminalFrontend(pc::RealClock& clock, int in_fd, int out_fd)
    : clock_(clock), in_fd_(in_fd), out_fd_(out_fd) {}

TerminalFrontend::~TerminalFrontend() { Restore(); }

void TerminalFrontend::Attach(pc::Machine& /*m*/) {
  if (!isatty(in_fd_) || !isatty(out_fd_)) {
    std::fputs("The terminal display needs standard input and output to be a terminal.\n", stderr);
    throw pc::ProgramExit{2};
  }
  if (g.active) {
    std::fputs("The terminal display is already in use.\n", stderr);
    throw pc::ProgramExit{2};
  }
  if (tcgetattr(in_fd_, &g.saved) != 0) {
    std::perror("terminal settings");
    throw pc::ProgramExit{2};
  }
  termios_saved_ = true;
  g.tty_fd = in_fd_;
  g.out_fd = out_fd_;
  g.exit_signal = 0;
  g.resized = 0;
  g.bottom_row = 1;

  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) {
    std::perror("terminal display");
    Restore();
    throw pc::ProgramExit{2};
  }
  for (int fd : pipe_fds) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  g.wake_read = pipe_fds[0];
  g.wake_write = pipe_fds[1];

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
  handlers_installed_ = true;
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
  EnterRawMode();
  if (!g.raw_active) {
    std::perror("terminal settings");
    Restore();
    throw pc::ProgramExit{2};
  }
  attached_ = true;
  QuerySize();
  out_ = kClearBlack;
  Flush();
}

void TerminalFrontend::Restore() {
  attached_ = false;
  if (!termios_saved_) return;  // the process-wide state is not ours
  LeaveRawMode();
  g.active = 0;
  if (handlers_installed_) {
    for (int i = 0; i < kSignalCount; ++i) sigaction(kHandledSignals[i], &g_old_actions[i], nullptr);
    handlers_installed_ = false;
  }
  if (g.wake_read >= 0) {
    close(g.wake_read);
    close(g.wake_write);
    g.wake_read = g.wake_write = -1;
  }
  termios_saved_ = false;
}

void TerminalFrontend::Detach(pc::Machine& m, int /*exit_code*/) {
  sound_.Close();
  if (attached_ && g.raw_active) {
    Present(m);
  }
  // The shell's prompt goes on the line below the whole picture, so that it
  // never writes over the art.
  Restore();
}

void TerminalFrontend::QuerySize() {
  winsize size{};
  if (ioctl(out_fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    term_rows_ = size.ws_row;
    term_columns_ = size.ws_col;
  }
  shown_valid_ = false;
}

void TerminalFrontend::Pump(pc::Machine& m) {
  if (!attached_) return;
  char drain[64];
  while (read(g.wake_read, drain, sizeof drain) > 0) {
  }
  if (g.exit_signal != 0 && !exit_requested_) {
    exit_requested_ = true;
    m.RequestExit(128 + g.exit_signal);
  }
  if (!input_closed_) {
    char buf[256];
    for (;;) {
      const ssize_t n = read(in_fd_, buf, sizeof buf);
      if (n > 0) {
        decoder_.Feed(std::string_view(buf, static_cast<size_t>(n)), clock_.host_ns());
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN) {
        // The terminal is gone (hung up): end as a hangup would.
        input_closed_ = true;
        if (!exit_requested_) {
          exit_requested_ = true;
          m.RequestExit(128 + SIGHUP);
        }
      }
      break;
    }
  }
  decoder_.Decode(clock_.host_ns(), decoded_);
  for (const KeyEvent& event : decoded_) {
    // Ctrl-Break comes after the keys typed before it, but does not queue
    // behind those a full keyboard buffer refused.
    if (event.kind == KeyEvent::Kind::Break) {
      DeliverKeys(m);
      m.PressBreak();
    } else {
      waiting_keys_.push_back(event);
    }
  }
  decoded_.clear();
  DeliverKeys(m);
}

void TerminalFrontend::DeliverKeys(pc::Machine& m) {
  while (!waiting_keys_.empty()) {
    const KeyEvent& key = waiting_keys_.front();
    if (!m.PushKey(key.character, key.scan)) break;
    waiting_keys_.pop_front();
  }
}

void TerminalFrontend::Wait(pc::Machine& m, int64_t deadline_ns) {
  if (!attached_) return;
  bool woken = false;
  for (;;) {
    const int64_t now = clock_.host_ns();
    const int64_t until = std::min(deadline_ns, decoder_.deadline_ns());
    if (now >= until) {
      woken = until < deadline_ns;  // a lone ESC has waited long enough
      break;
    }
    const int64_t ms = std::min<int64_t>((until - now + 999'999) / 1'000'000, INT_MAX);
    pollfd fds[2] = {{input_closed_ ? -1 : in_fd_, POLLIN, 0}, {g.wake_read, POLLIN, 0}};
    const int ready = poll(fds, 2, static_cast<int>(ms));
    if (ready < 0 && errno != EINTR) break;
    if (ready != 0) {
      if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) input_closed_ = true;
      woken = true;
      break;
    }
  }
  if (woken) Pump(m);
  if (input_closed_ && !exit_requested_) {
    exit_requested_ = true;
    m.RequestExit(128 + SIGHUP);
  }
}

void TerminalFrontend::Present(pc::Machine& m) {
  if (!attached_ || !g.raw_active) return;
  if (g.resized) {
    g.resized = 0;
    QuerySize();
  }
  for (int i = 0; i < 16; ++i) colours_[i] = pc::TextColour(m, i);
  const pc::Cursor& cursor = m.cursor();
  if (shown_valid_ && m.display_version() == drawn_version_ && colours_ == drawn_colours_ && Shape(m) == drawn_shape_ &&
      (m.graphics() || (cursor.row == drawn_cursor_.row && cursor.column == drawn_cursor_.column &&
                        cursor.visible == drawn_cursor_.visible))) {
    return;
  }
  if (m.graphics()) {
    DrawGraphics(m);
  } else {
    Draw(m);
  }
  drawn_version_ = m.display_version();
  drawn_colours_ = colours_;
  drawn_shape_ = Shape(m);
  drawn_cursor_ = cursor;
}

void TerminalFrontend::ResetView(int rows, int columns, int top, int left) {
  view_rows_ = rows;
  view_columns_ = columns;
  view_top_ = top;
  view_left_ = left;
  // Start from a cleared terminal and a shadow that matches no cell.
  out_ += kClearBlack;
  pen_valid_ = false;
  at_row_ = at_column_ = 0;
  shown_.assign(static_cast<size_t>(rows * columns), Cell{0xFFFFFFFF, 0, 0, false});
  shown_valid_ = true;
}

// A cropped text screen says so in the window title: which part of it shows.
// The user's title comes back once all of it fits again, or at the end.
void TerminalFrontend::SetCropTitle(int text_rows) {
  const bool cropped = text_rows > 0 && (view_rows_ < text_rows || view_columns_ < pc::kTextColumns);
  if (!cropped) {
    if (g.title_pushed) {
      out_ += kPopTitle;
      g.title_pushed = 0;
    }
    return;
  }
  if (!g.title_pushed) {
    out_ += kPushTitle;
    g.title_pushed = 1;
  }
  char title[128];
  std::snprintf(title, sizeof title, "\x1b]2;%dx%d screen cropped: rows %d-%d, columns %d-%d shown\x1b\\",
                pc::kTextColumns, text_rows, view_top_ + 1, view_top_ + view_rows_, view_left_ + 1,
                view_left_ + view_columns_);
  out_ += title;
}

// Area average of the picture onto width x height pixels: every picture pixel
// counts, so a one-pixel line still tints the cell it falls in.
void TerminalFrontend::ScaleGraphics(int width, int height) {
  const int source_width = picture_.width, source_height = picture_.height;
  scaled_.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  column_sums_.assign(static_cast<size_t>(source_width) * 3, 0);
  for (int y = 0; y < height; ++y) {
    const int y0 = y * source_height / height;
    const int y1 = std::max(y0 + 1, (y + 1) * source_height / height);
    std::fill(column_sums_.begin(), column_sums_.end(), 0u);
    for (int sy = y0; sy < y1; ++sy) {
      const uint32_t* row = &picture_.pixels[static_cast<size_t>(sy) * static_cast<size_t>(source_width)];
      for (int sx = 0; sx < source_width; ++sx) {
        column_sums_[static_cast<size_t>(sx) * 3] += (row[sx] >> 16) & 0xFF;
        column_sums_[static_cast<size_t>(sx) * 3 + 1] += (row[sx] >> 8) & 0xFF;
        column_sums_[static_cast<size_t>(sx) * 3 + 2] += row[sx] & 0xFF;
      }
    }
    for (int x = 0; x < width; ++x) {
      const int x0 = x * source_width / width;
      const int x1 = std::max(x0 + 1, (x + 1) * source_width / width);
      uint32_t r = 0, g = 0, b = 0;
      for (int sx = x0; sx < x1; ++sx) {
        r += column_sums_[static_cast<size_t>(sx) * 3];
        g += column_sums_[static_cast<size_t>(sx) * 3 + 1];
        b += column_sums_[static_cast<size_t>(sx) * 3 + 2];
      }
      const uint32_t n = static_cast<uint32_t>((x1 - x0) * (y1 - y0));
      scaled_[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          ((r + n / 2) / n) << 16 | ((g + n / 2) / n) << 8 | ((b + n / 2) / n);
    }
  }
}

void TerminalFrontend::DrawGraphics(const pc::Machine& m) {
  // A terminal cell is about twice as tall as it is wide, so its upper and
  // lower halves are about square: 4:3 is 8 columns for every 3 rows.
  int rows = term_rows_;
  int columns = rows * 8 / 3;
  if (columns > term_columns_) {
    columns = term_columns_;
    rows = std::max(1, columns * 3 / 8);
  }
  columns = std::max(1, columns);

  out_.assign(kSyncBegin);
  if (!shown_valid_ || rows != view_rows_ || columns != view_columns_ || view_top_ != 0 || view_left_ != 0 ||
      Shape(m) != drawn_shape_) {
    ResetView(rows, columns, 0, 0);
    SetCropTitle(0);
  }
  if (cursor_shown_ != 0) {
    out_ += "\x1b[?25l";
    cursor_shown_ = 0;
  }
  pc::RenderPicture(m, picture_);
  ScaleGraphics(columns, rows * 2);
  want_.resize(static_cast<size_t>(columns));
  for (int row = 0; row < rows; ++row) {
    const uint32_t* top = &scaled_[static_cast<size_t>(row) * 2 * static_cast<size_t>(columns)];
    const uint32_t* bottom = top + columns;
    for (int c = 0; c < columns; ++c) {
      // The upper half block in the top pixel's colour on the bottom one's.
      want_[static_cast<size_t>(c)] =
          top[c] == bottom[c] ? Cell{U' ', kAnyColour, bottom[c], false} : Cell{U'\u2580', top[c], bottom[c], false};
    }
    EmitRow(row);
  }
  FinishFrame();
}

// Sends what a frame drew, if it drew anything, as one synchronized update.
void TerminalFrontend::FinishFrame() {
  if (out_.size() == sizeof(kSyncBegin) - 1) {
    out_.clear();
    return;
  }
  out_ += kSyncEnd;
  g.bottom_row = view_rows_;
  Flush();
}

void TerminalFrontend::Draw(const pc::Machine& m) {
  const int text_rows = m.text_rows();
  const int rows = std::min(term_rows_, text_rows);
  const int columns = std::min(term_columns_, pc::kTextColumns);
  const int cursor_row = std::clamp(m.cursor().row, 0, text_rows - 1);
  const int cursor_column = std::clamp(m.cursor().column, 0, pc::kTextColumns - 1);

  // A terminal smaller than the screen shows the part holding the cursor.
  int top = std::clamp(view_top_, 0, text_rows - rows);
  if (cursor_row < top) top = cursor_row;
  if (cursor_row >= top + rows) top = cursor_row - rows + 1;
  int left = std::clamp(view_left_, 0, pc::kTextColumns - columns);
  if (cursor_column < left) left = cursor_column;
  if (cursor_column >= left + columns) left = cursor_column - columns + 1;

  out_.assign(kSyncBegin);
  if (!shown_valid_ || rows != view_rows_ || columns != view_columns_ || top != view_top_ || left != view_left_ ||
      Shape(m) != drawn_shape_) {
    ResetView(rows, columns, top, left);
    SetCropTitle(text_rows);
  }
  const size_t before_rows = out_.size();
  const bool hide_while_drawing = cursor_shown_ == 1;
  if (hide_while_drawing) out_ += "\x1b[?25l";
  const size_t rows_start = out_.size();
  for (int row = 0; row < view_rows_; ++row) DrawRow(m, row);
  const bool drew_cells = out_.size() != rows_start;
  if (!drew_cells) out_.resize(before_rows);
  if (hide_while_drawing && drew_cells) cursor_shown_ = 0;

  if (m.cursor().visible) {
    MoveTo(cursor_row - view_top_, cursor_column - view_left_);
    if (cursor_shown_ != 1) out_ += "\x1b[?25h";
    cursor_shown_ = 1;
  } else if (cursor_shown_ != 0) {
    out_ += "\x1b[?25l";
    cursor_shown_ = 0;
  }
  FinishFrame();
}

void TerminalFrontend::DrawRow(const pc::Machine& m, int view_row) {
  want_.resize(static_cast<size_t>(view_columns_));
  for (int c = 0; c < view_columns_; ++c) {
    const uint8_t ch = m.char_at(view_left_ + c, view_top_ + view_row);
    const uint8_t attr = m.attr_at(view_left_ + c, view_top_ + view_row);
    Cell& cell = want_[static_cast<size_t>(c)];
    cell.bg = colours_[(attr >> 4) & 7];
    if (ch == 0x00 || ch == 0x20 || ch == 0xFF) {
      cell.glyph = U' ';
      cell.fg = kAnyColour;
      cell.blink = false;
    } else {
      cell.glyph = pc::Cp437ToUnicode(ch);
      cell.fg = colours_[attr & 15];
      cell.blink = (attr & 0x80) != 0;
    }
  }
  EmitRow(view_row);
}

void TerminalFrontend::EmitRow(int view_row) {
  Cell* shown = &shown_[static_cast<size_t>(view_row * view_columns_)];
  const Cell* want = want_.data();
  auto changed = [&](int c) { return !(want[c] == shown[c]); };
  int first = -1, last = -1;
  for (int c = 0; c < view_columns_; ++c) {
    if (changed(c)) {
      if (first < 0) first = c;
      last = c;
    }
  }
  if (first < 0) return;
  int c = first;
  while (c <= last) {
    if (!changed(c)) {
      // Bridge a short gap of unchanged cells, jump over a long one.
      int next = c;
      while (!changed(next)) ++next;
      if (next - c >= kBridgeCells) {
        c = next;
        continue;
      }
    }
    MoveTo(view_row, c);
    SetPen(want[c]);
    pc::AppendUtf8(out_, want[c].glyph);
    shown[c] = want[c];
    ++c;
    at_column_ = c;
    // With autowrap off the cursor stays in the last column.
    if (c >= term_columns_) at_row_ = at_column_ = -1;
  }
}

void TerminalFrontend::MoveTo(int row, int column) {
  if (row == at_row_ && column == at_column_) return;
  out_ += "\x1b[";
  AppendNumber(out_, static_cast<unsigned>(row + 1));
  if (column != 0) {
    out_ += ';';
    AppendNumber(out_, static_cast<unsigned>(column + 1));
  }
  out_ += 'H';
  at_row_ = row;
  at_column_ = column;
}

void TerminalFrontend::SetPen(const Cell& cell) {
  const bool blank = cell.fg == kAnyColour;
  const size_t start = out_.size();
  out_ += "\x1b[";
  const size_t params = out_.size();
  auto separate = [&] {
    if (out_.size() != params) out_ += ';';
  };
  if (!pen_valid_) {
    out_ += '0';
    pen_ = Cell{0, kAnyColour, kAnyColour, false};
    pen_valid_ = true;
  }
  if (!blank && cell.blink != pen_.blink) {
    separate();
    out_ += cell.blink ? "5" : "25";
    pen_.blink = cell.blink;
  }
  if (!blank && cell.fg != pen_.fg) {
    separate();
    AppendColour(out_, "38;2;", cell.fg);
    pen_.fg = cell.fg;
  }
  if (cell.bg != pen_.bg) {
    separate();
    AppendColour(out_, "48;2;", cell.bg);
    pen_.bg = cell.bg;
  }
  if (out_.size() == params) {
    out_.resize(start);
  } else {
    out_ += 'm';
  }
}

void TerminalFrontend::Flush() {
  if (!output_failed_) {
    const char* data = out_.data();
    size_t size = out_.size();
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
        break;
      }
    }
  }
  out_.clear();
}

}  // namespace frontends
