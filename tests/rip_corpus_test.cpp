// RIP files from public archives against the screenshots that came with
// them: the ones drawn exactly alike must stay so, and the near ones near.
// (bench/rip_corpus prints the whole table.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "display/display.hpp"
#include "frontends/png.hpp"
#include "platform/machine.hpp"
#include "platform/picture.hpp"

namespace fs = std::filesystem;

namespace {

// The share of pixels, 0 to 1, that agree with NAME.RIP.ref.png.
double Agreement(const fs::path& rip) {
  std::ifstream in(rip, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  pc::machine().Reset(nullptr, nullptr);
  ResetDisplayState();
  EXPECT_TRUE(DrawRipBytes(bytes));
  pc::Picture drawn, reference;
  pc::RenderPicture(pc::machine(), drawn);
  EXPECT_TRUE(frontends::ReadPng(rip.string() + ".ref.png", reference));
  if (reference.pixels.size() != drawn.pixels.size()) return 0;
  size_t same = 0;
  for (size_t i = 0; i < drawn.pixels.size(); ++i) same += drawn.pixels[i] == reference.pixels[i];
  return static_cast<double>(same) / static_cast<double>(drawn.pixels.size());
}

TEST(RipCorpus, AgreementWithTheReferencePicturesHolds) {
  const fs::path corpus = fs::path(CORVANTH_SOURCE_DIR) / ".." / "shared" / "corpus";
  if (!fs::exists(corpus)) GTEST_SKIP() << "no corpus beside the checkout";
  struct Case {
    const char* file;
    double at_least;
  };
  // clang-format off
  const Case cases[] = {
      {"F_FILL1.RIP", 0.99999}, {"S_FILL.RIP", 1.0},    {"V_ARC.RIP", 0.9999},  {"C_WELL.RIP", 0.999},
      {"OUT-EXCL.RIP", 1.0},    {"AN-ACID1.RIP", 0.996}, {"WC-PF.RIP", 0.991},   {"PL-ORC.RIP", 0.98},
      {"L_LINE.RIP", 1.0},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_GE(Agreement(corpus / c.file), c.at_least) << c.file;
  }
}

}  // namespace
