#include "appgen/application.hpp"

#include "common/console.hpp"

pc::TextWriter ApplicationFile;
bool BeepsMuted = false;

void Beep() {
  if (BeepsMuted) return;
  StartTone(32);
  DelayMs(50);
  StopTone();
}
