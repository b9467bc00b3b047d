#include "artrender/render.hpp"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <new>

#include "bgi/graph.hpp"
#include "common/console.hpp"
#include "common/screens.hpp"
#include "display/art_kind.hpp"
#include "display/art_reader.hpp"
#include "display/display.hpp"
#include "display/rip_reader.hpp"
#include "frontends/headless/headless_frontend.hpp"
#include "platform/clock.hpp"
#include "platform/machine.hpp"
#include "platform/program.hpp"

namespace artrender {
namespace {

constexpr int kCellHeight = kCanvasCellHeight;  // the canvas uses the 8x16 font

// The processor time a clock check may be late by is a few hundred ANSI
// items: each is cheap, and asking the clock is a system call. A RIP line
// group can take milliseconds (a patterned flood fill), so the clock is
// asked before each one.
constexpr unsigned kAnsiItemsPerClockCheck = 256;

// The limits of the file being drawn, for the display flow's question
// between items, which is a plain function.
struct Limits {
  const CanvasView* canvas = nullptr;
  double deadline = 0;  // this thread's processor time in seconds; 0: none
  unsigned items_per_check = 1;
  unsigned items = 0;
  bool out_of_time = false;
};
Limits limits;

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

bool KeepDrawing() {
  if (limits.canvas != nullptr && limits.canvas->past_row_limit()) return false;
  if (limits.deadline <= 0 || ++limits.items < limits.items_per_check) return true;
  limits.items = 0;
  if (ThreadSeconds() < limits.deadline) return true;
  limits.out_of_time = true;
  return false;
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", seconds);
  return text;
}

// Draws one file on a fresh display; false with the reason when it cannot.
bool Draw(std::span<const uint8_t> art, bool rip, const RenderOptions& options, ArtPicture& out, std::string& error) {
  pc::Machine& m = pc::machine();
  InitConsole();
  // Every file starts from a freshly started viewer, whatever this process
  // drew before.
  ResetDisplayState();
  if (options.viewer_palette) {
    for (size_t i = 0; i < DefaultPalette.size(); ++i) {
      m.PortOut(0x3C8, DacIndexTable[i]);
      m.PortOut(0x3C9, DefaultPalette[i].r);
      m.PortOut(0x3C9, DefaultPalette[i].g);
      m.PortOut(0x3C9, DefaultPalette[i].b);
    }
  }
  pc::PictureOptions picture_options;
  picture_options.cell_width = options.cell_width;
  pc::IndexedPicture screen;

  limits = Limits{};
  if (options.time_limit > 0) limits.deadline = ThreadSeconds() + options.time_limit;
  const std::string too_slow = "too slow: not drawn within " + Seconds(options.time_limit) + " s (--time-limit)";

  if (rip) {
    RipDisplay display;
    if (!display.Prepare()) {
      error = "the 640x350 graphics screen cannot be started";
      return false;
    }
    RipLineReader lines;
    lines.Start(nullptr, art);
    display.Stream(lines, KeepDrawing);
    if (limits.out_of_time) {
      display.Finish();
      error = too_slow;
      return false;
    }
    pc::RenderIndexedPicture(m, screen, picture_options);
    out.SetScreen(std::move(screen));
    CloseGraph();
    return true;
  }
  static constexpr AnsiScreen kScreens[] = {AnsiScreen::Text80x25, AnsiScreen::Text80x50, AnsiScreen::Miniature,
                                            AnsiScreen::Canvas};
  AnsiDisplay display;
  if (!display.Prepare(kScreens[static_cast<int>(options.mode)])) {
    error = "the 640x200 graphics screen cannot be started";
    return false;
  }
  limits.items_per_check = kAnsiItemsPerClockCheck;
  if (options.mode == Mode::Canvas) {
    display.canvas().SetRowLimit(options.canvas_row_limit);
    limits.canvas = &display.canvas();
  }
  ArtReader reader;
  reader.OpenMemory(art);
  display.Stream(reader, KeepDrawing);
  reader.Close();
  if (limits.out_of_time || display.canvas().past_row_limit()) {
    error = limits.out_of_time ? too_slow
                               : "too long: more than " + std::to_string(options.canvas_row_limit) +
                                     " rows of text, more than a PNG picture holds at this scale";
    display.Finish();
    return false;
  }
  if (options.mode == Mode::Canvas) {
    const CanvasView& canvas = display.canvas();
    uint32_t colours[16];
    for (int i = 0; i < 16; ++i) colours[i] = pc::TextColour(m, i);
    out.SetCanvas(canvas.cells(), std::max(canvas.rows(), 1), colours, m.blink_enabled(), options.cell_width);
  } else {
    pc::RenderIndexedPicture(m, screen, picture_options);
    out.SetScreen(std::move(screen));
  }
  display.Finish();
  return true;
}

}  // namespace

void ArtPicture::SetScreen(pc::IndexedPicture picture) {
  pixels_ = std::move(picture);
  width_ = pixels_.width;
  height_ = pixels_.height;
  cells_.clear();
}

void ArtPicture::SetCanvas(std::vector<uint8_t> cells, int rows, const uint32_t (&colours)[16], bool blink,
                           int cell_width) {
  cells_ = std::move(cells);
  cells_.resize(static_cast<size_t>(rows) * 2 * CanvasView::kColumns, 0);
  blink_ = blink;
  cell_width_ = cell_width == 8 ? 8 : 9;
  std::copy(std::begin(colours), std::end(colours), pixels_.colours);
  pixels_.width = width_ = CanvasView::kColumns * cell_width_;
  pixels_.height = kCellHeight;
  height_ = rows * kCellHeight;
  pixels_.pixels.assign(static_cast<size_t>(width_) * kCellHeight, 0);
  cell_row_ = -1;
}

const uint8_t* ArtPicture::Row(int y) {
  if (cells_.empty()) return pixels_.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
  if (y / kCellHeight != cell_row_) {
    cell_row_ = y / kCellHeight;
    pc::PictureOptions options;
    options.cell_width = cell_width_;
    pc::RenderTextCells(cells_.data() + static_cast<size_t>(cell_row_) * 2 * CanvasView::kColumns, CanvasView::kColumns,
                        1, true, blink_, options, pixels_);
  }
  return pixels_.pixels.data() + static_cast<size_t>(y % kCellHeight) * static_cast<size_t>(width_);
}

bool RenderArt(std::string_view host_name, std::span<const uint8_t> bytes, const RenderOptions& options,
               ArtPicture& out, std::string* error) {
  const EntryKind kind = ClassifyArtBytes(DosNameField(host_name), bytes);
  const bool rip = options.kind == Kind::Rip || (options.kind == Kind::FromFile && kind == KindRip);
  const std::span<const uint8_t> art = ArtBody(bytes);
  std::string reason;
  bool drawn = false;
  frontends::HeadlessFrontend frontend({}, "");
  pc::VirtualClock clock(pc::CivilTime{1994, 6, 1, 3, 12, 0, 0, 0});
  const int code = pc::RunProgram(frontend, clock, [&] {
    // Caught here, inside the program, so that the machine and the
    // front-end are left as after any other end and the next file can be
    // drawn.
    try {
      drawn = Draw(art, rip, options, out, reason);
    } catch (const std::bad_alloc&) {
      reason = "out of memory";
    }
  });
  if (code != 0 && reason.empty()) reason = "the display ended with code " + std::to_string(code);
  if (!drawn || !reason.empty()) {
    if (error != nullptr) *error = reason;
    return false;
  }
  return true;
}

}  // namespace artrender
