// The generator's run: the music prompt, the intro, the role menu, the three
// forms written to the application file, and the closing screen.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/dos_files.hpp"

// The highlighted menu item, 1..8.
extern uint8_t MenuChoice;
// True when the PC speaker plays the music: the generator's own tones stay
// silent then.
extern bool BeepsMuted;
// "Corvanth.App", open for writing while the forms are run.
extern pc::TextWriter ApplicationFile;

inline constexpr std::string_view kApplicationFileName = "Corvanth.App";
// The name DOS knows it by, for the run-time error report.
inline constexpr const char* kApplicationDosName = "CORVANTH.APP";

// A short low tone, unless BeepsMuted.
void Beep();

// The whole run, from the music prompt to the closing screen.
void RunGenerator();
