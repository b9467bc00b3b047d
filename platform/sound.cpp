#include "platform/sound.hpp"

#include <algorithm>

#include "platform/machine.hpp"

namespace pc {
namespace {

// The speaker is loud on a PC; keep it well below full scale so that it
// mixes with music without clipping.
constexpr int kToneAmplitude = 6000;

}  // namespace

SoundMixer::SoundMixer(int rate, int latency_frames) : rate_(rate), latency_frames_(latency_frames) {}

int64_t SoundMixer::FrameOf(int64_t time_ns) const {
  return anchor_frame_ + (time_ns - anchor_ns_) * rate_ / 1'000'000'000;
}

void SoundMixer::Anchor(int64_t time_ns, int64_t frame) {
  std::lock_guard lock(mutex_);
  anchored_ = true;
  anchor_ns_ = time_ns;
  anchor_frame_ = frame;
}

void SoundMixer::Tone(int64_t time_ns, int hz) {
  std::lock_guard lock(mutex_);
  int64_t frame = anchored_ ? FrameOf(time_ns) : 0;
  // The audio clock and the machine's drift apart over a long run; when a
  // change would land in the past or far ahead, pin the time anew so that
  // the tones that follow keep their lengths.
  if (!anchored_ || frame < rendered_ || frame > rendered_ + 8 * latency_frames_ + rate_) {
    anchored_ = true;
    anchor_ns_ = time_ns;
    anchor_frame_ = rendered_ + latency_frames_;
    frame = anchor_frame_;
  }
  if (!pending_.empty() && frame < pending_.back().frame) frame = pending_.back().frame;
  pending_.push_back({frame, hz});
}

void SoundMixer::SetMusic(MusicSource* music) {
  std::lock_guard lock(mutex_);
  music_ = music;
}

void SoundMixer::Render(int16_t* stereo, int frames) {
  std::lock_guard lock(mutex_);
  if (music_) {
    music_->Render(stereo, frames, rate_);
  } else {
    std::fill_n(stereo, static_cast<size_t>(frames) * 2, int16_t{0});
  }
  size_t next = 0;
  for (int i = 0; i < frames; ++i) {
    const int64_t frame = rendered_ + i;
    while (next < pending_.size() && pending_[next].frame <= frame) {
      if (pending_[next].hz != hz_) phase_ = 0;
      hz_ = pending_[next++].hz;
    }
    if (hz_ == 0) continue;
    const int sample = phase_ < 0.5 ? kToneAmplitude : -kToneAmplitude;
    phase_ += static_cast<double>(hz_) / rate_;
    if (phase_ >= 1.0) phase_ -= 1.0;
    for (int c = 0; c < 2; ++c) {
      int16_t& out = stereo[i * 2 + c];
      out = static_cast<int16_t>(std::clamp(out + sample, -32768, 32767));
    }
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(next));
  rendered_ += frames;
}

std::vector<int16_t> RenderTones(const std::vector<ToneEvent>& events, int rate, int64_t from_ns, int64_t to_ns) {
  SoundMixer mixer(rate, 0);
  mixer.Anchor(from_ns, 0);
  int hz = 0;
  for (const ToneEvent& e : events) {
    if (e.time_ns <= from_ns) {
      hz = e.hz;  // the tone already sounding when the render starts
      continue;
    }
    if (e.time_ns >= to_ns) break;
    if (hz >= 0) {
      mixer.Tone(from_ns, hz);
      hz = -1;
    }
    mixer.Tone(e.time_ns, e.hz);
  }
  if (hz > 0) mixer.Tone(from_ns, hz);
  const int64_t frames = std::max<int64_t>(0, (to_ns - from_ns) * rate / 1'000'000'000);
  std::vector<int16_t> stereo(static_cast<size_t>(frames) * 2);
  mixer.Render(stereo.data(), static_cast<int>(frames));
  std::vector<int16_t> mono(static_cast<size_t>(frames));
  for (size_t i = 0; i < mono.size(); ++i) mono[i] = stereo[i * 2];
  return mono;
}

}  // namespace pc
