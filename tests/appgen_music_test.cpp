// The generator's background music: the prompt, the player kit's calls on
// libxmp, and the sound of the two devices, checked on rendered audio.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "appgen/generator.hpp"
#include "appgen/minimod.hpp"
#include "appgen/music.hpp"
#include "appgen_support.hpp"
#include "common/console.hpp"

namespace {

using namespace appgen_test;

// Sample rate for most renders; FirstSoundAfter and the Rms windows turn seconds into sample
// indices at this rate, so a wave rendered at another rate needs that rate passed to Rms instead.
constexpr int kRate = 44100;

class Music : public ::testing::Test {
 protected:
  // Runs after each test: stops any module still playing, detaches the machine from the test's
  // frontend, clears the DOS file root and deletes the scratch directory, so the next test starts
  // with no music and no files.
  void TearDown() override {
    StopModule();
    pc::machine().Reset(nullptr, nullptr);
    pc::dos_files().Reset();
    fs::remove_all(dir_);
  }

  // Plays `module` as "CRVAPP.MOD" through the kit's calls, on a machine
  // whose host has an audio device.
  uint16_t Play(const std::vector<uint8_t>& module, SoundDevice device, uint16_t mode = PlayModeRepeat,
                std::array<uint8_t, 4> volumes = {255, 255, 255, 255}) {
    // The module is written before the DOS files are rooted at `dir_`, so the player's open of
    // "CRVAPP.MOD" finds it.
    WriteFile(dir_ / "CRVAPP.MOD", module);
    pc::dos_files().Reset(dir_);
    pc::machine().Reset(&audio_, nullptr);
    // Volumes are set after InitPlayer and before PlayModule, so the module starts at the levels
    // the test asks for.
    InitPlayer();
    SetChannelVolumes(volumes[0], volumes[1], volumes[2], volumes[3]);
    // Preset to 99 so a PlayModule call that never writes `result` shows up as a mismatch.
    uint16_t result = 99;
    // 10000 is the sample rate the player is asked for; the speaker test counts pulses at this 10
    // kHz rate.
    PlayModule(result, device, 10000, 0, mode, "CRVAPP.MOD");
    return result;
  }

  fs::path dir_ = FreshDir("music");
  ScriptedFrontend audio_{"", true};
};

// The first sounding sample at or after `from` seconds, in seconds.
double FirstSoundAfter(const std::vector<int16_t>& wave, double from) {
  // The start index is the time times kRate: from = 1.9 gives sample 83790. The function returns
  // -1 when only zeros follow.
  for (size_t i = static_cast<size_t>(from * kRate); i < wave.size(); ++i)
    if (wave[i] != 0) return static_cast<double>(i) / kRate;
  return -1;
}

TEST_F(Music, AModuleRepeatsFromItsFirstPositionUntilStopped) {
  struct Case {
    uint16_t mode;
    bool repeats;
  };
  // Mode 0 is the case without PlayModeRepeat, where the song plays once and then stays silent.
  for (const Case c : {Case{PlayModeRepeat, true}, Case{0, false}}) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(Play(NoteThenSilenceModule(), DeviceSoundBlaster, c.mode), PlayStarted);
    ASSERT_NE(audio_.music, nullptr);
    const double song = 2 * kPatternSeconds;
    // Three song lengths plus half a second covers the restarts at 1×song and 2×song, with room
    // after the second.
    const std::vector<int16_t> wave = Render(*audio_.music, 3 * song + 0.5, kRate);
    EXPECT_GT(Rms(wave, kRate, 0, 0.2), 1000);
    EXPECT_EQ(Rms(wave, kRate, 0.5, song - 0.1), 0) << "the second position is silent";
    for (int pass = 1; pass <= 2; ++pass) {
      // The song names its second position as the restart; the player
      // starts again from the first, where the note is.
      if (c.repeats) {
        // The search starts 0.1 s early, inside the silent second position, so the first sound
        // found must be the restart; 0.005 s is about 220 samples at 44100 Hz.
        EXPECT_NEAR(FirstSoundAfter(wave, pass * song - 0.1), pass * song, 0.005) << "pass " << pass;
        EXPECT_GT(Rms(wave, kRate, pass * song, pass * song + 0.2), 1000) << "pass " << pass;
      } else {
        EXPECT_EQ(Rms(wave, kRate, pass * song - 0.1, pass * song + 0.5), 0) << "pass " << pass;
      }
    }
    // Stopped before the next case, since Play while a module still plays returns
    // PlayAlreadyPlaying, as the StopModule test shows.
    StopModule();
  }
}

TEST_F(Music, EachChannelHasItsOwnVolume) {
  for (int channel = 1; channel <= 4; ++channel) {
    SCOPED_TRACE("channel " + std::to_string(channel));
    // Each measurement plays, renders 0.6 s, takes the RMS from 0.1 s on and stops, so every call
    // starts the module afresh with its own volumes.
    auto loudness = [&](uint8_t own, uint8_t others) {
      std::array<uint8_t, 4> volumes{others, others, others, others};
      volumes[static_cast<size_t>(channel - 1)] = own;
      EXPECT_EQ(Play(HeldNoteModule(channel), DeviceSoundBlaster, PlayModeRepeat, volumes), PlayStarted);
      const double rms = Rms(Render(*audio_.music, 0.6, kRate), kRate, 0.1, 0.6);
      StopModule();
      return rms;
    };
    const double full = loudness(255, 0);
    EXPECT_GT(full, 1000);
    // With its own volume at 0 the module is silent even with the others at 255, so the note
    // sounds only on this channel.
    EXPECT_EQ(loudness(0, 255), 0);
    // 128/255 is about 0.502, so half volume should give about half the RMS; the tolerance allows
    // ±0.08 around 0.5.
    EXPECT_NEAR(loudness(128, 0) / full, 0.5, 0.08);
  }
}

TEST_F(Music, TheSpeakerPlaysTheMusicAsPulses) {
  // At the speaker's own rate each frame is one pulse: its width can take
  // only as many values as the timer counts in a sample period.
  ASSERT_EQ(Play(HeldNoteModule(1), DevicePcSpeaker), PlayStarted);
  const std::vector<int16_t> at_sample_rate = Render(*audio_.music, 0.5, 10000);
  EXPECT_LE(std::set<int16_t>(at_sample_rate.begin(), at_sample_rate.end()).size(), 119u);
  EXPECT_GT(Rms(at_sample_rate, 10000, 0.1, 0.5), 1000);
  StopModule();

  // Where the Sound Blaster is silent, the speaker still carries its pulses
  // at the 10 kHz sample rate.
  ASSERT_EQ(Play(NoteThenSilenceModule(), DevicePcSpeaker), PlayStarted);
  // Both devices render the same module at kRate; the Sound Blaster one is checked silent from 1.0
  // to 2.0 s, where the speaker's pulses are counted.
  const std::vector<int16_t> speaker = Render(*audio_.music, 2.4, kRate);
  StopModule();
  ASSERT_EQ(Play(NoteThenSilenceModule(), DeviceSoundBlaster), PlayStarted);
  const std::vector<int16_t> blaster = Render(*audio_.music, 2.4, kRate);
  EXPECT_EQ(Rms(blaster, kRate, 1.0, 2.0), 0);
  int crossings = 0;
  // Counts sign changes over one second, each sample against the one before it. Each 10 kHz pulse
  // period gives two crossings, so about 20000 are expected, within 2%.
  for (size_t i = kRate * 1 + 1; i < kRate * 2; ++i) crossings += (speaker[i - 1] < 0) != (speaker[i] < 0);
  EXPECT_NEAR(crossings, 2 * 10000, 400);
  EXPECT_GT(Rms(speaker, kRate, 0, 0.2), 1000);
}

TEST_F(Music, StopModuleStopsTheSound) {
  ASSERT_EQ(Play(HeldNoteModule(1), DeviceSoundBlaster), PlayStarted);
  // The source pointer is kept so it can be rendered again after StopModule, which must make it
  // silent.
  pc::MusicSource* playing = audio_.music;
  ASSERT_NE(playing, nullptr);
  EXPECT_EQ(pc::machine().music(), playing);
  EXPECT_GT(Rms(Render(*playing, 0.3, kRate), kRate, 0.1, 0.3), 1000);

  uint16_t again = 99;
  PlayModule(again, DeviceSoundBlaster, 10000, 0, PlayModeRepeat, "CRVAPP.MOD");
  EXPECT_EQ(again, PlayAlreadyPlaying);
  EXPECT_EQ(audio_.music, playing) << "nothing changed";

  StopModule();
  EXPECT_EQ(audio_.music, nullptr);
  EXPECT_EQ(pc::machine().music(), nullptr);
  EXPECT_EQ(Rms(Render(*playing, 0.3, kRate), kRate, 0, 0.3), 0);
  // StopModule is called a second time on an already stopped player; the change count must not
  // move.
  const int changes = audio_.music_changes;
  StopModule();
  EXPECT_EQ(audio_.music_changes, changes) << "stopping twice does nothing";

  // After a stop, a new PlayModule starts again instead of reporting PlayAlreadyPlaying.
  PlayModule(again, DeviceSoundBlaster, 10000, 0, PlayModeRepeat, "CRVAPP.MOD");
  EXPECT_EQ(again, PlayStarted);
}

// ---- The prompt ----------------------------------------------------------------

enum class ModuleFile { Missing, Valid, Garbage, Empty, Directory };

// One run of the music prompt: the module file on disk, whether the host has an audio device, the
// keys typed, and the expected echo, message, mute flag and playing state.
struct PromptCase {
  const char* what;
  ModuleFile module;
  bool audio;
  std::string keys;
  std::string answer;   // echoed after the prompt
  std::string message;  // the line below it
  bool muted;
  bool plays;
};

// clang-format off
const PromptCase kPromptCases[] = {
    {"Sound Blaster, no module", ModuleFile::Missing, true, "s", "S", "File Error, Not Playing", false, false},
    {"PC speaker, no module: still muted", ModuleFile::Missing, true, "p", "P", "File Error, Not Playing", true,
     false},
    {"a file that is no module", ModuleFile::Garbage, true, "S", "S", "File Error, Not Playing", false, false},
    {"an empty file", ModuleFile::Empty, true, "P", "P", "File Error, Not Playing", true, false},
    {"a directory of that name", ModuleFile::Directory, true, "s", "S", "File Error, Not Playing", false, false},
    {"Sound Blaster plays", ModuleFile::Valid, true, "s", "S", "", false, true},
    {"PC speaker plays, muted", ModuleFile::Valid, true, "p", "P", "", true, true},
    {"no audio device: silent, nothing said", ModuleFile::Valid, false, "s", "S", "", false, false},
    {"no audio device, speaker: still muted", ModuleFile::Valid, false, "p", "P", "", true, false},
    {"arrows, function keys and other letters are ignored", ModuleFile::Missing, true,
     "Down Del End PgDn F1 x 7 Esc Enter s", "S", "File Error, Not Playing", false, false},
};
// clang-format on

bool g_muted_after_prompt = false;
// RunIn takes a plain function, so PromptThenBeep reports what it saw through these globals.
bool g_playing_after_prompt = false;

void PromptThenBeep() {
  InitConsole();
  ChooseMusic();
  g_muted_after_prompt = BeepsMuted;
  // Read before StopModule below, which clears the machine's music.
  g_playing_after_prompt = pc::machine().music() != nullptr;
  // One beep is two tone events, a tone and its end; with BeepsMuted set there are none.
  Beep();
  StopModule();
}

const std::string kPrompt = "[S]ound Blaster, [P]c beeper, [N]o sound: ";

// Screen rows are compared as 80 cells, so expected text is padded with spaces to that width.
std::string Padded(std::string s) {
  s.resize(80, ' ');
  return s;
}

TEST_F(Music, ThePromptStartsTheMusicOrSaysWhyNot) {
  for (const PromptCase& c : kPromptCases) {
    SCOPED_TRACE(c.what);
    // Removes the previous case's file, or its directory, before this case's module is set up.
    fs::remove_all(dir_ / "CRVAPP.MOD");
    if (c.module == ModuleFile::Valid) WriteFile(dir_ / "CRVAPP.MOD", HeldNoteModule(1));
    if (c.module == ModuleFile::Garbage) WriteFile(dir_ / "CRVAPP.MOD", std::string(4000, 'x'));
    if (c.module == ModuleFile::Empty) WriteFile(dir_ / "CRVAPP.MOD", std::string());
    if (c.module == ModuleFile::Directory) fs::create_directory(dir_ / "CRVAPP.MOD");

    ScriptedFrontend frontend(c.keys, c.audio);
    ASSERT_EQ(RunIn(dir_, frontend, PromptThenBeep), 0);
    EXPECT_EQ(Row(pc::machine(), 1), Padded(kPrompt + c.answer));
    EXPECT_EQ(Row(pc::machine(), 2), Padded(c.message));
    EXPECT_EQ(g_muted_after_prompt, c.muted);
    EXPECT_EQ(g_playing_after_prompt, c.plays);
    EXPECT_EQ(frontend.music, nullptr) << "stopped again";
    // Speaker cases stay muted even when the player fails or no audio device is found, so their
    // beep makes no tone events.
    EXPECT_EQ(pc::machine().tone_events().size(), c.muted ? 0u : 2u) << "the beep after the prompt";
    // Nothing is echoed until the answer.
    for (const auto& moment : frontend.moments)
      EXPECT_EQ(std::string(moment.text.begin() + kPrompt.size(), moment.text.begin() + 80),
                std::string(80 - kPrompt.size(), ' '));
  }
}

TEST_F(Music, NoSoundCallsNoPlayerCode) {
  WriteFile(dir_ / "CRVAPP.MOD", HeldNoteModule(1));
  // Lower and upper case both choose no sound.
  for (const char* key : {"n", "N"}) {
    ScriptedFrontend frontend(key, true);
    ASSERT_EQ(RunIn(dir_, frontend, PromptThenBeep), 0);
    EXPECT_EQ(Row(pc::machine(), 1), Padded(kPrompt + "N"));
    EXPECT_EQ(Row(pc::machine(), 2), Padded(""));
    EXPECT_EQ(frontend.audio_queries, 0) << "the sound hardware was never looked for";
    EXPECT_EQ(frontend.music_changes, 0);
    EXPECT_FALSE(g_muted_after_prompt);
    EXPECT_EQ(pc::machine().tone_events().size(), 2u) << "the beep sounds";
  }
  ScriptedFrontend frontend("s", true);
  ASSERT_EQ(RunIn(dir_, frontend, PromptThenBeep), 0);
  // Choosing the Sound Blaster looks for the hardware once and then starts and stops the music, in
  // contrast to the "n" runs above.
  EXPECT_EQ(frontend.audio_queries, 1);
  EXPECT_EQ(frontend.music_changes, 2) << "started, then stopped";
}

// However the run ends, the music stops before the program is gone.
TEST_F(Music, TheMusicStopsOnEveryWayOut) {
  struct Case {
    const char* what;
    std::string keys;
    bool blocked;  // a directory stands where the application file goes
    int exit_code;
  };
  const Case cases[] = {
      {"regular end", "s Enter Esc", false, 0},
      {"Ctrl-Break", "s Enter Ctrl+Break", false, 255},
      {"run-time error", "s Enter Enter", true, 5},
  };
  WriteFile(dir_ / "CRVAPP.MOD", HeldNoteModule(1));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A directory named like the application file makes creating it fail with run-time error 5. It
    // is made only in the last case and left for TearDown.
    if (c.blocked) fs::create_directory(dir_ / "Corvanth.App");
    ScriptedFrontend frontend(c.keys, true);
    EXPECT_EQ(RunIn(dir_, frontend, RunGenerator), c.exit_code);
    // Whether the run ends normally, by Ctrl-Break or by a run-time error, the music is started
    // once and stopped once before RunIn returns.
    EXPECT_EQ(frontend.music_changes, 2) << "started, then stopped";
    EXPECT_EQ(frontend.music, nullptr);
  }
}

}  // namespace
