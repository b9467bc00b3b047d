// The entry of a program that runs on the emulated PC. Each executable
// defines ProgramMain; the front-end's main() starts the machine and calls it.
#pragma once

#include <functional>

#include "platform/frontend.hpp"

namespace pc {

class Clock;

// The program body. Returns normally for exit code 0; other ends unwind as
// ProgramExit.
void ProgramMain();

// Runs `body` on the machine with the given front-end and clock, and returns
// the program's exit code once the host has been restored.
int RunProgram(Frontend& frontend, Clock& clock, const std::function<void()>& body);

}  // namespace pc
