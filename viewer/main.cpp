#include "platform/program.hpp"
#include "viewer/browser.hpp"

void pc::ProgramMain() { RunViewer(); }
