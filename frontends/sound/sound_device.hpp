// The host's audio output for the emulated PC's sound: opened on first use,
// silent (and quiet about it) where there is no audio device.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>

#include "platform/sound.hpp"

namespace frontends {

class SoundDevice {
 public:
  SoundDevice() = default;
  ~SoundDevice();
  SoundDevice(const SoundDevice&) = delete;
  SoundDevice& operator=(const SoundDevice&) = delete;

  void Tone(int64_t time_ns, int hz);
  void SetMusic(pc::MusicSource* music);
  // Whether there is an audio device, opening it if need be.
  bool Available() { return EnsureOpen(); }
  // Stops the output and lets go of the device.
  void Close();
  bool open() const { return device_ != 0; }

 private:
  bool EnsureOpen();
  static void Callback(void* self, Uint8* stream, int bytes);

  bool tried_ = false;
  SDL_AudioDeviceID device_ = 0;
  std::unique_ptr<pc::SoundMixer> mixer_;
};

}  // namespace frontends
