// The speaker's square wave and the music mix: lengths true to the machine's
// time, offline renders of a recorded run, and the host audio device.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "common/console.hpp"
#include "frontends/sound/sound_device.hpp"
#include "platform/machine.hpp"
#include "platform/sound.hpp"

namespace {

constexpr int kRate = 44100;

struct Wave {
  int first = -1, last = -1;  // first and last sounding sample
  int crossings = 0;          // sign changes between them
};

// Two passes: the first finds the first and last non-zero samples, the second counts sign changes
// between them, skipping zeros so that a zero between a positive and a negative sample still
// counts once. With no sounding sample both stay -1 and the second loop never runs.
Wave Analyse(const std::vector<int16_t>& mono) {
  Wave w;
  for (int i = 0; i < static_cast<int>(mono.size()); ++i) {
    if (mono[i] == 0) continue;
    if (w.first < 0) w.first = i;
    w.last = i;
  }
  int sign = 0;
  for (int i = std::max(w.first, 0); i <= w.last; ++i) {
    const int s = mono[i] > 0 ? 1 : mono[i] < 0 ? -1 : 0;
    if (s != 0 && sign != 0 && s != sign) ++w.crossings;
    if (s != 0) sign = s;
  }
  return w;
}

TEST(Sound, ARecordedToneRendersAtItsFrequencyAndLength) {
  pc::machine().Reset(nullptr, nullptr);
  InitConsole();
  DelayMs(100);
  StartTone(440);
  DelayMs(200);
  StopTone();
  DelayMs(100);
  // The tone starts after the 100 ms delay, so its first sample is 44100 / 10 = 4410; a square
  // wave crosses twice per period, 2 * 440 * 0.2 = 176 times in 200 ms.
  const Wave w = Analyse(pc::RenderTones(pc::machine().tone_events(), kRate, 0, 400'000'000));
  EXPECT_EQ(w.first, kRate / 10);
  EXPECT_NEAR(w.last - w.first + 1, kRate / 5, 1);
  EXPECT_NEAR(w.crossings, 2 * 440 / 5, 2);  // 88 periods in 200 ms
}

TEST(Sound, ToneChangesKeepTheirLengthsWhateverTheLatency) {
  // As the first check shows, the 1024 makes the first tone start 1024 frames into the output.
  pc::SoundMixer mixer(kRate, 1024);
  const int64_t t0 = 5'000'000'000;
  mixer.Tone(t0, 1000);
  mixer.Tone(t0 + 50'000'000, 0);  // a 50 ms beep
  mixer.Tone(t0 + 70'000'000, 2000);
  mixer.Tone(t0 + 80'000'000, 0);  // then 10 ms
  std::vector<int16_t> stereo(kRate * 2);
  mixer.Render(stereo.data(), kRate);
  std::vector<int16_t> left(kRate);
  for (int i = 0; i < kRate; ++i) left[i] = stereo[i * 2];
  EXPECT_EQ(std::count(left.begin(), left.begin() + 1024, 0), 1024) << "the first tone waits one buffer";
  const int start = 1024;
  int sounding = 0;
  for (int i = start; i < start + kRate * 50 / 1000; ++i) sounding += left[i] != 0;
  EXPECT_EQ(sounding, kRate * 50 / 1000);
  // The gap runs from one sample after the 50 ms beep to 70 ms; the first sample after the beep is
  // left out.
  std::vector<int16_t> gap(left.begin() + start + kRate * 50 / 1000 + 1, left.begin() + start + kRate * 70 / 1000);
  EXPECT_EQ(std::count(gap.begin(), gap.end(), 0), static_cast<long>(gap.size()));
  // Analysis starts at 60 ms, inside the gap, so first and last bound the 2000 Hz tone: 10 ms is
  // 441 samples and 20 periods, 40 crossings.
  const Wave second = Analyse(std::vector<int16_t>(left.begin() + start + kRate * 60 / 1000, left.end()));
  EXPECT_NEAR(second.last - second.first + 1, kRate / 100, 1);
  EXPECT_NEAR(second.crossings, 40, 2);
}

TEST(Sound, MusicMixesUnderTheToneWithoutWrapping) {
  // A source that fills every sample with 30000, so that adding the tone's high half exceeds the
  // int16 range.
  struct Loud : pc::MusicSource {
    void Render(int16_t* stereo, int frames, int) override { std::fill_n(stereo, frames * 2, int16_t{30000}); }
  } loud;
  pc::SoundMixer mixer(kRate, 0);
  mixer.Anchor(0, 0);
  mixer.SetMusic(&loud);
  mixer.Tone(0, 440);
  std::vector<int16_t> stereo(200 * 2);
  mixer.Render(stereo.data(), 200);
  EXPECT_EQ(stereo[0], 32767) << "clipped, not wrapped";
  // At 440 Hz a period is about 100 frames, so frame 60 lies in the low half.
  EXPECT_LT(stereo[2 * 60], 30000) << "the low half of the square wave";
  mixer.SetMusic(nullptr);
  mixer.Tone(0, 0);
  mixer.Render(stereo.data(), 200);
  EXPECT_EQ(stereo[10], 0);
}

TEST(Sound, TheDeviceRendersAToneThroughTheHostAudioDriver) {
  const std::filesystem::path raw =
      std::filesystem::temp_directory_path() / ("corvanth-audio-" + std::to_string(getpid()) + ".raw");
  // SDL's disk driver writes the audio stream to the file named by SDL_DISKAUDIOFILE instead of a
  // device, which lets the test read back what was played.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  {
    frontends::SoundDevice device;
    device.Tone(1'000'000'000, 440);
    device.Tone(1'200'000'000, 0);
    ASSERT_TRUE(device.open());
    // Gives the audio thread time to render past the end of the 200 ms tone.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    device.Close();
  }
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  std::ifstream in(raw, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  std::filesystem::remove(raw);
  // The file is read as interleaved 16-bit stereo, and only the left channel is analysed.
  std::vector<int16_t> stereo(bytes.size() / 2);
  std::memcpy(stereo.data(), bytes.data(), stereo.size() * 2);
  std::vector<int16_t> left;
  for (size_t i = 0; i + 1 < stereo.size(); i += 2) left.push_back(stereo[i]);
  ASSERT_GT(left.size(), static_cast<size_t>(kRate / 5));
  const Wave w = Analyse(left);
  EXPECT_NEAR(w.last - w.first + 1, kRate / 5, 1) << "200 ms";
  EXPECT_NEAR(w.crossings, 176, 2) << "440 Hz";
}

}  // namespace
