#include "artrender/render.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "bgi/graph.hpp"
#include "common/console.hpp"
#include "common/screens.hpp"
#include "frontends/headless/headless_frontend.hpp"
#include "platform/clock.hpp"
#include "platform/machine.hpp"
#include "platform/program.hpp"
#include "viewer/ansi_interpreter.hpp"
#include "viewer/art_reader.hpp"
#include "viewer/canvas_view.hpp"
#include "viewer/miniature.hpp"
#include "viewer/miniature_view.hpp"
#include "viewer/rip_reader.hpp"
#include "viewer/text_console_view.hpp"
#include "viewer/viewer_state.hpp"

namespace artrender {
namespace {

constexpr size_t kSauceSize = 128;
constexpr size_t kCommentLineSize = 64;
constexpr int kCellHeight = 16;  // the canvas uses the 8x16 font

std::string Field(std::span<const uint8_t> bytes, size_t offset, size_t size) {
  std::string text(reinterpret_cast<const char*>(bytes.data()) + offset, size);
  // Padded with blanks, or with NULs by some editors.
  const size_t end = text.find_last_not_of(std::string_view(" \0", 2));
  text.resize(end == std::string::npos ? 0 : end + 1);
  return text;
}

// What one render works on; RunProgram takes a plain function.
struct Job {
  std::span<const uint8_t> bytes;
  const RenderOptions* options = nullptr;
  bool rip = false;
  ArtPicture* out = nullptr;
  std::string error;
};
Job g_job;

// The ANSI stream drawn as the viewer's display draws it, minus its key polls.
void StreamAnsi(AnsiView& view) {
  AnsiInterpreter interpreter(view);
  interpreter.ResetColours();
  interpreter.ApplyColours();
  view.ViewClearScreen();
  ArtReader reader;
  reader.OpenMemory(g_job.bytes);
  do {
    interpreter.Step(reader);
  } while (reader.bytes_left() > 0);
  reader.Close();
}

void RenderBody() {
  const RenderOptions& options = *g_job.options;
  pc::Machine& m = pc::machine();
  InitConsole();
  // Every file starts from a freshly started viewer, whatever this process
  // drew before.
  SavedColumn = 0;
  SavedRow = 0;
  DisplaySpeed = SpeedFast;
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
  ArtPicture& out = *g_job.out;
  pc::IndexedPicture screen;

  if (g_job.rip) {
    Rip = RipReaderState{};
    if (!DrawRipBytes(g_job.bytes)) {
      g_job.error = "the 640x350 graphics screen cannot be started";
      return;
    }
    pc::RenderIndexedPicture(m, screen, picture_options);
    out.SetScreen(std::move(screen));
    CloseGraph();
  } else if (options.mode == Mode::Mini) {
    if (!MiniStart()) {
      g_job.error = "the 640x200 graphics screen cannot be started";
      return;
    }
    ScreenRows = 25;
    MiniatureView view;
    StreamAnsi(view);
    pc::RenderIndexedPicture(m, screen, picture_options);
    out.SetScreen(std::move(screen));
    CloseGraph();
  } else if (options.mode == Mode::Canvas) {
    CanvasView view;
    StreamAnsi(view);
    uint32_t colours[16];
    for (int i = 0; i < 16; ++i) colours[i] = pc::TextColour(m, i);
    out.SetCanvas(view.cells(), std::max(view.rows(), 1), colours, m.blink_enabled(), options.cell_width);
  } else {
    SetTextMode(options.mode == Mode::Text80x50 ? TextMode::Colour80x50 : TextMode::Colour80x25);
    // The screen's height as the display finds it.
    for (int row = 1; row <= 100; ++row) MoveCursor(1, row);
    ScreenRows = static_cast<uint8_t>(CursorRow());
    TextConsoleView view;
    StreamAnsi(view);
    pc::RenderIndexedPicture(m, screen, picture_options);
    out.SetScreen(std::move(screen));
  }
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
    pc::RenderTextCells(cells_.data() + static_cast<size_t>(cell_row_) * 2 * CanvasView::kColumns,
                        CanvasView::kColumns, 1, true, blink_, options, pixels_);
  }
  return pixels_.pixels.data() + static_cast<size_t>(y % kCellHeight) * static_cast<size_t>(width_);
}

SauceRecord FindSauce(std::span<const uint8_t> bytes) {
  SauceRecord sauce;
  if (bytes.size() < kSauceSize) return sauce;
  const size_t at = bytes.size() - kSauceSize;
  if (std::memcmp(bytes.data() + at, "SAUCE00", 7) != 0) return sauce;
  sauce.present = true;
  sauce.title = Field(bytes, at + 7, 35);
  sauce.author = Field(bytes, at + 42, 20);
  sauce.group = Field(bytes, at + 62, 20);
  sauce.start = at;
  const size_t comments = bytes[at + 104];
  const size_t block = 5 + comments * kCommentLineSize;
  if (comments > 0 && at >= block && std::memcmp(bytes.data() + at - block, "COMNT", 5) == 0) sauce.start = at - block;
  // The end-of-text byte in front belongs to the record, not to the art.
  if (sauce.start > 0 && bytes[sauce.start - 1] == 0x1A) --sauce.start;
  return sauce;
}

std::array<char, 12> DosNameField(std::string_view host_name) {
  const size_t slash = host_name.rfind('/');
  if (slash != std::string_view::npos) host_name.remove_prefix(slash + 1);
  std::string stem(host_name), extension;
  if (const size_t dot = host_name.rfind('.'); dot != std::string_view::npos && dot > 0) {
    stem = host_name.substr(0, dot);
    extension = host_name.substr(dot + 1);
  }
  std::string dos = stem.substr(0, 8);
  if (!extension.empty()) dos += "." + extension.substr(0, 3);
  std::array<char, 12> field{};
  for (size_t i = 0; i < dos.size() && i < field.size(); ++i) {
    field[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(dos[i])));
  }
  return field;
}

bool RenderArt(std::string_view host_name, std::span<const uint8_t> bytes, const RenderOptions& options,
               ArtPicture& out, std::string* error) {
  std::span<const uint8_t> art = bytes;
  InfoTrailer trailer;
  const EntryKind kind = ClassifyArtBytes(DosNameField(host_name), bytes, &trailer);
  // The trailer's 0x1A already ends the stream; a SAUCE record is cut off
  // too, so that one without its end-of-text byte is never drawn either.
  std::span<const uint8_t> before_trailer = art;
  if (before_trailer.size() >= InfoTrailerSize &&
      std::memcmp(before_trailer.data() + before_trailer.size() - InfoTrailerSize, InfoTrailerMagic.data(),
                  InfoTrailerMagic.size()) == 0) {
    before_trailer = before_trailer.first(before_trailer.size() - InfoTrailerSize);
  }
  if (const SauceRecord sauce = FindSauce(before_trailer); sauce.present) art = before_trailer.first(sauce.start);

  g_job = Job{};
  g_job.bytes = art;
  g_job.options = &options;
  g_job.rip = options.kind == Kind::Rip || (options.kind == Kind::FromFile && kind == KindRip);
  g_job.out = &out;
  frontends::HeadlessFrontend frontend({}, "");
  pc::VirtualClock clock(pc::CivilTime{1994, 6, 1, 3, 12, 0, 0, 0});
  const int code = pc::RunProgram(frontend, clock, &RenderBody);
  if (code != 0 && g_job.error.empty()) g_job.error = "the display ended with code " + std::to_string(code);
  if (!g_job.error.empty()) {
    if (error != nullptr) *error = g_job.error;
    return false;
  }
  return true;
}

}  // namespace artrender
