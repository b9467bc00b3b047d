#include "appgen/music.hpp"

#include <string_view>

#include "appgen/application.hpp"
#include "appgen/minimod.hpp"
#include "common/console.hpp"

namespace {

constexpr std::string_view kPrompt = "[S]ound Blaster, [P]c beeper, [N]o sound: ";
constexpr std::string_view kModuleName = "CRVAPP.MOD";
constexpr uint16_t kSampleRate = 10000;

uint8_t UpperCase(uint8_t code) { return code >= 'a' && code <= 'z' ? static_cast<uint8_t>(code - 32) : code; }

}  // namespace

void ChooseMusic() {
  BeepsMuted = false;
  PutText(kPrompt);
  uint8_t code = 0;
  do {
    while (!KeyWaiting()) {
    }
    code = ReadKeyCode();
    if (code == 0) {
      ReadKeyCode();  // an extended key's scan code may look like a letter
    } else {
      code = UpperCase(code);
    }
  } while (code != 'S' && code != 'P' && code != 'N');
  PutChar(code);
  PutChar(13);
  PutChar(10);
  if (code == 'N') return;

  const SoundDevice device = code == 'S' ? DeviceSoundBlaster : DevicePcSpeaker;
  InitPlayer();
  SetChannelVolumes(255, 255, 255, 255);
  uint16_t result = PlayStarted;
  PlayModule(result, device, kSampleRate, 0, PlayModeRepeat, kModuleName);
  switch (result) {
    case PlayFileError: PutLine("File Error, Not Playing"); break;
    case PlayAlreadyPlaying: PutLine("Already playing"); break;
    case PlayOutOfMemory: PutLine("Out of memory, Not playing"); break;
    default: break;
  }
  BeepsMuted = device == DevicePcSpeaker;
}
