// The emulated PC that the programs run on: text video memory and cursor,
// the VGA DAC and attribute palette with vertical retrace, the BIOS keyboard
// queue, the speaker, the clock and the program's exit.
//
// There is one machine per process (see machine()). The program runs on the
// calling thread; every place where it waits (a key poll, a delay, a read of
// the retrace bit) services the front-end, which shows the display and feeds
// the keyboard.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.hpp"

namespace pc {

class Frontend;
class MusicSource;

enum class VideoMode : uint8_t {
  Text80x25,   // 9x16 font, 720x400 on a VGA
  Text80x50,   // the same mode with the 8x8 font loaded
  Ega640x200,  // BIOS mode 0Eh, 16 colours
  Ega640x350,  // BIOS mode 10h, 16 colours
};

inline constexpr int kTextColumns = 80;
inline constexpr int kTextMemoryBytes = 0x8000;  // the text RAM at B800:0000
inline constexpr int kGraphicsWidth = 640;

// A DAC register: 6-bit red, green and blue.
struct Rgb6 {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb6&, const Rgb6&) = default;
};

struct Cursor {
  int column = 0;  // 0-based, absolute on the screen
  int row = 0;
  bool visible = true;
};

// The console window of the text console, 0-based and inclusive.
struct TextWindow {
  int left = 0, top = 0, right = 79, bottom = 24;
};

struct PortAccess {
  bool write;
  uint16_t port;
  uint8_t value;
  int64_t time_ns;
  friend bool operator==(const PortAccess&, const PortAccess&) = default;
};

struct ToneEvent {
  int64_t time_ns;  // machine time
  int hz;           // 0 = tone stopped
};

// Thrown to unwind a program to its entry with an exit code.
struct ProgramExit {
  int code;
};

// Exit codes with a meaning of their own.
inline constexpr int kExitBreak = 255;
inline constexpr int kExitScriptEnded = 124;

// Display timing of the VGA text and EGA modes on a VGA: 449 lines of 900 dots
// at 28.322 MHz, 70.086 frames a second; the vertical retrace pulse lasts two
// lines.
inline constexpr int64_t kFrameNs = 14'268'061;  // 404100 dots / 28.322 MHz
inline constexpr int64_t kRetraceNs = 63'557;    // 1800 dots
inline constexpr int64_t kPortAccessNs = 1'000;  // one ISA I/O cycle
inline constexpr int64_t kKeyPollNs = 1'000;     // a BIOS keyboard status call
inline constexpr int kBlinkFrames = 16;          // blink phase length
inline constexpr uint32_t kIdlePolls = 64;       // quiet key polls that make a program idle

class Machine {
 public:
  Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Puts the machine in its power-on state (80x25 text, blank screen,
  // default palette, empty keyboard) and attaches a front-end and a clock.
  // Either may be null: no front-end shows nothing, no clock is virtual.
  void Reset(Frontend* frontend, Clock* clock);

  // ---- Video ---------------------------------------------------------
  VideoMode mode() const { return mode_; }
  // Whether the display adapter has the EGA graphics modes (a text-only
  // adapter has not; for tests of the programs' fallbacks).
  bool graphics_adapter() const { return graphics_adapter_; }
  void set_graphics_adapter(bool present) { graphics_adapter_ = present; }
  bool graphics() const { return mode_ == VideoMode::Ega640x200 || mode_ == VideoMode::Ega640x350; }
  // The rows of the text mode in use; while graphics are shown, of the text
  // mode that comes back when they end.
  int text_rows() const { return text_mode_ == VideoMode::Text80x50 ? 50 : 25; }
  // The BIOS mode set: clears the screen, homes the cursor, reloads the
  // default palette. With the 8x8 font the screen has 50 rows.
  // A graphics mode clears the framebuffer instead and leaves the text
  // memory, cursor and console window alone, so that RestoreTextMode can
  // bring the text screen back as it was.
  void SetMode(VideoMode mode);
  // Back from a graphics mode to the text mode in use before it, with the
  // text screen as it was left and the default palette. No effect in a text
  // mode.
  void RestoreTextMode();

  // The graphics screen: one byte per pixel, the palette register (0..15)
  // that colours it, kGraphicsWidth pixels a row, exactly graphics_height()
  // rows (none in text modes: the buffer is sized to the mode, so that a
  // stray write is caught by the sanitizers).
  int graphics_height() const {
    return mode_ == VideoMode::Ega640x350 ? 350 : mode_ == VideoMode::Ega640x200 ? 200 : 0;
  }
  const uint8_t* framebuffer() const { return framebuffer_.data(); }
  // Writable framebuffer; counts as output.
  uint8_t* framebuffer_for_write() {
    NoteOutput();
    return framebuffer_.data();
  }

  const uint8_t* text_memory() const { return text_.data(); }
  // Writable text memory; counts as output.
  uint8_t* text_memory_for_write() {
    NoteOutput();
    return text_.data();
  }
  uint8_t char_at(int column, int row) const { return text_[Offset(column, row)]; }
  uint8_t attr_at(int column, int row) const { return text_[Offset(column, row) + 1]; }

  const Cursor& cursor() const { return cursor_; }
  void SetCursor(int column, int row);
  void SetCursorVisible(bool visible);

  const std::array<Rgb6, 256>& dac() const { return dac_; }
  // Palette registers 0..15 of the attribute controller: each names the DAC
  // register (an EGA colour rgbRGB, 0..63) that shows colour 0..15.
  const std::array<uint8_t, 16>& attribute_palette() const { return attr_palette_; }
  // The BIOS's set palette register call: register `index` (0..15) shows
  // EGA colour `value` (0..63) from now on, on all that is drawn in it.
  void SetPaletteRegister(int index, uint8_t value);
  bool blink_enabled() const { return true; }

  // Port I/O for the VGA registers that the programs program directly.
  // Each access takes kPortAccessNs of machine time.
  void PortOut(uint16_t port, uint8_t value);
  uint8_t PortIn(uint16_t port);

  // Records every port access into `sink` (null stops); for tests.
  void TracePorts(std::vector<PortAccess>* sink) { port_trace_ = sink; }

  // ---- Console (the text console's window and attribute) --------------
  TextWindow& window() { return window_; }
  const TextWindow& window() const { return window_; }
  uint8_t& text_attribute() { return text_attribute_; }
  // Teletype output inside the console window in the text attribute: the
  // control codes 7, 8, 10 and 13, wrapping and scrolling.
  void ConsoleWrite(uint8_t ch);
  void ConsoleWrite(std::string_view text);
  void ScrollWindowUp();

  // ---- Keyboard --------------------------------------------------------
  // The BIOS keyboard buffer holds 15 keystrokes; a full buffer refuses more.
  bool PushKey(uint8_t character, uint8_t scan_code);
  // Ctrl-Break: the next key read or console output ends the program.
  void PressBreak();
  bool break_pending() const { return break_pending_; }
  // A key waits in the buffer (polls the front-end; an idle poll lets it
  // deliver input or end the run).
  bool KeyAvailable() {
    // A BIOS keyboard call takes a little time; on the virtual clock it
    // counts, so that a timed key can arrive during a busy loop.
    if (!real_clock_) now_ += kKeyPollNs;
    Poll();
    if (key_head_ != key_tail_) {
      quiet_polls_ = 0;
      return true;
    }
    if (quiet_polls_ < kIdlePolls) {
      ++quiet_polls_;
      return false;
    }
    return KeyAvailableWhenIdle();
  }
  // Takes the next keystroke, waiting for one: {character, scan code}.
  std::pair<uint8_t, uint8_t> ReadKey();
  // After Ctrl-Break: echo ^C and a line end and end with exit code 255.
  void CheckBreak() {
    if (break_pending_) EndByBreak();
  }
  size_t keys_queued() const { return (key_tail_ - key_head_ + kKeyBufferSize) % kKeyBufferSize; }

  // ---- Speaker -----------------------------------------------------------
  void StartTone(int hz);
  void StopTone();
  int tone_hz() const { return tone_hz_; }
  // Music mixed with the speaker by the front-end's sound device.
  void SetMusic(MusicSource* music);
  MusicSource* music() const { return music_; }
  // Whether the front-end can play sound at all.
  bool HasAudio();
  const std::vector<ToneEvent>& tone_events() const { return tone_events_; }

  // ---- Time --------------------------------------------------------------
  int64_t now_ns() const { return now_; }
  bool virtual_time() const;
  void DelayMs(uint32_t ms) {
    if (ms == 0) {
      Poll();  // 0 returns at once
      return;
    }
    SleepUntil(now_ + static_cast<int64_t>(ms) * 1'000'000);
  }
  // Waits until machine time reaches `deadline_ns`, servicing the front-end.
  void SleepUntil(int64_t deadline_ns);
  CivilTime Now() const;
  // Frames of the display since the machine started; blink phases follow it.
  uint64_t frame_count() const { return static_cast<uint64_t>(now_ / kFrameNs); }
  int64_t next_frame_ns() const { return next_frame_; }
  // Asks for a service call once machine time reaches `time_ns`.
  void RequestWake(int64_t time_ns);
  // Moves machine time forward (virtual time only; used by scripted input).
  void AdvanceTo(int64_t time_ns);

  // ---- Exit --------------------------------------------------------------
  [[noreturn]] void Exit(int code);
  // "Runtime error N: what" at the cursor, then exit with code N.
  [[noreturn]] void RuntimeError(int code, std::string_view what);
  // A front-end asks the program to end (window closed, SIGTERM); honoured
  // at the next wait point.
  void RequestExit(int code) { exit_request_ = code; }

  // The program did work of its own since its last key poll (it took an
  // item of a stream it is drawing). A loop that polls between items of
  // work is busy, whatever the work draws; only polls with neither work nor
  // output between them make a program that waits for a person.
  void NoteWork() { quiet_polls_ = 0; }

  // Bumped on every change of what the display shows.
  uint64_t display_version() const { return display_version_; }
  void NoteOutput() {
    quiet_polls_ = 0;
    ++display_version_;
  }

  Frontend* frontend() const { return frontend_; }

  // What the program shows, in its own words (an art file's DOS name), for
  // a front-end's title bar; empty when nothing in particular. No part of
  // the emulated PC: the programs tell it through the console.
  void set_shown_name(std::string_view name) { shown_name_.assign(name); }
  const std::string& shown_name() const { return shown_name_; }

 private:
  static int Offset(int column, int row) { return (row * kTextColumns + column) * 2; }
  // The cheap check made at every wait point.
  void Poll() {
    if (real_clock_ && (++polls_ & 0xFF) == 0) SyncToClock();
    if (now_ >= next_service_ || exit_request_ >= 0) Service();
  }
  uint8_t ReadPort(uint16_t port);
  bool KeyAvailableWhenIdle();
  [[noreturn]] void EndByBreak();
  void Service();
  void SyncToClock();
  void Idle();
  void ScheduleService();
  bool InRetrace(int64_t t) const { return t % kFrameNs < kRetraceNs; }
  void LoadDefaultPalette();

  Frontend* frontend_ = nullptr;
  Clock* clock_ = nullptr;
  bool real_clock_ = false;
  VirtualClock own_clock_;

  VideoMode mode_ = VideoMode::Text80x25;
  bool graphics_adapter_ = true;
  VideoMode text_mode_ = VideoMode::Text80x25;
  std::array<uint8_t, kTextMemoryBytes> text_{};
  std::vector<uint8_t> framebuffer_;
  Cursor cursor_;
  std::array<Rgb6, 256> dac_{};
  std::array<uint8_t, 16> attr_palette_{};
  uint8_t dac_write_index_ = 0, dac_read_index_ = 0;
  int dac_component_ = 0, dac_read_component_ = 0;
  std::vector<PortAccess>* port_trace_ = nullptr;

  TextWindow window_;
  uint8_t text_attribute_ = 0x07;

  static constexpr size_t kKeyBufferSize = 16;
  std::array<std::pair<uint8_t, uint8_t>, kKeyBufferSize> keys_{};
  size_t key_head_ = 0, key_tail_ = 0;
  bool break_pending_ = false;

  int tone_hz_ = 0;
  MusicSource* music_ = nullptr;
  std::vector<ToneEvent> tone_events_;

  int64_t now_ = 0;
  int64_t next_frame_ = 0;
  int64_t next_service_ = 0;
  int64_t wake_ = INT64_MAX;
  uint32_t polls_ = 0;
  // Key polls in a row that found nothing, with no work and nothing drawn
  // in between. Enough of them and the program is waiting for a person: a
  // display loop notes its work between polls, so it never counts here
  // however long it goes without drawing.
  uint32_t quiet_polls_ = 0;
  uint64_t display_version_ = 0;
  int exit_request_ = -1;
  std::string shown_name_;
};

// The machine of this process. A plain global rather than a function-local
// static: the display loops reach it several times per byte, and a guarded
// static costs a check at every call.
extern Machine the_machine;
inline Machine& machine() { return the_machine; }

}  // namespace pc
