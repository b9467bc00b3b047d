#include "appgen/minimod.hpp"

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/dos_files.hpp"
#include "platform/machine.hpp"

namespace {

// The PC speaker plays samples as pulses: the timer that drives it counts at
// 1193182 Hz, so at a sample rate r it can make about 1193182 / r different
// pulse widths (119 at 10 kHz), and the cone averages the pulses into a level.
constexpr double kTimerHz = 1193182.0;
// As loud as the speaker's own tones.
constexpr double kSpeakerAmplitude = 6000.0;
// A full-scale 8-bit sample reaches about two thirds of the mix's range,
// leaving room for the speaker.
constexpr double kSoundBlasterGain = 160.0;

bool g_sound_hardware = false;
std::array<uint8_t, 4> g_volumes = {255, 255, 255, 255};
ModuleStream g_stream;

uint16_t ReadModule(std::string_view name, std::vector<uint8_t>& bytes) {
  pc::ByteFile file;
  if (pc::dos_files().OpenRead(name, file) != pc::kDosOk) return PlayFileError;
  uint32_t size = 0;
  if (file.Size(size) != pc::kDosOk) return PlayFileError;
  try {
    bytes.resize(size);
  } catch (const std::bad_alloc&) {
    return PlayOutOfMemory;
  }
  size_t done = 0;
  if (file.Read(bytes, done) != pc::kDosOk || done != size) return PlayFileError;
  return PlayStarted;
}

uint16_t ResultOf(int xmp_error) { return xmp_error == -XMP_ERROR_SYSTEM ? PlayOutOfMemory : PlayFileError; }

}  // namespace

// ---- The kit's calls --------------------------------------------------------

void InitPlayer() { g_sound_hardware = pc::machine().HasAudio(); }

void SetChannelVolumes(uint8_t volume1, uint8_t volume2, uint8_t volume3, uint8_t volume4) {
  g_volumes = {volume1, volume2, volume3, volume4};
}

void PlayModule(uint16_t& result, SoundDevice device, uint16_t sampleRate, uint16_t /*volumeSlidesOff*/,
                uint16_t playMode, std::string_view fileName) {
  if (g_stream.playing()) {
    result = PlayAlreadyPlaying;
    return;
  }
  std::vector<uint8_t> module;
  result = ReadModule(fileName, module);
  if (result != PlayStarted) return;
  result = g_stream.Start(module, device, sampleRate, playMode == PlayModeRepeat, g_volumes);
  if (result != PlayStarted) return;
  if (!g_sound_hardware || device == DeviceNone) {
    g_stream.Stop();
    result = PlayNoSoundHardware;
    return;
  }
  pc::machine().SetMusic(&g_stream);
}

void StopModule() {
  if (!g_stream.playing()) return;
  // Once the machine has let go, no audio thread renders the stream.
  pc::machine().SetMusic(nullptr);
  g_stream.Stop();
  // The timer, its interrupt and the clock were never taken from the
  // machine, so there is nothing more to give back.
}

// ---- ModuleStream -------------------------------------------------------------

ModuleStream::~ModuleStream() { Stop(); }

uint16_t ModuleStream::Start(const std::vector<uint8_t>& module, SoundDevice device, int sample_rate, bool repeat,
                             const std::array<uint8_t, 4>& volumes) {
  Stop();
  xmp_context context = xmp_create_context();
  if (context == nullptr) return PlayOutOfMemory;
  if (const int error = xmp_load_module_from_memory(context, module.data(), static_cast<long>(module.size()));
      error != 0) {
    xmp_free_context(context);
    return ResultOf(error);
  }
  // A MOD may name a restart position; the kit always starts the song again
  // from its first one. (libxmp has already scanned the song by now, so a
  // song played once still ends where its first pass does.)
  if (repeat) {
    xmp_module_info info{};
    xmp_get_module_info(context, &info);
    info.mod->rst = 0;
  }
  sample_rate = std::clamp(sample_rate, XMP_MIN_SRATE, XMP_MAX_SRATE);
  if (const int error = xmp_start_player(context, sample_rate, XMP_FORMAT_8BIT | XMP_FORMAT_MONO); error != 0) {
    xmp_release_module(context);
    xmp_free_context(context);
    return ResultOf(error);
  }
  // A 1994 mixer picks the nearest sample point; it does not interpolate.
  xmp_set_player(context, XMP_PLAYER_INTERP, XMP_INTERP_NEAREST);
  for (int channel = 0; channel < 4; ++channel)
    xmp_channel_vol(context, channel, (volumes[static_cast<size_t>(channel)] * 100 + 127) / 255);

  context_ = context;
  device_ = device;
  sample_rate_ = sample_rate;
  speaker_levels_ = static_cast<int>(std::lround(kTimerHz / sample_rate));
  repeat_ = repeat;
  ended_ = false;
  chunk_pos_ = chunk_.size();
  current_ = NextSample();
  next_ = NextSample();
  phase_ = 0;
  return PlayStarted;
}

void ModuleStream::Stop() {
  if (context_ == nullptr) return;
  xmp_end_player(context_);
  xmp_release_module(context_);
  xmp_free_context(context_);
  context_ = nullptr;
}

int ModuleStream::NextSample() {
  if (chunk_pos_ >= chunk_.size()) {
    if (ended_) return 0;
    // A song that does not repeat stops at the end of its first pass.
    if (xmp_play_buffer(context_, chunk_.data(), static_cast<int>(chunk_.size()), repeat_ ? 0 : 1) != 0) {
      ended_ = true;
      return 0;
    }
    chunk_pos_ = 0;
  }
  return chunk_[chunk_pos_++];
}

void ModuleStream::Advance(double step) {
  phase_ += step;
  while (phase_ >= 1.0) {
    phase_ -= 1.0;
    current_ = next_;
    next_ = NextSample();
  }
}

// How long the speaker is on during the next `step` samples. In each sample
// period the pulse starts high and falls after the width the sample asks for.
double ModuleStream::SpeakerHighTime(double step) {
  double high = 0;
  while (step > 1e-9) {
    const double span = std::min(step, 1.0 - phase_);
    const int count = (current_ + 128) * speaker_levels_ / 256;
    const double width = static_cast<double>(count) / speaker_levels_;
    high += std::clamp(width - phase_, 0.0, span);
    step -= span;
    Advance(span);
  }
  return high;
}

void ModuleStream::Render(int16_t* stereo, int frames, int rate) {
  if (context_ == nullptr || rate <= 0) {
    std::fill_n(stereo, static_cast<size_t>(frames) * 2, int16_t{0});
    return;
  }
  const double step = static_cast<double>(sample_rate_) / rate;
  for (int i = 0; i < frames; ++i) {
    double value = 0;
    if (device_ == DevicePcSpeaker) {
      value = (2.0 * SpeakerHighTime(step) / step - 1.0) * kSpeakerAmplitude;
    } else {
      value = (current_ + (next_ - current_) * phase_) * kSoundBlasterGain;
      Advance(step);
    }
    const auto sample = static_cast<int16_t>(std::clamp(std::lround(value), -32768L, 32767L));
    stereo[i * 2] = sample;
    stereo[i * 2 + 1] = sample;
  }
}
