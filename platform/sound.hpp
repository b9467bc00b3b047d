// The sound of the emulated PC: the speaker's square wave and a music
// stream, mixed into 16-bit stereo. Tone changes arrive from the program's
// thread stamped with machine time; an audio thread (or a test) renders.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace pc {

struct ToneEvent;

// Something that plays music into the mix, such as a module player. Called
// on the audio thread.
class MusicSource {
 public:
  virtual ~MusicSource() = default;
  // Fills `frames` stereo frames (left, right interleaved) at `rate` Hz.
  virtual void Render(int16_t* stereo, int frames, int rate) = 0;
};

class SoundMixer {
 public:
  // `latency_frames`: how far behind the program's time the first tone is
  // placed, so that it is never late for the buffer being played.
  SoundMixer(int rate, int latency_frames);

  int rate() const { return rate_; }

  // The speaker plays `hz` (0: silent) from machine time `time_ns` on.
  void Tone(int64_t time_ns, int hz);
  void SetMusic(MusicSource* music);
  // Pins machine time `time_ns` to output frame `frame` (for offline renders).
  void Anchor(int64_t time_ns, int64_t frame);

  // Renders the next `frames` stereo frames.
  void Render(int16_t* stereo, int frames);

 private:
  struct Change {
    int64_t frame;
    int hz;
  };
  int64_t FrameOf(int64_t time_ns) const;

  const int rate_;
  const int latency_frames_;
  std::mutex mutex_;
  std::vector<Change> pending_;  // in order of frame
  MusicSource* music_ = nullptr;
  bool anchored_ = false;
  int64_t anchor_ns_ = 0, anchor_frame_ = 0;
  int64_t rendered_ = 0;  // frames rendered so far
  int hz_ = 0;
  double phase_ = 0;  // 0..1 within the square wave's period
  std::vector<int16_t> music_buffer_;
};

// Renders the speaker of a recorded run, mono, from `from_ns` to `to_ns`.
std::vector<int16_t> RenderTones(const std::vector<ToneEvent>& events, int rate, int64_t from_ns, int64_t to_ns);

}  // namespace pc
