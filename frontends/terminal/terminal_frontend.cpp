#include "frontends/terminal/terminal_frontend.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>

#include "platform/picture.hpp"

namespace frontends {
namespace {

// Which screen the machine shows: its text rows, or minus its graphics height.
int Shape(const pc::Machine& m) { return m.graphics() ? -m.graphics_height() : m.text_rows(); }

// How long the terminal may take to say which images it takes. Terminals
// answer at once; over a slow link the answer may come late and is then
// taken as no.
constexpr int kAskTimeoutMs = 300;

}  // namespace

TerminalFrontend::TerminalFrontend(pc::RealClock& clock, int in_fd, int out_fd)
    : clock_(clock), in_fd_(in_fd), out_fd_(out_fd), session_(in_fd, out_fd) {}

TerminalFrontend::TerminalFrontend(pc::RealClock& clock, int in_fd, int out_fd, const TerminalStyle& style)
    : clock_(clock), in_fd_(in_fd), out_fd_(out_fd), fixed_style_(style), session_(in_fd, out_fd) {}

TerminalFrontend::~TerminalFrontend() { session_.Close(); }

void TerminalFrontend::Attach(pc::Machine& /*m*/) {
  TerminalStyle style;
  if (fixed_style_) {
    style = *fixed_style_;
    style.ask_terminal = false;
  } else {
    std::string problem;
    if (!StyleFromEnvironment(style, problem)) {
      std::fprintf(stderr, "%s\n", problem.c_str());
      throw pc::ProgramExit{2};
    }
  }
  if (!session_.Open()) throw pc::ProgramExit{2};
  if (style.ask_terminal) {
    std::string typed;
    const GraphicsReplies replies = session_.AskGraphics(kAskTimeoutMs, typed);
    if (replies.kitty) {
      style.pixels = PixelMode::Kitty;
    } else if (replies.sixel) {
      style.pixels = PixelMode::Sixel;
    }
    decoder_.Feed(typed, clock_.host_ns());
  }
  painter_ = std::make_unique<TerminalPainter>(style);
  const TerminalSession::Size size = session_.QuerySize();
  painter_->SetSize(size.rows, size.columns, size.cell_width, size.cell_height);
  session_.TakeRedraw();
  attached_ = true;
  drawn_valid_ = false;
  session_.Write("\x1b[0;40m\x1b[H\x1b[2J");
}

void TerminalFrontend::Detach(pc::Machine& m, int /*exit_code*/) {
  sound_.Close();
  if (attached_ && session_.active()) Draw(m, true);
  // The shell's prompt goes on the line below the whole picture, so that it
  // never writes over the art.
  attached_ = false;
  session_.Close();
}

void TerminalFrontend::Pump(pc::Machine& m) {
  if (!attached_) return;
  session_.DrainWake();
  if (session_.exit_signal() != 0 && !exit_requested_) {
    exit_requested_ = true;
    m.RequestExit(128 + session_.exit_signal());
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
    pollfd fds[2] = {{input_closed_ ? -1 : in_fd_, POLLIN, 0}, {session_.wake_fd(), POLLIN, 0}};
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

void TerminalFrontend::Present(pc::Machine& m) { Draw(m, false); }

void TerminalFrontend::Draw(pc::Machine& m, bool final_frame) {
  if (!attached_ || !session_.active()) return;
  if (session_.TakeRedraw()) {
    const TerminalSession::Size size = session_.QuerySize();
    painter_->SetSize(size.rows, size.columns, size.cell_width, size.cell_height);
    drawn_valid_ = false;
  }
  std::array<uint32_t, 16> colours;
  for (int i = 0; i < 16; ++i) colours[static_cast<size_t>(i)] = pc::TextColour(m, i);
  const pc::Cursor& cursor = m.cursor();
  if (drawn_valid_ && m.display_version() == drawn_version_ && colours == drawn_colours_ && Shape(m) == drawn_shape_ &&
      (m.graphics() || (cursor.row == drawn_cursor_.row && cursor.column == drawn_cursor_.column &&
                        cursor.visible == drawn_cursor_.visible))) {
    return;
  }
  out_.clear();
  if (m.graphics()) {
    // A picture drawn command by command changes at every frame: images (and
    // symbol mosaics, which cost as much to work out) go out at a pace a slow
    // link keeps up with, and the last one always. Half blocks are cheap and
    // send only the cells that changed.
    const bool rationed = painter_->style().pixels != PixelMode::HalfBlocks;
    const int64_t now = clock_.host_ns();
    if (rationed && !final_frame && drawn_valid_ && now - last_image_ns_ < 1'000'000'000 / kImagesPerSecond) return;
    last_image_ns_ = now;
    pc::RenderPicture(m, picture_);
    painter_->PaintPicture(picture_, out_);
  } else {
    TextScreen screen;
    screen.rows = m.text_rows();
    screen.cells = m.text_memory();
    screen.colours = colours;
    screen.cursor_row = cursor.row;
    screen.cursor_column = cursor.column;
    screen.cursor_visible = cursor.visible;
    painter_->PaintText(screen, out_);
  }
  if (!out_.empty()) session_.Write(out_);
  session_.SetLeavePoint(painter_->bottom_row(), painter_->title_pushed());
  drawn_valid_ = true;
  drawn_version_ = m.display_version();
  drawn_colours_ = colours;
  drawn_shape_ = Shape(m);
  drawn_cursor_ = cursor;
}

}  // namespace frontends
