// What a front-end does for the emulated PC: show its display, feed its
// keyboard, and block the program's thread while it has nothing to do.
// The machine calls these from its wait points, on the program's thread.
#pragma once

#include <cstdint>

namespace pc {

class Machine;
class MusicSource;

class Frontend {
 public:
  virtual ~Frontend() = default;

  // Takes over the host (terminal modes, window). Called before the program
  // starts; may throw ProgramExit to refuse.
  virtual void Attach(Machine&) {}
  // A display frame is due (about 70 a second on real clocks).
  virtual void Present(Machine&) {}
  // Moves waiting host input into the machine's keyboard. Never blocks.
  virtual void Pump(Machine&) {}
  // Real clocks: blocks until host input arrives or the host clock reaches
  // `deadline_ns` (machine time), whichever is first.
  virtual void Wait(Machine&, int64_t /*deadline_ns*/) {}
  // The program polls for a key and has drawn nothing since its last poll.
  // Returns true if the front-end handled the idle moment itself (scripted
  // input); false lets the machine block until the next frame.
  virtual bool Idle(Machine&) { return false; }
  // The speaker plays `hz` (0: silence) from machine time `time_ns` on.
  virtual void Tone(Machine&, int64_t /*time_ns*/, int /*hz*/) {}
  // Music to mix into the sound from now on (null: none).
  virtual void SetMusic(Machine&, MusicSource*) {}
  // Whether sound reaches the user: the host has an audio device (opened
  // here if it is not open yet).
  virtual bool HasAudio(Machine&) { return false; }
  // Whether Present must be called at every frame of machine time.
  virtual bool wants_frames() const { return true; }
  // The program has ended with `exit_code`; give the host back.
  virtual void Detach(Machine&, int /*exit_code*/) {}
};

}  // namespace pc
