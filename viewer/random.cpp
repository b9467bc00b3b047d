#include "viewer/random.hpp"

#include "platform/machine.hpp"

namespace {
uint32_t RandSeed = 0;
}

void Randomize() {
  const pc::CivilTime now = pc::machine().Now();
  RandSeed = static_cast<uint32_t>(((now.hour * 60 + now.minute) * 60 + now.second) * 100 + now.hundredths);
}

uint16_t Random(uint16_t range) {
  // A 32-bit linear congruential step; the high bits are the well-mixed ones,
  // so the result scales the whole seed down to the range.
  RandSeed = RandSeed * 134775813u + 1u;
  return static_cast<uint16_t>((static_cast<uint64_t>(RandSeed) * range) >> 32);
}
