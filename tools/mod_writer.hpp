// Writes 4-channel ProTracker modules ("M.K.", 31 samples) from notes and
// sample data held in memory. The generator's music (tools/modgen.cpp) and
// the music tests build their modules with it, so no module file is ever
// taken from elsewhere.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace modwriter {

inline constexpr int kChannels = 4;
inline constexpr int kRows = 64;
inline constexpr int kSamples = 31;

// Amiga periods of C-1 .. B-3 at finetune 0, the three octaves a
// ProTracker module may use.
// clang-format off
inline constexpr std::array<uint16_t, 36> kPeriods = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,  //
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,  //
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

// The period of a note: octave 1..3, semitone 0 (C) .. 11 (B).
inline uint16_t Period(int octave, int semitone) {
  const int index = (octave - 1) * 12 + semitone;
  if (index < 0 || index >= static_cast<int>(kPeriods.size())) throw std::out_of_range("note outside C-1..B-3");
  return kPeriods[static_cast<size_t>(index)];
}
// clang-format on

struct Sample {
  std::string name;
  std::vector<int8_t> data;  // an even number of bytes; at most 131070
  uint8_t volume = 64;       // 0..64
  int8_t finetune = 0;       // -8..7
  // The loop, in bytes (even); a length of 0 plays the sample once.
  uint32_t loop_start = 0, loop_length = 0;
};

struct Note {
  uint8_t sample = 0;   // 1..31, 0 = keep the channel's sample
  uint16_t period = 0;  // 0 = no new note
  uint8_t effect = 0;   // 0..15
  uint8_t parameter = 0;
};

struct Pattern {
  std::array<std::array<Note, kChannels>, kRows> rows{};
};

struct Song {
  std::string title;
  std::vector<Sample> samples;    // up to 31
  std::vector<Pattern> patterns;  // up to 64
  std::vector<uint8_t> order;     // 1..128 positions
  uint8_t restart = 127;          // what ProTracker writes
};

namespace detail {

inline void PutName(std::vector<uint8_t>& out, size_t at, const std::string& name, size_t size) {
  for (size_t i = 0; i < size && i < name.size(); ++i) out[at + i] = static_cast<uint8_t>(name[i]);
}

inline void PutWord(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  out[at] = static_cast<uint8_t>(value >> 8);
  out[at + 1] = static_cast<uint8_t>(value);
}

}  // namespace detail

inline std::vector<uint8_t> Write(const Song& song) {
  if (song.samples.size() > kSamples) throw std::invalid_argument("more than 31 samples");
  if (song.order.empty() || song.order.size() > 128) throw std::invalid_argument("the order needs 1..128 positions");
  const int highest = *std::max_element(song.order.begin(), song.order.end());
  if (highest >= static_cast<int>(song.patterns.size())) throw std::invalid_argument("order names a missing pattern");

  std::vector<uint8_t> out(1084 + static_cast<size_t>(highest + 1) * 1024, 0);
  detail::PutName(out, 0, song.title, 20);
  for (size_t i = 0; i < song.samples.size(); ++i) {
    const Sample& s = song.samples[i];
    if (s.data.size() % 2 != 0 || s.data.size() > 131070 || s.loop_start % 2 != 0 || s.loop_length % 2 != 0 ||
        s.loop_start + s.loop_length > s.data.size() || s.volume > 64 || s.finetune < -8 || s.finetune > 7) {
      throw std::invalid_argument("sample " + std::to_string(i + 1) + " is malformed");
    }
    const size_t at = 20 + 30 * i;
    detail::PutName(out, at, s.name, 22);
    detail::PutWord(out, at + 22, static_cast<uint32_t>(s.data.size() / 2));
    out[at + 24] = static_cast<uint8_t>(s.finetune & 0x0F);
    out[at + 25] = s.volume;
    detail::PutWord(out, at + 26, s.loop_length == 0 ? 0 : s.loop_start / 2);
    detail::PutWord(out, at + 28, s.loop_length == 0 ? 1 : s.loop_length / 2);  // 1 word: no loop
  }
  for (size_t i = song.samples.size(); i < kSamples; ++i) detail::PutWord(out, 20 + 30 * i + 28, 1);
  out[950] = static_cast<uint8_t>(song.order.size());
  out[951] = song.restart;
  std::copy(song.order.begin(), song.order.end(), out.begin() + 952);
  out[1080] = 'M', out[1081] = '.', out[1082] = 'K', out[1083] = '.';

  for (int p = 0; p <= highest; ++p) {
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kChannels; ++c) {
        const Note& n = song.patterns[static_cast<size_t>(p)].rows[static_cast<size_t>(r)][static_cast<size_t>(c)];
        const size_t at = 1084 + static_cast<size_t>(p) * 1024 + static_cast<size_t>(r * kChannels + c) * 4;
        out[at] = static_cast<uint8_t>((n.sample & 0xF0) | ((n.period >> 8) & 0x0F));
        out[at + 1] = static_cast<uint8_t>(n.period);
        out[at + 2] = static_cast<uint8_t>(((n.sample & 0x0F) << 4) | (n.effect & 0x0F));
        out[at + 3] = n.parameter;
      }
    }
  }
  for (const Sample& s : song.samples)
    for (int8_t v : s.data) out.push_back(static_cast<uint8_t>(v));
  return out;
}

}  // namespace modwriter
