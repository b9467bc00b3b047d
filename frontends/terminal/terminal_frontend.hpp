// The emulated PC in a terminal: the text screen drawn cell for cell in
// UTF-8 with 24-bit colour from the DAC, a graphics screen as half blocks
// (two pixels a cell, scaled to fit at 4:3), the keyboard read raw and
// decoded into BIOS keystrokes. It draws on the terminal's main screen, so
// the last DOS screen stays there when the program ends.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "frontends/sound/sound_device.hpp"
#include "frontends/terminal/key_decoder.hpp"
#include "platform/clock.hpp"
#include "platform/frontend.hpp"
#include "platform/machine.hpp"
#include "platform/picture.hpp"

namespace frontends {

class TerminalFrontend final : public pc::Frontend {
 public:
  explicit TerminalFrontend(pc::RealClock& clock, int in_fd = 0, int out_fd = 1);
  ~TerminalFrontend() override;
  TerminalFrontend(const TerminalFrontend&) = delete;
  TerminalFrontend& operator=(const TerminalFrontend&) = delete;

  void Attach(pc::Machine& m) override;
  void Present(pc::Machine& m) override;
  void Pump(pc::Machine& m) override;
  void Wait(pc::Machine& m, int64_t deadline_ns) override;
  void Detach(pc::Machine& m, int exit_code) override;
  void Tone(pc::Machine&, int64_t time_ns, int hz) override { sound_.Tone(time_ns, hz); }
  void SetMusic(pc::Machine&, pc::MusicSource* music) override { sound_.SetMusic(music); }
  bool HasAudio(pc::Machine&) override { return sound_.Available(); }

 private:
  // What one terminal cell shows. Blank cells show only their background,
  // so their foreground and blink are kAnyColour and false.
  struct Cell {
    char32_t glyph = 0;
    uint32_t fg = 0, bg = 0;
    bool blink = false;
    friend bool operator==(const Cell&, const Cell&) = default;
  };
  static constexpr uint32_t kAnyColour = 0xFF000000;

  void Restore();
  void QuerySize();
  void Draw(const pc::Machine& m);
  void DrawGraphics(const pc::Machine& m);
  void FinishFrame();
  // Starts a view of rows x columns cells from a cleared terminal.
  void ResetView(int rows, int columns, int top, int left);
  void DrawRow(const pc::Machine& m, int view_row);
  // Sends the cells of want_ that differ from what the row shows.
  void EmitRow(int view_row);
  void SetCropTitle(int text_rows);
  void ScaleGraphics(int width, int height);
  void MoveTo(int row, int column);
  void SetPen(const Cell& cell);
  void Flush();
  void DeliverKeys(pc::Machine& m);

  pc::RealClock& clock_;
  const int in_fd_, out_fd_;

  // How far Attach got, so that Restore undoes exactly that.
  bool attached_ = false;
  bool termios_saved_ = false;
  bool handlers_installed_ = false;
  bool output_failed_ = false;
  bool input_closed_ = false;
  bool exit_requested_ = false;

  SoundDevice sound_;  // a terminal has no speaker, but the host may
  KeyDecoder decoder_;
  std::vector<KeyEvent> decoded_;
  std::deque<KeyEvent> waiting_keys_;  // refused by a full keyboard buffer

  // The terminal and the part of the emulated screen it shows.
  int term_rows_ = 25, term_columns_ = 80;
  int view_rows_ = 0, view_columns_ = 0;
  int view_top_ = 0, view_left_ = 0;
  std::vector<Cell> shown_;  // what the terminal shows, view_rows_ x view_columns_
  bool shown_valid_ = false;
  std::vector<Cell> want_;        // one row as it should show
  pc::Picture picture_;           // the graphics screen ...
  std::vector<uint32_t> scaled_;  // ... and averaged down to two pixels a cell
  std::vector<uint32_t> column_sums_;

  // What the last frame was drawn from.
  uint64_t drawn_version_ = 0;
  std::array<uint32_t, 16> drawn_colours_{};
  std::array<uint32_t, 16> colours_{};
  pc::Cursor drawn_cursor_;
  int drawn_shape_ = 0;  // text rows, or minus the graphics height

  // The terminal's own state, to send only what changes.
  int at_row_ = -1, at_column_ = -1;  // -1: unknown
  bool pen_valid_ = false;
  Cell pen_;
  int cursor_shown_ = -1;  // -1: unknown

  std::string out_;
};

}  // namespace frontends
