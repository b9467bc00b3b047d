// What the generator's parts share: the application file being written and
// the beep that the menu and the field editor sound.
#pragma once

#include <string_view>

#include "platform/dos_files.hpp"

// "Corvanth.App", open for writing while the forms are run; it replaces
// the file of that name when it is closed after the last form.
extern pc::TextWriter ApplicationFile;
inline constexpr std::string_view kApplicationFileName = "Corvanth.App";
// The name DOS knows it by, for the run-time error report.
inline constexpr const char* kApplicationDosName = "CORVANTH.APP";

// True when the PC speaker plays the music: the generator's own tones stay
// silent then.
extern bool BeepsMuted;

// A short low tone, unless BeepsMuted.
void Beep();
