#include "platform/machine.hpp"

#include <algorithm>
#include <cstring>
#include <thread>

#include "platform/frontend.hpp"

namespace pc {
namespace {

// How far machine time may trail the host clock while the program is busy.
// Within it, delays absorb the program's own work, so a paced display keeps
// to its running deadline instead of adding each call's overshoot.
constexpr int64_t kMaxLagNs = 10'000'000;

// The BIOS teletype bell: 896 Hz for 31/64 of a second.
constexpr int kBellHz = 896;
constexpr uint32_t kBellMs = 484;

constexpr size_t kMaxToneEvents = 1 << 16;

}  // namespace

Machine the_machine;

Machine::Machine() { Reset(nullptr, nullptr); }

void Machine::Reset(Frontend* frontend, Clock* clock) {
  frontend_ = frontend;
  own_clock_ = VirtualClock();
  clock_ = clock ? clock : &own_clock_;
  real_clock_ = clock_->is_real();
  port_trace_ = nullptr;
  shown_name_.clear();

  mode_ = text_mode_ = VideoMode::Text80x25;
  graphics_adapter_ = true;
  framebuffer_.clear();
  for (size_t i = 0; i < text_.size(); i += 2) {
    text_[i] = ' ';
    text_[i + 1] = 0x07;
  }
  cursor_ = Cursor{};
  LoadDefaultPalette();
  window_ = TextWindow{};
  text_attribute_ = 0x07;

  key_head_ = key_tail_ = 0;
  break_pending_ = false;
  tone_hz_ = 0;
  music_ = nullptr;
  tone_events_.clear();

  now_ = real_clock_ ? clock_->host_ns() : 0;
  wake_ = INT64_MAX;
  polls_ = 0;
  quiet_polls_ = 0;
  ++display_version_;
  exit_request_ = -1;
  ScheduleService();
}

bool Machine::virtual_time() const { return !real_clock_; }

// ---- Video -----------------------------------------------------------------

void Machine::LoadDefaultPalette() {
  // The 64 EGA colours rgbRGB: the low three bits at two thirds, the high
  // three at one third.
  dac_.fill(Rgb6{});
  for (int i = 0; i < 64; ++i) {
    auto level = [i](int hi_bit, int lo_bit) {
      return static_cast<uint8_t>(((i >> hi_bit) & 1) * 42 + ((i >> lo_bit) & 1) * 21);
    };
    dac_[i] = Rgb6{level(2, 5), level(1, 4), level(0, 3)};
  }
  static constexpr std::array<uint8_t, 16> kAttributePalette = {0,  1,  2,  3,  4,  5,  20, 7,
                                                                56, 57, 58, 59, 60, 61, 62, 63};
  attr_palette_ = kAttributePalette;
  dac_write_index_ = dac_read_index_ = 0;
  dac_component_ = dac_read_component_ = 0;
}

void Machine::SetMode(VideoMode mode) {
  mode_ = mode;
  if (graphics()) {
    // The graphics planes are memory of their own on the card: the text
    // screen waits there untouched.
    framebuffer_.assign(static_cast<size_t>(kGraphicsWidth) * static_cast<size_t>(graphics_height()), 0);
  } else {
    text_mode_ = mode;
    framebuffer_.clear();
    for (size_t i = 0; i < text_.size(); i += 2) {
      text_[i] = ' ';
      text_[i + 1] = 0x07;
    }
    cursor_.column = cursor_.row = 0;
  }
  LoadDefaultPalette();
  NoteOutput();
}

void Machine::RestoreTextMode() {
  if (!graphics()) return;
  mode_ = text_mode_;
  framebuffer_.clear();
  LoadDefaultPalette();
  NoteOutput();
}

void Machine::SetPaletteRegister(int index, uint8_t value) {
  attr_palette_[static_cast<size_t>(index & 0x0F)] = value & 0x3F;
  NoteOutput();
}

void Machine::SetCursor(int column, int row) {
  cursor_.column = std::clamp(column, 0, kTextColumns - 1);
  cursor_.row = std::clamp(row, 0, text_rows() - 1);
  NoteOutput();
}

void Machine::SetCursorVisible(bool visible) {
  cursor_.visible = visible;
  NoteOutput();
}

void Machine::PortOut(uint16_t port, uint8_t value) {
  if (port_trace_) port_trace_->push_back({true, port, value, now_});
  now_ += kPortAccessNs;
  switch (port) {
    case 0x3C7:
      dac_read_index_ = value;
      dac_read_component_ = 0;
      break;
    case 0x3C8:
      dac_write_index_ = value;
      dac_component_ = 0;
      break;
    case 0x3C9: {
      Rgb6& entry = dac_[dac_write_index_];
      const uint8_t v = value & 0x3F;
      if (dac_component_ == 0) entry.r = v;
      if (dac_component_ == 1) entry.g = v;
      if (dac_component_ == 2) entry.b = v;
      if (++dac_component_ == 3) {
        dac_component_ = 0;
        ++dac_write_index_;  // wraps at 256 as the hardware's index does
      }
      NoteOutput();
      break;
    }
    default: break;
  }
}

uint8_t Machine::PortIn(uint16_t port) {
  const uint8_t value = ReadPort(port);
  if (port_trace_) port_trace_->push_back({false, port, value, now_});
  return value;
}

uint8_t Machine::ReadPort(uint16_t port) {
  const int64_t t = now_;
  now_ += kPortAccessNs;
  switch (port) {
    case 0x3DA: {
      // Bit 3: vertical retrace; bit 0: display disabled (true in retrace).
      if (InRetrace(t)) {
        Poll();
        return 0x09;
      }
      // Nothing changes before the next retrace, so a program reading this
      // in a loop would only spin: let the time pass at once.
      SleepUntil((t / kFrameNs + 1) * kFrameNs);
      return 0x00;
    }
    case 0x3C8: return dac_write_index_;
    case 0x3C9: {
      const Rgb6& entry = dac_[dac_read_index_];
      const uint8_t v = dac_read_component_ == 0 ? entry.r : dac_read_component_ == 1 ? entry.g : entry.b;
      if (++dac_read_component_ == 3) {
        dac_read_component_ = 0;
        ++dac_read_index_;
      }
      return v;
    }
    default: return 0xFF;
  }
}

// ---- Console ---------------------------------------------------------------

void Machine::ScrollWindowUp() {
  const size_t width = static_cast<size_t>(window_.right - window_.left + 1) * 2;
  if (width == kTextColumns * 2) {
    // A full-width window is one block of memory.
    std::memmove(&text_[Offset(0, window_.top)], &text_[Offset(0, window_.top + 1)],
                 width * static_cast<size_t>(window_.bottom - window_.top));
  } else {
    for (int row = window_.top; row < window_.bottom; ++row) {
      std::copy_n(&text_[Offset(window_.left, row + 1)], width, &text_[Offset(window_.left, row)]);
    }
  }
  for (int column = window_.left; column <= window_.right; ++column) {
    text_[Offset(column, window_.bottom)] = ' ';
    text_[Offset(column, window_.bottom) + 1] = text_attribute_;
  }
  NoteOutput();
}

void Machine::ConsoleWrite(uint8_t ch) {
  int column = cursor_.column;
  int row = cursor_.row;
  if (ch > 13 || (ch != 7 && ch != 8 && ch != 10 && ch != 13)) [[likely]] {
    // A character: the common case, kept short.
    uint8_t* cell = &text_[Offset(column, row)];
    cell[0] = ch;
    cell[1] = text_attribute_;
    if (column < window_.right) [[likely]] {
      cursor_.column = column + 1;
      NoteOutput();
      return;
    }
    column = window_.left;
    ++row;
    if (row > window_.bottom) {
      ScrollWindowUp();
      row = window_.bottom;
    }
    cursor_.column = column;
    cursor_.row = row;
    NoteOutput();
    return;
  }
  switch (ch) {
    case 7:
      StartTone(kBellHz);
      DelayMs(kBellMs);
      StopTone();
      return;
    case 8:
      if (column > window_.left) --column;
      break;
    case 13: column = window_.left; break;
    default:  // 10
      ++row;
      break;
  }
  if (row > window_.bottom) {
    ScrollWindowUp();
    row = window_.bottom;
  }
  cursor_.column = column;
  cursor_.row = row;
  NoteOutput();
}

void Machine::ConsoleWrite(std::string_view text) {
  for (char c : text) ConsoleWrite(static_cast<uint8_t>(c));
}

// ---- Keyboard --------------------------------------------------------------

bool Machine::PushKey(uint8_t character, uint8_t scan_code) {
  const size_t next = (key_tail_ + 1) % kKeyBufferSize;
  if (next == key_head_) return false;
  keys_[key_tail_] = {character, scan_code};
  key_tail_ = next;
  return true;
}

void Machine::PressBreak() {
  // The BIOS puts an empty keystroke in the buffer, so that a program waiting
  // for a key wakes up and meets the break at its next read.
  break_pending_ = true;
  PushKey(0, 0);
}

bool Machine::KeyAvailableWhenIdle() {
  Idle();
  if (keys_queued() > 0) {
    quiet_polls_ = 0;
    return true;
  }
  return false;
}

std::pair<uint8_t, uint8_t> Machine::ReadKey() {
  while (!KeyAvailable()) {
  }
  const auto key = keys_[key_head_];
  key_head_ = (key_head_ + 1) % kKeyBufferSize;
  return key;
}

void Machine::EndByBreak() {
  break_pending_ = false;
  ConsoleWrite("^C\r\n");
  Exit(kExitBreak);
}

// ---- Speaker ---------------------------------------------------------------

void Machine::StartTone(int hz) {
  // The timer's divisor must fit 16 bits: 18 Hz and below cannot be played.
  if (hz <= 18) return;
  tone_hz_ = hz;
  if (tone_events_.size() < kMaxToneEvents) tone_events_.push_back({now_, hz});
  if (frontend_) frontend_->Tone(*this, now_, hz);
}

void Machine::StopTone() {
  if (tone_hz_ == 0) return;
  if (tone_events_.size() < kMaxToneEvents) tone_events_.push_back({now_, 0});
  tone_hz_ = 0;
  if (frontend_) frontend_->Tone(*this, now_, 0);
}

void Machine::SetMusic(MusicSource* music) {
  music_ = music;
  if (frontend_) frontend_->SetMusic(*this, music);
}

bool Machine::HasAudio() { return frontend_ != nullptr && frontend_->HasAudio(*this); }

// ---- Time ------------------------------------------------------------------

CivilTime Machine::Now() const { return clock_->CivilAt(now_); }

void Machine::ScheduleService() {
  next_frame_ = (now_ / kFrameNs + 1) * kFrameNs;
  const bool frames = real_clock_ || (frontend_ && frontend_->wants_frames());
  next_service_ = std::min(frames ? next_frame_ : INT64_MAX, wake_);
}

void Machine::RequestWake(int64_t time_ns) {
  wake_ = std::min(wake_, time_ns);
  next_service_ = std::min(next_service_, wake_);
}

void Machine::AdvanceTo(int64_t time_ns) {
  if (!real_clock_ && time_ns > now_) now_ = time_ns;
}

void Machine::SyncToClock() {
  const int64_t host = clock_->host_ns();
  if (host - now_ > kMaxLagNs) now_ = host - kMaxLagNs;
}

void Machine::Service() {
  if (exit_request_ >= 0) {
    const int code = exit_request_;
    exit_request_ = -1;
    Exit(code);
  }
  const bool frame_due = now_ >= next_frame_;
  if (now_ >= wake_) wake_ = INT64_MAX;
  ScheduleService();
  if (!frontend_) return;
  frontend_->Pump(*this);
  if (frame_due && (real_clock_ || frontend_->wants_frames())) frontend_->Present(*this);
  if (exit_request_ >= 0) Service();
}

void Machine::SleepUntil(int64_t deadline_ns) {
  while (now_ < deadline_ns) {
    const int64_t step = std::min(deadline_ns, next_service_);
    if (real_clock_) {
      int64_t host = clock_->host_ns();
      if (host < step) {
        if (frontend_) {
          frontend_->Wait(*this, step);
        } else {
          std::this_thread::sleep_for(std::chrono::nanoseconds(step - host));
        }
        host = clock_->host_ns();
        // Woken early by input: take it now rather than at the next frame.
        if (host < step && frontend_) frontend_->Pump(*this);
      }
      // Never beyond the step, so that a wait for the retrace lands inside it.
      now_ = std::max(now_, std::min(host, step));
    } else {
      now_ = step;
    }
    if (now_ >= next_service_ || exit_request_ >= 0) Service();
  }
}

void Machine::Idle() {
  if (frontend_ && frontend_->Idle(*this)) return;
  if (!frontend_ && !real_clock_) {
    // Nobody can ever type: a program waiting here would wait forever.
    Exit(kExitScriptEnded);
  }
  if (real_clock_) {
    // Block until host input or the next frame, whichever comes first.
    if (frontend_) frontend_->Wait(*this, next_frame_);
    now_ = std::max(now_, clock_->host_ns());
    if (frontend_) frontend_->Pump(*this);
    if (now_ >= next_service_ || exit_request_ >= 0) Service();
  } else {
    SleepUntil(next_frame_);
  }
}

// ---- Exit ------------------------------------------------------------------

void Machine::Exit(int code) { throw ProgramExit{code}; }

void Machine::RuntimeError(int code, std::string_view what) {
  // The report goes to the text screen, so that it can be read.
  if (graphics()) RestoreTextMode();
  ConsoleWrite("Runtime error ");
  ConsoleWrite(std::to_string(code));
  if (!what.empty()) {
    ConsoleWrite(": ");
    ConsoleWrite(what);
  }
  ConsoleWrite("\r\n");
  Exit(code);
}

}  // namespace pc
