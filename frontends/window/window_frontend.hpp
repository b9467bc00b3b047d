// The emulated PC in a desktop window: the VGA picture scaled to the window
// by whole factors where they fit, blinking text and cursor at the VGA's
// pace, keys mapped to BIOS keystrokes, and the sound device. Text keeps the
// VGA's square 720x400 pixels unless 4:3 is asked for (a 720x540 frame, as a
// monitor showed it); the graphics modes are stretched to 4:3, as a monitor
// showed them, on a 640x480 frame.
//
// Full screen fills the largest area of the frame's shape on the screen,
// black around it; text is 4:3 there unless square pixels are asked for. That size is rarely a whole
// multiple of the picture, so the picture is first enlarged by whole factors
// and the last, smaller step is smooth: pixels stay sharp without the uneven
// rows and columns of a plain nearest-pixel stretch. A window keeps the
// nearest-pixel mapping, exact at its whole-factor sizes.
//
// The picture is scaled into the window's own surface and only the part
// that changed is sent to the display: a text screen that waits for a key
// changes in a cursor-sized spot four times a second, and sending just that
// keeps a waiting program nearly free, even without a GPU.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "frontends/exit_signals.hpp"
#include "frontends/sound/sound_device.hpp"
#include "platform/clock.hpp"
#include "platform/frontend.hpp"
#include "platform/keys.hpp"
#include "platform/picture.hpp"

namespace frontends {

struct WindowOptions {
  int scale = 0;             // initial scale of the picture; 0: the largest that fits the desktop
  std::string dump_dir;      // where the final screen is written as text, attributes and PNG
  std::string capture_path;  // a PNG of what the window shows last, read back from the renderer
  std::string video_driver;  // SDL's video driver that answered the display check ("x11", "wayland")
  bool fullscreen = false;   // start in full screen
  // Text's shape: the VGA's square 720x400 pixels or 4:3 as a monitor
  // showed it; by default square in a window and 4:3 in full screen.
  enum class TextAspect { Default, Square, FourThree } text_aspect = TextAspect::Default;
};

class WindowFrontend final : public pc::Frontend {
 public:
  WindowFrontend(pc::RealClock& clock, WindowOptions options);
  ~WindowFrontend() override;
  WindowFrontend(const WindowFrontend&) = delete;
  WindowFrontend& operator=(const WindowFrontend&) = delete;

  void Attach(pc::Machine& m) override;
  void Present(pc::Machine& m) override;
  void Pump(pc::Machine& m) override;
  void Wait(pc::Machine& m, int64_t deadline_ns) override;
  void Detach(pc::Machine& m, int exit_code) override;
  void Tone(pc::Machine&, int64_t time_ns, int hz) override { sound_.Tone(time_ns, hz); }
  void SetMusic(pc::Machine&, pc::MusicSource* music) override { sound_.SetMusic(music); }
  bool HasAudio(pc::Machine&) override { return sound_.Available(); }

 private:
  // Renders the picture and shows what changed since the last one.
  void Draw(const pc::Machine& m, const pc::PictureOptions& options);
  // Takes the window's surface anew (after a resize) and plans the scaling.
  void Layout();
  // The picture changed size (a mode change): plan for the new one.
  void SwitchPicture(const pc::Machine& m);
  // The frame the picture is shown in at scale 1, in the window or on the
  // screen.
  int FrameWidth() const;
  int FrameHeight() const;
  void SetFullscreen(bool full);
  // Without a window manager nobody acts on SDL's full-screen request: moves
  // and sizes the window itself to what SDL believes it is.
  void CoverWithoutWindowManager();
  void HandleKey(pc::Machine& m, const SDL_KeyboardEvent& key);
  void HandleText(const char* utf8);
  void Queue(uint8_t character, uint8_t scan_code);
  void Queue(pc::Keystroke key) { Queue(key.character, key.scan_code); }
  void SaveScreenshot(const pc::Machine& m);
  void SetTitle(const std::string& title);
  // The program's name and, while it shows one, the art file's.
  std::string Title() const;

  pc::RealClock& clock_;
  WindowOptions options_;
  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;  // owned by the window
  bool video_started_ = false;
  SDL_Rect picture_rect_{};  // where the picture lies in the window
  // For each window pixel of that rect, along one axis: the picture pixels
  // it takes its colour from, a (weight 256 - w) and b (weight w).
  struct Taps {
    std::vector<int> a, b, w;
  };
  Taps source_x_, source_y_;
  std::vector<uint32_t> line_;  // one row of window pixels, before conversion
  bool smooth_ = false;         // some weight is not 0: blend
  bool fullscreen_ = false;
  SDL_Rect windowed_{};                             // the window's place and size before full screen
  int picture_width_ = 720, picture_height_ = 400;  // the picture the scaling is planned for
  bool graphics_ = false;                           // ... and whether it is stretched to 4:3
  SoundDevice sound_;
  ExitSignals signals_;

  pc::Picture picture_, shown_;             // the new picture and the one on the screen
  std::deque<pc::Keystroke> waiting_keys_;  // refused by a full keyboard buffer
  bool swallow_text_ = false;               // the key just handled must not also arrive as text
  bool break_pressed_ = false;

  // What the last frame was drawn from.
  uint64_t drawn_version_ = UINT64_MAX;
  bool drawn_blink_ = false, drawn_cursor_ = false;
  bool redraw_ = true;
  std::string program_title_;
  std::string shown_name_;  // the machine's, as the title shows it
  int64_t title_reset_ns_ = -1;
};

}  // namespace frontends
