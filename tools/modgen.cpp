// Writes "CRVAPP.MOD", a short 4-channel module of our own for the
// generator's background music: synthesised instruments and a little tune
// in A minor that loops after about 38 seconds.
//
//   modgen <out.mod>
//
// Channel 1 plays the bass, 2 the lead, 3 chords as arpeggios, 4 the drums.
// The lead fades its long notes with volume slides, which the generator
// asks the player to honour.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/mod_writer.hpp"

namespace {

using modwriter::Note;
using modwriter::Pattern;
using modwriter::Period;
using modwriter::Sample;

constexpr double kPi = 3.14159265358979323846;

enum Instrument : uint8_t { kBass = 1, kLead, kPad, kKick, kSnare, kHat };

// One cycle of a waveform, looped.
Sample Waveform(const std::string& name, int length, double (*shape)(double), uint8_t volume) {
  Sample s;
  s.name = name;
  for (int i = 0; i < length; ++i) s.data.push_back(static_cast<int8_t>(std::lround(shape(i / double(length)) * 110)));
  s.volume = volume;
  s.loop_length = static_cast<uint32_t>(length);
  return s;
}

double Saw(double t) { return 1 - 2 * t; }
double Pulse(double t) { return t < 0.25 ? 1 : -1; }
double Triangle(double t) { return t < 0.5 ? 4 * t - 1 : 3 - 4 * t; }

// A small deterministic noise source, so that every build writes the same
// module.
struct Noise {
  uint32_t state = 0x1994C0DEu;
  double Next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / (1u << 24) * 2 - 1;
  }
};

Sample Drum(const std::string& name, int length, double tone_start_hz, double tone_end_hz, double noise_mix,
            double decay) {
  Sample s;
  s.name = name;
  Noise noise;
  double phase = 0;
  for (int i = 0; i < length; ++i) {
    const double t = i / double(length);
    const double hz = tone_start_hz + (tone_end_hz - tone_start_hz) * t;
    phase += hz / 8287.0;  // played at C-2
    const double tone = std::sin(2 * kPi * phase);
    const double v = ((1 - noise_mix) * tone + noise_mix * noise.Next()) * std::exp(-decay * t);
    s.data.push_back(static_cast<int8_t>(std::lround(v * 120)));
  }
  return s;
}

// Note names to periods: "A-2", "C#3".
uint16_t N(const char* name) {
  static const char* const kNames[] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
  for (int semitone = 0; semitone < 12; ++semitone)
    if (name[0] == kNames[semitone][0] && name[1] == kNames[semitone][1]) return Period(name[2] - '0', semitone);
  return 0;
}

struct Chord {
  const char* root_bass;  // octave 1
  const char* root_pad;   // octave 2
  uint8_t arpeggio;       // the two intervals above the root, in semitones
};
// Am, F, C, G: a bar of 16 rows each.
const Chord kChords[4] = {{"A-1", "A-2", 0x37}, {"F-1", "F-2", 0x47}, {"C-1", "C-2", 0x47}, {"G-1", "G-2", 0x47}};

void Bass(Pattern& p, bool busy) {
  for (int bar = 0; bar < 4; ++bar) {
    const uint16_t root = N(kChords[bar].root_bass);
    const int hits[] = {0, 3, 6, 8, 11, 14};
    for (int i = 0; i < (busy ? 6 : 3); ++i) {
      const int row = bar * 16 + (busy ? hits[i] : i * 6);
      p.rows[static_cast<size_t>(row)][0] = {kBass, static_cast<uint16_t>(i % 3 == 2 ? root / 2 : root), 0, 0};
    }
  }
}

void Drums(Pattern& p, bool fill) {
  for (int row = 0; row < 64; ++row) {
    Note& n = p.rows[static_cast<size_t>(row)][3];
    const int beat = row % 16;
    if (beat == 0 || beat == 8 || (fill && beat == 10)) {
      n = {kKick, N("C-2"), 0, 0};
    } else if (beat == 4 || beat == 12 || (fill && row >= 60)) {
      n = {kSnare, N("C-2"), 0, 0};
    } else if (beat % 2 == 0) {
      n = {kHat, N("C-3"), 0xC, 24};  // quiet
    }
  }
}

void Chords(Pattern& p) {
  for (int bar = 0; bar < 4; ++bar) {
    p.rows[static_cast<size_t>(bar * 16)][2] = {kPad, N(kChords[bar].root_pad), 0x0, kChords[bar].arpeggio};
    for (int row = bar * 16 + 1; row < bar * 16 + 16; ++row)
      p.rows[static_cast<size_t>(row)][2] = {0, 0, 0x0, kChords[bar].arpeggio};  // the arpeggio goes on
  }
}

// A melody as (row, note) pairs; long notes fade with a volume slide.
void Lead(Pattern& p, const std::vector<std::pair<int, const char*>>& melody) {
  for (size_t i = 0; i < melody.size(); ++i) {
    const auto [row, name] = melody[i];
    p.rows[static_cast<size_t>(row)][1] = {kLead, N(name), 0, 0};
    const int next = i + 1 < melody.size() ? melody[i + 1].first : 64;
    for (int r = row + 2; r < next; ++r) p.rows[static_cast<size_t>(r)][1] = {0, 0, 0xA, 0x02};
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: modgen <out.mod>\n");
    return 2;
  }
  modwriter::Song song;
  song.title = "corvanth apply";
  // clang-format off
  song.samples = {
      Waveform("bass", 64, Saw, 52),
      Waveform("lead", 32, Pulse, 40),
      Waveform("chords", 32, Triangle, 30),
      Drum("kick", 2400, 160, 45, 0.1, 5),
      Drum("snare", 2400, 220, 180, 0.7, 6),
      Drum("hat", 800, 0, 0, 1.0, 7),
  };
  // clang-format on

  Pattern intro, verse, answer, bridge;
  Bass(intro, false);
  Drums(intro, false);
  Chords(intro);

  Bass(verse, true);
  Drums(verse, false);
  Chords(verse);
  Lead(verse, {{0, "A-2"},
               {2, "C-3"},
               {4, "E-3"},
               {6, "A-3"},
               {12, "G-3"},
               {16, "F-3"},
               {18, "E-3"},
               {20, "C-3"},
               {24, "A-2"},
               {28, "C-3"},
               {32, "E-3"},
               {34, "G-3"},
               {36, "C-3"},
               {40, "E-3"},
               {44, "D-3"},
               {48, "B-2"},
               {52, "D-3"},
               {56, "G-2"},
               {60, "B-2"}});

  Bass(answer, true);
  Drums(answer, true);
  Chords(answer);
  Lead(answer, {{0, "E-3"},
                {4, "C-3"},
                {6, "B-2"},
                {8, "A-2"},
                {16, "C-3"},
                {20, "A-2"},
                {22, "C-3"},
                {24, "F-3"},
                {32, "G-3"},
                {36, "E-3"},
                {38, "G-3"},
                {40, "C-3"},
                {48, "D-3"},
                {52, "B-2"},
                {54, "G-2"},
                {56, "B-2"},
                {60, "D-3"}});

  Bass(bridge, false);
  Chords(bridge);
  // The chords fade out over the last bar, before the song starts again.
  for (int row = 48; row < 64; ++row) {
    bridge.rows[static_cast<size_t>(row)][2].effect = 0xA;
    bridge.rows[static_cast<size_t>(row)][2].parameter = 0x03;
  }

  song.patterns = {intro, verse, answer, bridge};
  song.order = {0, 1, 2, 1, 3};

  const std::vector<uint8_t> bytes = modwriter::Write(song);
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "modgen: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
