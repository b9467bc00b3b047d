// The process-wide side of running in a terminal: its modes (raw input, no
// autowrap), the signals that end, suspend, resume or resize the program,
// and the terminal's size. Whatever way the process goes, the terminal is
// handed back with its modes as they were and the cursor on the line below
// the picture. Only one session is open at a time: signal handlers are
// process-wide.
#pragma once

#include <string>

#include "frontends/terminal/terminal_style.hpp"

namespace frontends {

class TerminalSession {
 public:
  TerminalSession(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {}
  ~TerminalSession() { Close(); }
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Takes the terminal over; false with the reason on standard error.
  bool Open();
  // Hands the terminal back; harmless when not open.
  void Close();
  bool is_open() const { return open_; }
  // In our modes, not suspended or handed back.
  bool active() const;

  struct Size {
    int rows = 25, columns = 80;
    int cell_width = 0, cell_height = 0;  // pixels, 0 when the terminal does not say
  };
  Size QuerySize() const;

  // What the signal handlers saw: a signal asking the program to end (0:
  // none), and a change of size or a resume that needs the whole screen
  // drawn again (cleared when taken).
  int exit_signal() const;
  bool TakeRedraw();
  // Readable when a signal arrived; drained by DrainWake.
  int wake_fd() const;
  void DrainWake();

  // Sends bytes; false once the terminal has gone away.
  bool Write(const std::string& bytes);
  // Where the cursor goes when the terminal is handed back, from a signal
  // handler too: the row below `bottom_row` rows of picture; and whether
  // the user's window title is to be restored.
  void SetLeavePoint(int bottom_row, bool title_pushed);

  // Asks the terminal which image protocols it takes, waiting at most
  // `timeout_ms` for its answers; anything else that arrives meanwhile
  // (typed keys) is appended to `typed`.
  GraphicsReplies AskGraphics(int timeout_ms, std::string& typed);

 private:
  const int in_fd_, out_fd_;
  bool open_ = false;
  bool output_failed_ = false;
};

}  // namespace frontends
