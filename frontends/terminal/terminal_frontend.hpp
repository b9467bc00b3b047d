// The emulated PC in a terminal: the text screen drawn cell for cell, a
// graphics screen as a mosaic of cells or as an image where the terminal
// takes images, the keyboard read raw and decoded into BIOS keystrokes.
// The session (modes, signals, size) and the painter (frames to bytes) do
// the work; this joins them to the machine. It draws on the terminal's main
// screen, so the last DOS screen stays there when the program ends.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frontends/sound/sound_device.hpp"
#include "frontends/terminal/key_decoder.hpp"
#include "frontends/terminal/terminal_painter.hpp"
#include "frontends/terminal/terminal_session.hpp"
#include "frontends/terminal/terminal_style.hpp"
#include "platform/clock.hpp"
#include "platform/frontend.hpp"
#include "platform/machine.hpp"
#include "platform/picture.hpp"

namespace frontends {

class TerminalFrontend final : public pc::Frontend {
 public:
  // The style comes from the environment when Attach runs.
  explicit TerminalFrontend(pc::RealClock& clock, int in_fd = 0, int out_fd = 1);
  // A fixed style, nothing asked of the environment or the terminal.
  TerminalFrontend(pc::RealClock& clock, int in_fd, int out_fd, const TerminalStyle& style);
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

  // At most this many images or symbol mosaics a second while a picture is
  // being drawn; the last one always follows.
  static constexpr int kImagesPerSecond = 15;

 private:
  void Draw(pc::Machine& m, bool final_frame);
  void DeliverKeys(pc::Machine& m);

  pc::RealClock& clock_;
  const int in_fd_, out_fd_;
  std::optional<TerminalStyle> fixed_style_;
  TerminalSession session_;
  std::unique_ptr<TerminalPainter> painter_;

  bool attached_ = false;
  bool input_closed_ = false;
  bool exit_requested_ = false;

  SoundDevice sound_;  // a terminal has no speaker, but the host may
  KeyDecoder decoder_;
  std::vector<KeyEvent> decoded_;
  std::deque<KeyEvent> waiting_keys_;  // refused by a full keyboard buffer

  // What the last frame was drawn from.
  bool drawn_valid_ = false;
  uint64_t drawn_version_ = 0;
  std::array<uint32_t, 16> drawn_colours_{};
  pc::Cursor drawn_cursor_;
  int drawn_shape_ = 0;  // text rows, or minus the graphics height
  int64_t last_image_ns_ = INT64_MIN / 2;

  pc::Picture picture_;
  std::string out_;
};

}  // namespace frontends
