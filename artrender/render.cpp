#include "artrender/render.hpp"

#include <algorithm>

#include "bgi/graph.hpp"
#include "common/console.hpp"
#include "common/screens.hpp"
#include "display/art_kind.hpp"
#include "display/art_reader.hpp"
#include "display/display.hpp"
#include "frontends/headless/headless_frontend.hpp"
#include "platform/clock.hpp"
#include "platform/machine.hpp"
#include "platform/program.hpp"

namespace artrender {
namespace {

constexpr int kCellHeight = 16;  // the canvas uses the 8x16 font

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

  if (rip) {
    if (!DrawRipBytes(art)) {
      error = "the 640x350 graphics screen cannot be started";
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
  ArtReader reader;
  reader.OpenMemory(art);
  display.Stream(reader, nullptr);
  reader.Close();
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
  const int code = pc::RunProgram(frontend, clock, [&] { drawn = Draw(art, rip, options, out, reason); });
  if (code != 0 && reason.empty()) reason = "the display ended with code " + std::to_string(code);
  if (!drawn || !reason.empty()) {
    if (error != nullptr) *error = reason;
    return false;
  }
  return true;
}

}  // namespace artrender
