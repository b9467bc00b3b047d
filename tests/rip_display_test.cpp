// The RIP display opened from the browser, run headless.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display/display_state.hpp"
#include "frontends/headless/headless_frontend.hpp"
#include "frontends/png.hpp"
#include "platform/dos_files.hpp"
#include "platform/machine.hpp"
#include "platform/program.hpp"
#include "viewer/browser.hpp"

namespace fs = std::filesystem;

namespace {

class RipDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("corvanth-rip-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "art");
    fs::create_directories(root_ / "shots");
    ResetDisplayState();
  }
  void TearDown() override {
    pc::dos_files().ClearFaults();
    pc::dos_files().Reset();
    fs::remove_all(root_);
  }
  void Write(const std::string& bytes) { std::ofstream(root_ / "art" / "ART.RIP", std::ios::binary) << bytes; }
  int Run(const std::string& script) {
    pc::dos_files().Reset(root_ / "art");
    std::string error;
    auto keys = frontends::ParseKeyScript(script, &error);
    EXPECT_TRUE(keys) << error;
    frontends::HeadlessFrontend frontend(std::move(*keys), (root_ / "shots").string());
    pc::VirtualClock clock(pc::CivilTime{1994, 6, 1, 3, 12, 0, 0, 0});
    return pc::RunProgram(frontend, clock, &RunViewer);
  }
  std::string FirstLine(const std::string& shot) {
    std::ifstream in(root_ / "shots" / (shot + ".txt"));
    std::string line;
    std::getline(in, line);
    return line;
  }
  uint32_t Pixel(const std::string& shot, int x, int y) {
    pc::Picture picture;
    EXPECT_TRUE(frontends::ReadPng((root_ / "shots" / (shot + ".png")).string(), picture));
    return picture.pixels.at(static_cast<size_t>(y) * picture.width + x);
  }
  // Many groups that each set a pixel, and a last one far away.
  static std::string LongStream() {
    std::string stream;
    for (int i = 0; i < 3000; ++i) stream += "!|c0F|X0A0A\r\n";
    return stream + "!|c0E|X1414\r\n";
  }
  fs::path root_;
};

constexpr uint32_t kWhite = 0xFFFFFF, kYellow = 0xFFFF55, kBlack = 0;

TEST_F(RipDisplayTest, DrawsThenWaitsForAKeyAndGoesBackToText) {
  Write("!|c0F|L00001010\r\n");
  EXPECT_EQ(Run("Down Down Enter snap=drawn Esc snap=back Esc"), 0);
  EXPECT_EQ(FirstLine("drawn"), "graphics 640x350");
  EXPECT_EQ(Pixel("drawn", 0, 0), kWhite);
  EXPECT_EQ(Pixel("drawn", 36, 36), kWhite);
  EXPECT_EQ(Pixel("drawn", 37, 36), kBlack);
  EXPECT_NE(FirstLine("back"), "graphics 640x350") << "the browser again, in text";
}

TEST_F(RipDisplayTest, EscStopsAfterTheGroupInProgress) {
  Write(LongStream());
  // Each group's key poll takes a microsecond: Esc arrives 1 ms into the file.
  EXPECT_EQ(Run("Down Down Enter wait=1 Esc snap=stopped Esc Esc"), 0);
  EXPECT_EQ(Pixel("stopped", 10, 10), kWhite);
  EXPECT_EQ(Pixel("stopped", 40, 40), kBlack) << "the last group was never drawn";
}

TEST_F(RipDisplayTest, OtherKeysAreTakenAndIgnored) {
  Write(LongStream());
  EXPECT_EQ(Run("Down Down Enter wait=1 A snap=done Esc Esc"), 0);
  EXPECT_EQ(Pixel("done", 40, 40), kYellow) << "drawn to the end, then waiting";
}

TEST_F(RipDisplayTest, AFileThatCannotBeOpenedIsReported) {
  Write("!|c0F|L00001010\r\n");
  pc::dos_files().InjectFault(pc::DosOp::Open, "ART.RIP", pc::kDosAccessDenied);
  EXPECT_EQ(Run("Down Down Enter snap=missing Esc Esc"), 0);
  EXPECT_EQ(FirstLine("missing").substr(0, 23), "Can't locate ART.RIP...");
}

TEST_F(RipDisplayTest, EmptyAndCommentOnlyFilesStillWaitForAKey) {
  for (const char* content : {"", "!\r\n!\r\n\r\n"}) {
    Write(content);
    EXPECT_EQ(Run("Down Down Enter snap=empty Esc snap=back Esc"), 0);
    EXPECT_EQ(FirstLine("empty"), "graphics 640x350");
  }
}

}  // namespace

namespace {

TEST_F(RipDisplayTest, AGraphicsStartThatFailsSaysSoOnTheTextScreen) {
  Write("!|c0F|L00001010\r\n");
  // The body turns the adapter into a text-only one before the viewer runs.
  pc::dos_files().Reset(root_ / "art");
  std::string error;
  auto keys = frontends::ParseKeyScript("Down Down Enter snap=refused X snap=back Esc", &error);
  frontends::HeadlessFrontend frontend(std::move(*keys), (root_ / "shots").string());
  pc::VirtualClock clock(pc::CivilTime{1994, 6, 1, 3, 12, 0, 0, 0});
  EXPECT_EQ(pc::RunProgram(frontend, clock,
                           [] {
                             pc::machine().set_graphics_adapter(false);
                             RunViewer();
                           }),
            0);
  std::ifstream in(root_ / "shots" / "refused.txt");
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  EXPECT_EQ(first.substr(0, 38), "ERROR! EGA 640x350 Mode Not Supported!");
  EXPECT_EQ(second.substr(0, 26), "Press A Key To Continue...");
  EXPECT_NE(FirstLine("back"), "graphics 640x350");
}

}  // namespace
