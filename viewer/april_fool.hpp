// The first of April: a mock critical error before the browser appears.
#pragma once

#include <array>
#include <string_view>

#include "common/short_string.hpp"

extern const std::array<ShortString<30>, 4> FakeErrorMessages;

// On 1 April (of any year) prints a fake DOS error, waits for an answer,
// beeps and owns up; on every other day does nothing.
void AprilFool();
