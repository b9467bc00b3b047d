// Starting the graphics device with the driver and the four stroked fonts
// linked in, as the viewer's graphics displays do.
#pragma once

#include <cstdint>

// Registers the fonts (gothic, sans-serif, small, triplex; SetTextStyle then
// knows them as 4, 3, 2 and 1) and the EGA/VGA driver, and starts EGA mode
// `mode` (0: 640x200, 1: 640x350). True with the screen cleared in the
// device's initial state; false, with the device closed, when any step fails.
bool StartGraphics(int16_t mode);
