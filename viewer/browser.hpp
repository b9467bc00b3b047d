// The viewer's start-up, browser and exit.
#pragma once

// The whole program: start-up, the browser until Esc, the closing screen.
// Ends through the machine with exit code 0.
void RunViewer();
