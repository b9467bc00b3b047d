#include "common/screens.hpp"

#include <algorithm>
#include <cstring>

#include "common/console.hpp"

// clang-format off
const std::array<pc::Rgb6, 16> DefaultPalette = {{
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
    {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
}};
// clang-format on

const std::array<uint8_t, 16> DacIndexTable = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

namespace {

constexpr uint16_t kInputStatus = 0x3DA;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;
constexpr uint8_t kVerticalRetrace = 0x08;

enum class FadeDirection { Out, In };

void Fade(FadeDirection direction) {
  pc::Machine& m = pc::machine();
  for (int step = 0; step < 64; ++step) {
    for (int k = 0; k < 16; ++k) {
      // Only waits for the retrace to be on, never for it to end first: an
      // ongoing retrace lets the step go on at once.
      if (k % 2 == 0) {
        while ((m.PortIn(kInputStatus) & kVerticalRetrace) == 0) {
        }
      }
      m.PortOut(kDacWriteIndex, DacIndexTable[k]);
      const pc::Rgb6& c = DefaultPalette[k];
      for (uint8_t component : {c.r, c.g, c.b}) {
        const int value =
            direction == FadeDirection::Out ? std::max(0, component - step) : std::min<int>(component, step);
        m.PortOut(kDacData, static_cast<uint8_t>(value));
      }
    }
  }
}

}  // namespace

void ShowScreenImage(const ScreenImage& image) {
  std::memcpy(pc::machine().text_memory_for_write(), image.data(), image.size());
}

void FadeOut() { Fade(FadeDirection::Out); }

void FadeIn() { Fade(FadeDirection::In); }

void PutCell(uint8_t character, uint8_t attribute) {
  CurrentAttribute = attribute;
  PutChar(character);
}
