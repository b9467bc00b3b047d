#include "viewer/rip_display.hpp"

// Until the graphics device exists a RIP file opens onto nothing; the
// browser redraws itself as after any display.
void ShowRipFile(int /*index*/) {}
