// The module-player kit that plays the generator's music: four calls that
// load a 4-channel MOD module and play it in the background on the Sound
// Blaster or the PC speaker. libxmp does the playing; the kit reads the
// module through the DOS file services, makes each device sound like itself
// and hands the result to the machine's sound mixer.
#pragma once

#include <xmp.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/sound.hpp"

// Where the music is played: the user's choice at the prompt.
enum SoundDevice : uint8_t { DeviceSoundBlaster, DevicePcSpeaker, DeviceNone };

// PlayModule's results.
inline constexpr uint16_t PlayStarted = 0;
inline constexpr uint16_t PlayFileError = 1;  // missing, unreadable, or no module libxmp can play
inline constexpr uint16_t PlayAlreadyPlaying = 2;
inline constexpr uint16_t PlayOutOfMemory = 4;
// The machine has no sound hardware (the host has no audio device), so the
// music could never be heard; nothing plays.
inline constexpr uint16_t PlayNoSoundHardware = 8;

// What the player does when the song ends: start again from its first
// position. Any other mode plays the song once.
inline constexpr uint16_t PlayModeRepeat = 4;

// Prepares the player and detects the sound hardware. Must come first.
void InitPlayer();
// The volume of channels 1..4, 0 (silent) to 255 (full), for the modules
// started from now on.
void SetChannelVolumes(uint8_t volume1, uint8_t volume2, uint8_t volume3, uint8_t volume4);
// Loads `fileName` from the current directory and plays it in the background
// on `device`, mixed at `sampleRate` Hz; returns at once with a Play* code.
// `volumeSlidesOff` is accepted for the kit's sake and ignored: libxmp has no
// such switch, and the generator passes 0 (slides are played).
void PlayModule(uint16_t& result, SoundDevice device, uint16_t sampleRate, uint16_t volumeSlidesOff, uint16_t playMode,
                std::string_view fileName);
// Stops the music and frees the module; does nothing when nothing plays.
void StopModule();

// A module rendered the way one of the two devices sounds. The kit hands it
// to the machine's sound mixer; tests render it directly.
//
// libxmp's context is used by one thread at a time: Start and Stop run while
// no mixer holds the stream (before the machine is given it, after the
// machine has let go of it, which waits for a render in progress), Render
// only from the mixer, under its lock.
class ModuleStream final : public pc::MusicSource {
 public:
  ModuleStream() = default;
  ~ModuleStream() override;
  ModuleStream(const ModuleStream&) = delete;
  ModuleStream& operator=(const ModuleStream&) = delete;

  // Loads `module` and starts it, mixed at `sample_rate` Hz (held to what
  // libxmp supports), 8-bit mono as the kit mixes. PlayStarted,
  // PlayFileError when libxmp cannot play the data, or PlayOutOfMemory.
  uint16_t Start(const std::vector<uint8_t>& module, SoundDevice device, int sample_rate, bool repeat,
                 const std::array<uint8_t, 4>& volumes);
  void Stop();
  bool playing() const { return context_ != nullptr; }

  // Fills `frames` stereo frames at the device's `rate`: the Sound Blaster's
  // 8-bit output resampled, or the PC speaker's pulse train as it averages
  // over each frame.
  void Render(int16_t* stereo, int frames, int rate) override;

 private:
  // The next sample the player mixes (signed 8 bits); silence once a song
  // that does not repeat has ended.
  int NextSample();
  // Moves the position `step` samples on.
  void Advance(double step);
  double SpeakerHighTime(double step);

  xmp_context context_ = nullptr;
  SoundDevice device_ = DeviceSoundBlaster;
  int sample_rate_ = 0;
  int speaker_levels_ = 0;  // pulse widths the speaker's timer can give at this rate
  bool repeat_ = true;
  bool ended_ = false;
  std::array<int8_t, 512> chunk_{};
  size_t chunk_pos_ = 0;
  // The output position: between sample `current_` and `next_`, `phase_` of
  // the way (0..1).
  int current_ = 0, next_ = 0;
  double phase_ = 0;
};
