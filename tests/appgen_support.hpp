// What the generator's tests share: a front-end that types a key script and
// can pretend to have an audio device, scratch directories, and small
// modules made here.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "frontends/headless/key_script.hpp"
#include "platform/clock.hpp"
#include "platform/dos_files.hpp"
#include "platform/frontend.hpp"
#include "platform/machine.hpp"
#include "platform/program.hpp"
#include "platform/sound.hpp"
#include "test_files.hpp"
#include "tools/mod_writer.hpp"

namespace appgen_test {

namespace fs = std::filesystem;

// A directory of the appgen tests' own.
inline fs::path FreshDir(const std::string& name) { return test_files::FreshDir("appgen-" + name); }
using test_files::ReadFile;

inline void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Types a key script, one key each time the program waits with nothing
// left to read, and notes what the screen showed at each such moment.
// With `audio` it claims an audio device and keeps the music it is given.
class ScriptedFrontend : public pc::Frontend {
 public:
  struct Moment {
    std::vector<uint8_t> text;  // the 80x25 characters
    std::vector<uint8_t> attributes;
    int cursor_column, cursor_row;
  };

  explicit ScriptedFrontend(const std::string& script, bool audio = false) : audio_(audio) {
    std::string error;
    auto parsed = frontends::ParseKeyScript(script, &error);
    EXPECT_TRUE(parsed) << error;
    if (parsed) steps_ = std::move(*parsed);
  }

  bool Idle(pc::Machine& m) override {
    Moment moment{{}, {}, m.cursor().column, m.cursor().row};
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        moment.text.push_back(m.char_at(column, row));
        moment.attributes.push_back(m.attr_at(column, row));
      }
    }
    moments.push_back(std::move(moment));
    if (next_ >= steps_.size()) m.Exit(pc::kExitScriptEnded);
    const frontends::ScriptStep& step = steps_[next_++];
    if (step.kind == frontends::ScriptStep::Kind::Break) {
      m.PressBreak();
    } else if (step.kind == frontends::ScriptStep::Kind::Key) {
      m.PushKey(step.character, step.scan_code);
    }
    return true;
  }
  bool wants_frames() const override { return false; }
  bool HasAudio(pc::Machine&) override {
    ++audio_queries;
    return audio_;
  }
  void SetMusic(pc::Machine&, pc::MusicSource* source) override {
    music = source;
    ++music_changes;
  }

  std::vector<Moment> moments;
  pc::MusicSource* music = nullptr;
  int audio_queries = 0;
  int music_changes = 0;

 private:
  bool audio_;
  frontends::KeyScript steps_;
  size_t next_ = 0;
};

// Runs `body` on the machine in `dir` with `frontend`; the exit code.
inline int RunIn(const fs::path& dir, pc::Frontend& frontend, void (*body)()) {
  pc::dos_files().Reset(dir);
  pc::VirtualClock clock(pc::CivilTime{1994, 6, 1, 3, 10, 0, 0, 0});
  const int code = pc::RunProgram(frontend, clock, body);
  pc::dos_files().Reset();
  return code;
}

// The text of screen row `row` (1-based), columns 1-80.
inline std::string Row(const pc::Machine& m, int row) {
  std::string s;
  for (int column = 0; column < 80; ++column) s += static_cast<char>(m.char_at(column, row - 1));
  return s;
}

// ---- Modules ----------------------------------------------------------------

// A square wave of `bytes` samples at full swing, `period` samples long.
inline modwriter::Sample SquareSample(size_t bytes, int period, bool looped) {
  modwriter::Sample s;
  s.name = "square";
  for (size_t i = 0; i < bytes; ++i) s.data.push_back(static_cast<int8_t>((i / (period / 2)) % 2 ? 100 : -100));
  if (looped) s.loop_length = static_cast<uint32_t>(bytes);
  return s;
}

// Row 0 of pattern 0 sets speed 1: a row lasts one 20 ms tick, a pattern
// 1.28 s.
inline constexpr double kPatternSeconds = 1.28;

// Two positions: pattern 0 strikes a short note on channel 1 at its start,
// pattern 1 is silent. The module names position 2 as its restart.
inline std::vector<uint8_t> NoteThenSilenceModule() {
  modwriter::Song song;
  song.title = "note then silence";
  song.samples.push_back(SquareSample(2000, 32, false));
  modwriter::Pattern note, silence;
  note.rows[0][0] = {1, modwriter::Period(2, 0), 0xF, 1};
  song.patterns = {note, silence};
  song.order = {0, 1};
  song.restart = 1;
  return modwriter::Write(song);
}

// One held note on channel `channel` (1..4) for the whole pattern.
inline std::vector<uint8_t> HeldNoteModule(int channel) {
  modwriter::Song song;
  song.title = "held note";
  song.samples.push_back(SquareSample(256, 32, true));
  modwriter::Pattern p;
  p.rows[0][static_cast<size_t>(channel - 1)] = {1, modwriter::Period(2, 0), 0, 0};
  p.rows[0][channel == 1 ? 1 : 0].effect = 0xF;  // speed 1
  p.rows[0][channel == 1 ? 1 : 0].parameter = 1;
  song.patterns = {p};
  song.order = {0};
  return modwriter::Write(song);
}

// Renders `seconds` of `source` at `rate`; the left channel.
inline std::vector<int16_t> Render(pc::MusicSource& source, double seconds, int rate) {
  const int frames = static_cast<int>(std::lround(seconds * rate));
  std::vector<int16_t> stereo(static_cast<size_t>(frames) * 2);
  // In slices, as an audio device asks for it.
  for (int at = 0; at < frames; at += 1024) source.Render(stereo.data() + at * 2, std::min(1024, frames - at), rate);
  std::vector<int16_t> left(static_cast<size_t>(frames));
  for (size_t i = 0; i < left.size(); ++i) {
    left[i] = stereo[i * 2];
    EXPECT_EQ(stereo[i * 2], stereo[i * 2 + 1]) << "the kit plays mono";
    if (stereo[i * 2] != stereo[i * 2 + 1]) break;
  }
  return left;
}

// Root mean square of `wave` between `from` and `to` seconds.
inline double Rms(const std::vector<int16_t>& wave, int rate, double from, double to) {
  const size_t a = static_cast<size_t>(from * rate), b = std::min(wave.size(), static_cast<size_t>(to * rate));
  double sum = 0;
  for (size_t i = a; i < b; ++i) sum += static_cast<double>(wave[i]) * wave[i];
  return b > a ? std::sqrt(sum / static_cast<double>(b - a)) : 0;
}

}  // namespace appgen_test
