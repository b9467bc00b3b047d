#include "display/display_state.hpp"

#include "bgi/graph.hpp"
#include "display/ansi_interpreter.hpp"
#include "display/art_reader.hpp"
#include "display/miniature.hpp"
#include "display/rip_reader.hpp"

uint8_t DisplaySpeed = SpeedFast;
uint8_t ScreenRows = 25;

void ResetDisplayState() {
  CloseGraph();
  SavedColumn = 0;
  SavedRow = 0;
  DisplaySpeed = SpeedFast;
  ScreenRows = 25;
  Rip = RipReaderState{};
  ResetMiniature();
  ArtFile.Reset();
}
