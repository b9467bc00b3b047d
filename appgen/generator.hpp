// The generator's run: the music prompt, the intro, the role menu, the three
// forms written to the application file, and the closing screen.
#pragma once

#include <cstdint>

#include "appgen/application.hpp"

// The highlighted menu item, 1..8.
extern uint8_t MenuChoice;

// The whole run, from the music prompt to the closing screen.
void RunGenerator();
