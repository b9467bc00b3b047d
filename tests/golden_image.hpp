// Golden-image checks: a picture is compared pixel for pixel with a reference
// PNG kept in tests/golden/.
//
// A missing reference is written from the picture and the check fails, so
// that a new picture is looked at by eye before it is committed. On a
// mismatch the picture is written beside the reference as NAME-ACTUAL.png
// (ignored by git) for comparing the two; delete the reference and run again
// to accept a deliberate change.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "frontends/png.hpp"
#include "platform/picture.hpp"

namespace golden {

inline std::filesystem::path Directory() { return std::filesystem::path(CORVANTH_SOURCE_DIR) / "tests" / "golden"; }

inline ::testing::AssertionResult MatchesGolden(const pc::Picture& picture, const std::string& name) {
  const std::filesystem::path reference = Directory() / (name + ".png");
  const std::filesystem::path actual = Directory() / (name + "-ACTUAL.png");
  std::error_code ignored;
  pc::Picture expected;
  if (!std::filesystem::exists(reference)) {
    std::filesystem::create_directories(Directory(), ignored);
    std::string error;
    if (!frontends::WritePng(reference.string(), picture, &error)) {
      return ::testing::AssertionFailure() << "no reference " << reference << ", and writing one failed: " << error;
    }
    return ::testing::AssertionFailure() << "no reference: wrote " << reference << "; look at it, then run again";
  }
  if (!frontends::ReadPng(reference.string(), expected))
    return ::testing::AssertionFailure() << "cannot read " << reference;
  size_t differing = 0;
  int first_x = -1, first_y = -1;
  if (expected.width == picture.width && expected.height == picture.height) {
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
      if (picture.pixels[i] == expected.pixels[i]) continue;
      if (differing++ == 0) {
        first_x = static_cast<int>(i % static_cast<size_t>(picture.width));
        first_y = static_cast<int>(i / static_cast<size_t>(picture.width));
      }
    }
    if (differing == 0) {
      std::filesystem::remove(actual, ignored);
      return ::testing::AssertionSuccess();
    }
  }
  frontends::WritePng(actual.string(), picture, nullptr);
  auto failure = ::testing::AssertionFailure() << name << " differs from " << reference << " (see " << actual << "): ";
  if (differing == 0) {
    return failure << "size " << picture.width << "x" << picture.height << ", reference " << expected.width << "x"
                   << expected.height;
  }
  return failure << differing << " pixels, the first at " << first_x << "," << first_y;
}

}  // namespace golden
