#include "frontends/window/window_frontend.hpp"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>

#include "frontends/dump.hpp"
#include "frontends/png.hpp"
#include "platform/cp437.hpp"
#include "platform/machine.hpp"

namespace frontends {
namespace {

constexpr int kTextWidth = 720;
constexpr int kTextHeight = 400;
// Graphics are shown at 4:3; at scale 1 on 640x480, so that no pixel
// column of the 640-wide screen is lost.
constexpr int kGraphicsFrameWidth = 640;
constexpr int kGraphicsFrameHeight = 480;
constexpr int64_t kTitleMessageNs = 2'500'000'000;

// The host keys that are extended keys on the PC; their codes are in the
// platform's table.
struct ExtendedKeyMapping {
  SDL_Keycode sdl;
  pc::ExtendedKey key;
};

// clang-format off
constexpr ExtendedKeyMapping kSdlExtendedKeys[] = {
    {SDLK_UP, pc::ExtendedKey::Up},       {SDLK_DOWN, pc::ExtendedKey::Down},
    {SDLK_LEFT, pc::ExtendedKey::Left},   {SDLK_RIGHT, pc::ExtendedKey::Right},
    {SDLK_HOME, pc::ExtendedKey::Home},   {SDLK_END, pc::ExtendedKey::End},
    {SDLK_PAGEUP, pc::ExtendedKey::PgUp}, {SDLK_PAGEDOWN, pc::ExtendedKey::PgDn},
    {SDLK_INSERT, pc::ExtendedKey::Ins},  {SDLK_DELETE, pc::ExtendedKey::Del},
    {SDLK_F1, pc::ExtendedKey::F1},       {SDLK_F2, pc::ExtendedKey::F2},
    {SDLK_F3, pc::ExtendedKey::F3},       {SDLK_F4, pc::ExtendedKey::F4},
    {SDLK_F5, pc::ExtendedKey::F5},       {SDLK_F6, pc::ExtendedKey::F6},
    {SDLK_F7, pc::ExtendedKey::F7},       {SDLK_F8, pc::ExtendedKey::F8},
    {SDLK_F9, pc::ExtendedKey::F9},       {SDLK_F10, pc::ExtendedKey::F10},
    {SDLK_F11, pc::ExtendedKey::F11},     {SDLK_F12, pc::ExtendedKey::F12},
};
// clang-format on

bool Blinking(const pc::Machine& m) { return (m.frame_count() / pc::kBlinkFrames) % 2 == 0; }

// Plans one axis of `size` picture pixels shown on `shown` window pixels.
// Nearest: each window pixel takes the picture pixel under its left or top
// edge. Smooth: the picture is enlarged by the largest whole factor that
// fits, and each window pixel blends the two pixels of that enlargement
// around its centre; inside an enlarged pixel both are the same picture
// pixel, so only the seams between picture pixels are blended.
template <typename Taps>
void PlanTaps(Taps& taps, int size, int shown, bool smooth) {
  const size_t n = static_cast<size_t>(shown);
  taps.a.assign(n, 0);
  taps.b.assign(n, 0);
  taps.w.assign(n, 0);
  const int factor = std::max(1, shown / size);
  const int64_t enlarged = int64_t{size} * factor;
  for (int x = 0; x < shown; ++x) {
    if (!smooth) {
      taps.a[x] = taps.b[x] = static_cast<int>(int64_t{x} * size / shown);
      continue;
    }
    // The centre of window pixel x in enlarged pixels, in 1/256ths, less
    // half a pixel: the left one of the two around it and the weight of the
    // right one.
    const int64_t u =
        std::clamp<int64_t>(((2 * int64_t{x} + 1) * enlarged * 256 / shown - 256) / 2, 0, (enlarged - 1) * 256);
    const int64_t left = u / 256;
    const int64_t right = std::min(left + 1, enlarged - 1);
    taps.a[x] = static_cast<int>(left / factor);
    taps.b[x] = static_cast<int>(right / factor);
    taps.w[x] = taps.a[x] == taps.b[x] ? 0 : static_cast<int>(u % 256);
  }
}

// (256 - w) parts of p and w parts of q, for each 8-bit channel.
inline uint32_t Mix(uint32_t p, uint32_t q, uint32_t w) {
  if (w == 0) return p;
  const uint32_t v = 256 - w;
  const uint32_t rb = (((p & 0xFF00FF) * v + (q & 0xFF00FF) * w) >> 8) & 0xFF00FF;
  const uint32_t g = (((p & 0xFF00) * v + (q & 0xFF00) * w) >> 8) & 0xFF00;
  return rb | g;
}

}  // namespace

WindowFrontend::WindowFrontend(pc::RealClock& clock, WindowOptions options)
    : clock_(clock), options_(std::move(options)) {}

WindowFrontend::~WindowFrontend() {
  sound_.Close();
  if (window_) SDL_DestroyWindow(window_);
  if (video_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void WindowFrontend::Attach(pc::Machine& m) {
  // The window's surface goes to the display directly (shared memory on X11)
  // rather than through a GL texture, which costs a software GL a whole
  // frame for each cursor blink.
  // (X only: Wayland has no such direct path, and SDL then needs its
  // renderer to show the surface at all.)
  if (options_.video_driver == "x11") SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  // SIGTERM, SIGHUP and SIGINT are ours, not a quit event from SDL (which
  // would end as a closed window does): the program ends at its next wait
  // point with 128 + the signal's number, as in the terminal. SDL leaves
  // alone a signal that already has a handler.
  SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
  signals_.Install();
  // The driver the display check opened, so that the window goes where the
  // check found an answer (SDL_VIDEODRIVER, if set, still decides).
  if (!options_.video_driver.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, options_.video_driver.c_str());
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::cerr << "corvanth: cannot open a window: " << SDL_GetError() << '\n';
    throw pc::ProgramExit{2};
  }
  video_started_ = true;
  int scale = options_.scale;
  if (scale <= 0) {
    // The largest whole factor that leaves room for the desktop's panels.
    SDL_Rect usable{0, 0, kTextWidth * 2, kTextHeight * 2};
    SDL_GetDisplayUsableBounds(0, &usable);
    scale = std::clamp(std::min((usable.w - 40) / FrameWidth(), (usable.h - 80) / FrameHeight()), 1, 3);
  }
  const char* name = program_invocation_short_name;
  program_title_ = name && *name ? name : "corvanth";
  window_ = SDL_CreateWindow(program_title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             FrameWidth() * scale, FrameHeight() * scale, SDL_WINDOW_RESIZABLE);
  if (window_) Layout();
  if (!surface_) {
    std::cerr << "corvanth: cannot open a window: " << SDL_GetError() << '\n';
    throw pc::ProgramExit{2};
  }
  SDL_SetWindowMinimumSize(window_, kTextWidth / 2, kTextHeight / 2);
  SDL_StartTextInput();
  if (options_.fullscreen) SetFullscreen(true);
  Present(m);
}

int WindowFrontend::FrameWidth() const { return graphics_ ? kGraphicsFrameWidth : kTextWidth; }

int WindowFrontend::FrameHeight() const {
  using Aspect = WindowOptions::TextAspect;
  if (graphics_) return kGraphicsFrameHeight;
  const bool four_three =
      options_.text_aspect == Aspect::FourThree || (options_.text_aspect == Aspect::Default && fullscreen_);
  return four_three ? kTextWidth * 3 / 4 : kTextHeight;
}

void WindowFrontend::Layout() {
  surface_ = SDL_GetWindowSurface(window_);
  if (!surface_) return;
  const int w = surface_->w, h = surface_->h;
  const int frame_w = FrameWidth();
  const int frame_h = FrameHeight();
  const int scale = fullscreen_ ? 0 : std::min(w / frame_w, h / frame_h);
  SDL_Rect& rect = picture_rect_;
  if (scale >= 1) {
    rect.w = frame_w * scale;
    rect.h = frame_h * scale;
  } else if (w * frame_h < h * frame_w) {
    rect.w = std::max(1, w);
    rect.h = std::max(1, w * frame_h / frame_w);
  } else {
    rect.h = std::max(1, h);
    rect.w = std::max(1, h * frame_w / frame_h);
  }
  rect.x = (w - rect.w) / 2;
  rect.y = (h - rect.h) / 2;
  smooth_ = fullscreen_;
  PlanTaps(source_x_, picture_width_, rect.w, smooth_);
  PlanTaps(source_y_, picture_height_, rect.h, smooth_);
  SDL_FillRect(surface_, nullptr, SDL_MapRGB(surface_->format, 0, 0, 0));
  shown_.pixels.clear();  // everything must be drawn again
  redraw_ = true;
}

void WindowFrontend::SetFullscreen(bool full) {
  if (full == fullscreen_) return;
  if (full) {
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
  }
  // The desktop's own mode: no mode switch for the monitor, and the picture
  // is scaled here rather than by a mode that may not be there.
  SDL_SetWindowFullscreen(window_, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  fullscreen_ = full;
  if (!full) {
    // Back to exactly the window it was, whatever the window manager (or
    // none) made of the way back.
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
  }
  CoverWithoutWindowManager();
  Layout();
}

void WindowFrontend::CoverWithoutWindowManager() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  const ::Window window = info.info.x11.window;
  // A window manager that acts on full-screen requests names itself on the
  // root window (the desktop standard's _NET_SUPPORTING_WM_CHECK); with one
  // there, moving the window here would fight it.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check != None) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const bool managed = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                            &format, &items, &after, &data) == Success &&
                         items == 1;
    if (data) XFree(data);
    if (managed) return;
  }
  SDL_Rect want{};
  if (fullscreen_) {
    SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &want);
  } else {
    SDL_GetWindowPosition(window_, &want.x, &want.y);
    SDL_GetWindowSize(window_, &want.w, &want.h);
  }
  XMoveResizeWindow(display, window, want.x, want.y, static_cast<unsigned>(want.w), static_cast<unsigned>(want.h));
  if (fullscreen_) XRaiseWindow(display, window);
  XSync(display, False);
}

void WindowFrontend::SwitchPicture(const pc::Machine& m) {
  const bool was_graphics = graphics_;
  const int old_w = FrameWidth(), old_h = FrameHeight();
  picture_width_ = picture_.width;
  picture_height_ = picture_.height;
  graphics_ = m.graphics();
  const Uint32 flags = SDL_GetWindowFlags(window_);
  if (graphics_ != was_graphics &&
      !(flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED))) {
    // A window at a whole multiple of the old mode's frame takes the same
    // multiple of the new one, as a monitor keeps its picture's size across a
    // mode change; a window the user has sized otherwise stays as it is.
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const int scale = w / old_w;
    if (scale >= 1 && w == old_w * scale && h == old_h * scale) {
      SDL_SetWindowSize(window_, FrameWidth() * scale, FrameHeight() * scale);
    }
  }
  Layout();
}

void WindowFrontend::Draw(const pc::Machine& m, const pc::PictureOptions& options) {
  pc::RenderPicture(m, picture_, options);
  if (picture_.width != picture_width_ || picture_.height != picture_height_ || m.graphics() != graphics_) {
    SwitchPicture(m);
    if (!surface_) return;
  }
  const int width = picture_.width, height = picture_.height;
  // The bounding box of the picture's pixels that changed.
  int x0 = 0, y0 = 0, x1 = width, y1 = height;
  if (shown_.pixels.size() == picture_.pixels.size() && shown_.width == width) {
    x0 = width;
    y0 = height;
    x1 = y1 = 0;
    for (int y = 0; y < height; ++y) {
      const uint32_t* a = &picture_.pixels[static_cast<size_t>(y) * width];
      const uint32_t* b = &shown_.pixels[static_cast<size_t>(y) * width];
      if (std::equal(a, a + width, b)) continue;
      y0 = std::min(y0, y);
      y1 = y + 1;
      int left = 0, right = width;
      while (a[left] == b[left]) ++left;
      while (a[right - 1] == b[right - 1]) --right;
      x0 = std::min(x0, left);
      x1 = std::max(x1, right);
    }
    if (y1 == 0) return;  // nothing changed
  }
  std::swap(shown_, picture_);

  // The window pixels that take a picture pixel in that box. Both taps grow
  // with the window pixel: from the first whose right tap reaches the box
  // to the first whose left tap is past it.
  const SDL_Rect& rect = picture_rect_;
  auto first_at_least = [](const std::vector<int>& map, int value) {
    return static_cast<int>(std::lower_bound(map.begin(), map.end(), value) - map.begin());
  };
  const int dx0 = first_at_least(source_x_.b, x0), dx1 = first_at_least(source_x_.a, x1);
  const int dy0 = first_at_least(source_y_.b, y0), dy1 = first_at_least(source_y_.a, y1);
  if (dx0 >= dx1 || dy0 >= dy1) return;

  if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
  const SDL_PixelFormat* format = surface_->format;
  const bool xrgb =
      format->BytesPerPixel == 4 && format->Rmask == 0xFF0000 && format->Gmask == 0xFF00 && format->Bmask == 0xFF;
  std::vector<uint32_t>& line = line_;
  line.resize(static_cast<size_t>(dx1));
  for (int dy = dy0; dy < dy1; ++dy) {
    const uint32_t* top = &shown_.pixels[static_cast<size_t>(source_y_.a[dy]) * width];
    if (smooth_) {
      const uint32_t* bottom = &shown_.pixels[static_cast<size_t>(source_y_.b[dy]) * width];
      const uint32_t wy = static_cast<uint32_t>(source_y_.w[dy]);
      for (int dx = dx0; dx < dx1; ++dx) {
        const int a = source_x_.a[dx], b = source_x_.b[dx];
        const uint32_t wx = static_cast<uint32_t>(source_x_.w[dx]);
        line[dx] = Mix(Mix(top[a], top[b], wx), Mix(bottom[a], bottom[b], wx), wy);
      }
    } else {
      for (int dx = dx0; dx < dx1; ++dx) line[dx] = top[source_x_.a[dx]];
    }
    auto* row = static_cast<uint8_t*>(surface_->pixels) + static_cast<size_t>(rect.y + dy) * surface_->pitch;
    if (xrgb) {
      auto* out = reinterpret_cast<uint32_t*>(row) + rect.x;
      for (int dx = dx0; dx < dx1; ++dx) out[dx] = line[dx] | format->Amask;
    } else {
      for (int dx = dx0; dx < dx1; ++dx) {
        const uint32_t c = line[dx];
        const Uint32 mapped =
            SDL_MapRGB(format, static_cast<Uint8>(c >> 16), static_cast<Uint8>(c >> 8), static_cast<Uint8>(c));
        std::memcpy(row + static_cast<size_t>(rect.x + dx) * format->BytesPerPixel, &mapped, format->BytesPerPixel);
      }
    }
  }
  if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
  if (redraw_) {
    SDL_UpdateWindowSurface(window_);
  } else {
    const SDL_Rect changed{rect.x + dx0, rect.y + dy0, dx1 - dx0, dy1 - dy0};
    SDL_UpdateWindowSurfaceRects(window_, &changed, 1);
  }
}

void WindowFrontend::Present(pc::Machine& m) {
  if (!surface_) return;
  if (m.shown_name() != shown_name_ || (title_reset_ns_ >= 0 && clock_.host_ns() >= title_reset_ns_)) {
    title_reset_ns_ = -1;
    shown_name_ = m.shown_name();
    SetTitle(Title());
  }
  const bool blink = Blinking(m);
  const bool cursor = blink && m.cursor().visible;
  if (!redraw_ && m.display_version() == drawn_version_ && blink == drawn_blink_ && cursor == drawn_cursor_) return;
  Draw(m, pc::PictureOptions{blink, cursor});
  drawn_version_ = m.display_version();
  drawn_blink_ = blink;
  drawn_cursor_ = cursor;
  redraw_ = false;
}

void WindowFrontend::Queue(uint8_t character, uint8_t scan_code) { waiting_keys_.push_back({character, scan_code}); }

void WindowFrontend::HandleText(const char* utf8) {
  const std::string text(utf8);
  for (size_t pos = 0; pos < text.size();) {
    const char32_t ch = pc::DecodeUtf8(text, pos);
    if (ch < 32) continue;
    const int code = pc::UnicodeToCp437(ch);
    if (code >= 0) Queue(static_cast<uint8_t>(code), pc::ScanCodeForCharacter(static_cast<uint8_t>(code)));
  }
}

void WindowFrontend::HandleKey(pc::Machine& m, const SDL_KeyboardEvent& event) {
  const SDL_Keycode key = event.keysym.sym;
  const Uint16 mod = event.keysym.mod;
  const bool ctrl = mod & KMOD_CTRL;
  const bool alt = mod & KMOD_LALT;  // right Alt is AltGr on many layouts: it types text
  const bool shift = mod & KMOD_SHIFT;
  swallow_text_ = false;

  if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && alt) {
    SetFullscreen(!fullscreen_);
    swallow_text_ = true;
    return;
  }
  if (key == SDLK_PRINTSCREEN || (key == SDLK_F12 && ctrl)) {
    if (!event.repeat) SaveScreenshot(m);
    return;
  }
  if ((key == SDLK_c && ctrl && !alt) || (key == SDLK_PAUSE && ctrl) || key == SDLK_CANCEL) {
    break_pressed_ = true;
    swallow_text_ = true;
    return;
  }
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: Queue(ctrl ? 10 : 13, pc::kScanEnter); return;
    case SDLK_ESCAPE: Queue(27, pc::kScanEsc); return;
    case SDLK_BACKSPACE: Queue(ctrl ? 0x7F : 8, pc::kScanBackspace); return;
    case SDLK_TAB: Queue(shift ? 0 : 9, pc::kScanTab); return;
    default: break;
  }
  for (const ExtendedKeyMapping& e : kSdlExtendedKeys) {
    if (e.sdl == key) {
      Queue(pc::ExtendedKeystroke(e.key, {.shift = shift, .ctrl = ctrl, .alt = alt}));
      return;
    }
  }
  // SDL's keycodes for letters and digits are their ASCII characters.
  if (key >= SDLK_a && key <= SDLK_z && (ctrl || alt)) {
    const uint8_t letter = static_cast<uint8_t>(key);
    Queue(alt ? pc::AltKeystroke(letter) : pc::CtrlKeystroke(letter));
    swallow_text_ = true;
    return;
  }
  if (alt && key >= SDLK_0 && key <= SDLK_9) {
    Queue(pc::AltKeystroke(static_cast<uint8_t>(key)));
    swallow_text_ = true;
  }
}

void WindowFrontend::Pump(pc::Machine& m) {
  signals_.Check(m);
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        // Closing the window ends the program as Ctrl-Break would.
        m.RequestExit(pc::kExitBreak);
        break;
      case SDL_KEYDOWN: HandleKey(m, event.key); break;
      case SDL_TEXTINPUT:
        if (!swallow_text_) HandleText(event.text.text);
        swallow_text_ = false;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          Layout();
        } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
          shown_.pixels.clear();
          redraw_ = true;
        }
        break;
      default: break;
    }
  }
  // Keys typed before a Ctrl-Break still arrive ahead of it.
  while (!waiting_keys_.empty() && m.PushKey(waiting_keys_.front().character, waiting_keys_.front().scan_code)) {
    waiting_keys_.pop_front();
  }
  if (break_pressed_) {
    break_pressed_ = false;
    m.PressBreak();
  }
  if (redraw_) Present(m);
}

void WindowFrontend::Wait(pc::Machine& m, int64_t deadline_ns) {
  const int64_t left_ns = deadline_ns - clock_.host_ns();
  if (left_ns <= 0) return;
  const int ms = static_cast<int>(std::min<int64_t>((left_ns + 999'999) / 1'000'000, 1000));
  if (SDL_WaitEventTimeout(nullptr, ms) == 1) Pump(m);
}

std::string WindowFrontend::Title() const {
  if (shown_name_.empty()) return program_title_;
  // The program's name is code page 437, as the screen shows it.
  std::string title = program_title_ + " - ";
  for (const char c : shown_name_) pc::AppendUtf8(title, pc::Cp437ToUnicode(static_cast<uint8_t>(c)));
  return title;
}

void WindowFrontend::SetTitle(const std::string& title) {
  if (window_) SDL_SetWindowTitle(window_, title.c_str());
}

void WindowFrontend::SaveScreenshot(const pc::Machine& m) {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "corvanth-%Y%m%d-%H%M%S", &tm);
  // A name nothing stands at yet, so that two screenshots in one second do
  // not overwrite each other. WritePng renames a new file into place, so
  // something put there meanwhile (a symbolic link) is replaced, never
  // followed or written through.
  std::string name = std::string(stamp) + ".png";
  struct stat st {};
  for (int n = 2; lstat(name.c_str(), &st) == 0 && n < 100; ++n)
    name = std::string(stamp) + "-" + std::to_string(n) + ".png";
  pc::Picture picture;
  pc::RenderPicture(m, picture, pc::PictureOptions{true, false});
  std::string error;
  SetTitle(Title() + (WritePng(name, picture, &error) ? " - saved " + name : " - screenshot failed: " + error));
  title_reset_ns_ = clock_.host_ns() + kTitleMessageNs;
}

void WindowFrontend::Detach(pc::Machine& m, int) {
  sound_.Close();
  if (!surface_) return;
  if (!options_.capture_path.empty()) {
    // What the window shows of the final screen, read back from its surface.
    Draw(m, pc::PictureOptions{true, false});
    pc::Picture shown;
    shown.width = surface_->w;
    shown.height = surface_->h;
    shown.pixels.resize(static_cast<size_t>(shown.width) * shown.height);
    SDL_ConvertPixels(shown.width, shown.height, surface_->format->format, surface_->pixels, surface_->pitch,
                      SDL_PIXELFORMAT_RGB888, shown.pixels.data(), shown.width * 4);
    for (uint32_t& p : shown.pixels) p &= 0xFFFFFF;
    std::string error;
    if (!WritePng(options_.capture_path, shown, &error)) {
      std::cerr << "corvanth: cannot write " << options_.capture_path << ": " << error << '\n';
    }
  }
  if (!options_.dump_dir.empty()) {
    std::string error;
    if (!WriteScreenDumps(m, options_.dump_dir, "final", &error)) {
      std::cerr << "corvanth: cannot write the final screen: " << error << '\n';
    }
  }
}

}  // namespace frontends
