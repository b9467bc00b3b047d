#include "viewer/rip_display.hpp"

#include "bgi/graph.hpp"
#include "bgi/start_graphics.hpp"
#include "common/console.hpp"
#include "platform/dos_files.hpp"
#include "platform/machine.hpp"
#include "viewer/rip_commands.hpp"
#include "viewer/rip_reader.hpp"
#include "viewer/viewer_state.hpp"

namespace {
constexpr uint8_t kEsc = 27;
}  // namespace

void ShowRipFile(int index) {
  if (!StartGraphics(EGAHi)) {
    ClearScreen();
    PutLine("ERROR! EGA 640x350 Mode Not Supported!");
    PutLine("Press A Key To Continue...");
    ReadKeyCode();
    return;
  }
  const std::string_view name = Catalogue[index].FileName();
  pc::ByteFile file;
  if (pc::dos_files().OpenRead(name, file) != pc::kDosOk) {
    CloseGraph();
    ReportMissingFile(name);
    return;
  }
  RipLineReader lines;
  lines.Start(&file);
  GraphicsRipDevice device;
  // The keyboard is looked at once per line group; one code a pass, and
  // only Esc acts: it stops after the group of that pass.
  uint8_t last_key = 0;
  while (!lines.AtEnd() && last_key != kEsc) {
    if (KeyWaiting()) last_key = ReadKeyCode();
    ReadLineGroup(lines);
    SplitLineGroup(device);
  }
  if (const int error = file.Close(); error != pc::kDosOk) {
    pc::machine().RuntimeError(error, "closing " + std::string(name));
  }
  WaitAndDiscardKeys();
  CloseGraph();
}
