// The program's random number generator.
#pragma once

#include <cstdint>

// Seeds the generator from the time of day.
void Randomize();
// A uniformly distributed integer from 0 to range - 1 (0 when range is 0).
uint16_t Random(uint16_t range);
