// Each RIP file of the test corpus drawn the way the viewer draws it: the
// time to read and draw it (no presentation), and how many of its pixels
// agree with the reference picture that came with it.
//
//   build/bench/rip_corpus [corpus directory]   (default: ../shared/corpus)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display/display.hpp"
#include "frontends/png.hpp"
#include "platform/machine.hpp"
#include "platform/picture.hpp"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  const fs::path corpus = argc > 1 ? fs::path(argv[1]) : fs::path(CORVANTH_SOURCE_DIR) / ".." / "shared" / "corpus";
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(corpus)) {
    if (entry.path().extension() == ".RIP") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::printf("%-14s %8s %10s %10s\n", "file", "bytes", "draw ms", "agreement");
  double total_ms = 0;
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    pc::machine().Reset(nullptr, nullptr);
    // Best of five, as the first run also warms the caches.
    double best_ms = 1e9;
    for (int run = 0; run < 5; ++run) {
      ResetDisplayState();  // every run as the first display of a fresh viewer
      const auto start = std::chrono::steady_clock::now();
      DrawRipBytes(bytes);
      best_ms = std::min(best_ms,
                         std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    total_ms += best_ms;
    pc::Picture drawn, reference;
    pc::RenderPicture(pc::machine(), drawn);
    std::string agreement = "no ref";
    if (frontends::ReadPng(file.string() + ".ref.png", reference) && reference.width == drawn.width &&
        reference.height == drawn.height) {
      size_t same = 0;
      for (size_t i = 0; i < drawn.pixels.size(); ++i) same += drawn.pixels[i] == reference.pixels[i];
      char text[32];
      std::snprintf(text, sizeof text, "%.3f%%", 100.0 * static_cast<double>(same) / drawn.pixels.size());
      agreement = text;
    }
    std::printf("%-14s %8zu %10.2f %10s\n", file.filename().c_str(), bytes.size(), best_ms, agreement.c_str());
  }
  std::printf("%-14s %8s %10.2f\n", "total", "", total_ms);
  return 0;
}
