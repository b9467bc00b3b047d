#include "viewer/ansi_display.hpp"

#include "common/console.hpp"
#include "bgi/graph.hpp"
#include "viewer/ansi_interpreter.hpp"
#include "viewer/miniature.hpp"
#include "viewer/miniature_view.hpp"
#include "viewer/text_console_view.hpp"
#include "viewer/art_reader.hpp"
#include "viewer/viewer_state.hpp"

namespace {

constexpr uint8_t kEsc = 27;

}  // namespace

void ShowAnsiFile(int index) {
  TextConsoleView text_view;
  MiniatureView mini_view;
  AnsiView* view = &text_view;
  if (ViewMode == ViewMode640x200) {
    if (!MiniStart()) return;  // nothing opened, shown or awaited
    ScreenRows = 25;
    view = &mini_view;
  } else {
    SetTextMode(ViewMode == ViewMode80x50 ? TextMode::Colour80x50 : TextMode::Colour80x25);
    // The screen's height: the cursor stays on the last row that exists.
    for (int row = 1; row <= 100; ++row) MoveCursor(1, row);
    ScreenRows = static_cast<uint8_t>(CursorRow());
  }

  const std::string_view name = Catalogue[index].FileName();
  AnsiInterpreter interpreter(*view);
  interpreter.ResetColours();
  interpreter.ApplyColours();
  view->ViewClearScreen();

  if (!OpenArtFile(name)) {
    CloseGraph();  // so that the message can be read
    ReportMissingFile(name);
    SetTextMode(TextMode::Colour80x25);
    return;
  }
  uint8_t LastKey = 0;
  do {
    interpreter.Step(ArtFile);
    LastKey = KeyWaiting() ? ReadKeyCode() : 0;
    if (LastKey == '+') {
      DisplaySpeed = SpeedFast;
    } else if (LastKey == '-') {
      DisplaySpeed = SpeedSlow;
    } else if (LastKey == ' ') {
      // A pause: the key that ends it is discarded, Esc too.
      WaitAndDiscardKeys();
      LastKey = 0;
    }
  } while (BytesLeft() > 0 && LastKey != kEsc);
  CloseArtFile();
  ShowNameAndWait(index);
  CloseGraph();
  SetTextMode(TextMode::Colour80x25);
}
