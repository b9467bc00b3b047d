#include "frontends/sound/sound_device.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace frontends {
namespace {

constexpr int kRate = 44100;
constexpr int kBufferFrames = 1024;  // 23 ms a callback

// Audio back-ends may complain on standard error when they find no device,
// which would scribble over a terminal front-end's screen: keep them quiet
// while the device is looked for.
class QuietStderr {
 public:
  QuietStderr() : saved_(dup(STDERR_FILENO)) {
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
    }
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};

}  // namespace

SoundDevice::~SoundDevice() { Close(); }

bool SoundDevice::EnsureOpen() {
  if (device_ != 0) return true;
  if (tried_) return false;
  tried_ = true;
  QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{};
  want.freq = kRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = kBufferFrames;
  want.callback = &SoundDevice::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  mixer_ = std::make_unique<pc::SoundMixer>(have.freq, have.samples);
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SoundDevice::Callback(void* self, Uint8* stream, int bytes) {
  auto* device = static_cast<SoundDevice*>(self);
  device->mixer_->Render(reinterpret_cast<int16_t*>(stream), bytes / 4);
}

void SoundDevice::Tone(int64_t time_ns, int hz) {
  if (EnsureOpen()) mixer_->Tone(time_ns, hz);
}

void SoundDevice::SetMusic(pc::MusicSource* music) {
  if (music == nullptr && device_ == 0) return;
  if (EnsureOpen()) mixer_->SetMusic(music);
}

void SoundDevice::Close() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  mixer_.reset();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace frontends
