// The viewer's start-up, browser and exit.
#pragma once

#include <string>

// A file of the current directory, by its host name, to show as soon as the
// viewer has started, before the browser (from the command line).
void ShowAtStart(std::string host_name);

// The whole program: start-up, the browser until Esc, the closing screen.
// Ends through the machine with exit code 0.
void RunViewer();
