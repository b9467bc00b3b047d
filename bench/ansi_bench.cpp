// Throughput of the ANSI display's inner loop in the Fast speed, without a
// front-end: the reader, the interpreter and the text console, with the key
// poll after every item as the display makes it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "common/console.hpp"
#include "display/art_reader.hpp"
#include "display/display.hpp"
#include "platform/dos_files.hpp"
#include "platform/machine.hpp"

namespace fs = std::filesystem;

namespace {

// Prose in 79-column lines.
std::string PlainText(size_t bytes) {
  const std::string words = "the quick brown fox jumps over the lazy dog while the art scene sleeps ";
  std::string out;
  while (out.size() < bytes) {
    std::string line;
    while (line.size() < 79) line += words[line.size() % words.size()];
    out += line + "\r\n";
  }
  return out;
}

// Block-character art with a colour change every few characters, as drawn
// art is: the escape-dense case.
std::string DenseArt(size_t bytes) {
  std::mt19937 random(7);
  const char* blocks[] = {"\xdb", "\xb0", "\xb1", "\xb2", "\xdc", "\xdf", " "};
  std::string out;
  int column = 0;
  while (out.size() < bytes) {
    out += "\x1b[" + std::to_string(random() % 2) + ";" + std::to_string(30 + random() % 8) + ";" +
           std::to_string(40 + random() % 8) + "m";
    for (int n = 1 + static_cast<int>(random() % 4); n > 0 && column < 80; --n, ++column) out += blocks[random() % 7];
    if (column >= 80) {
      out += "\r\n";
      column = 0;
    }
  }
  return out;
}

class AnsiFixture : public benchmark::Fixture {
 public:
  void Prepare(const std::string& content) {
    dir_ = fs::temp_directory_path() / ("corvanth-ansi-bench-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    std::ofstream(dir_ / "ART.ANS", std::ios::binary) << content;
    size_ = content.size();
    pc::dos_files().Reset(dir_);
    pc::machine().Reset(nullptr, nullptr);
    InitConsole();
    ResetDisplayState();
  }
  void Display(benchmark::State& state) {
    for (auto _ : state) {
      // The viewer's display: its key poll after every item.
      AnsiDisplay display;
      display.Prepare(AnsiScreen::Text80x25);
      OpenArtFile("ART.ANS");
      display.Stream(ArtFile, [] { return !(KeyWaiting() && ReadKeyCode() == 27); });
      CloseArtFile();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size_));
    fs::remove_all(dir_);
  }

 private:
  fs::path dir_;
  size_t size_ = 0;
};

BENCHMARK_F(AnsiFixture, PlainText)(benchmark::State& state) {
  Prepare(PlainText(100'000));
  Display(state);
}

BENCHMARK_F(AnsiFixture, EscapeDenseArt)(benchmark::State& state) {
  Prepare(DenseArt(100'000));
  Display(state);
}

BENCHMARK_F(AnsiFixture, ScrollingMegabyte)(benchmark::State& state) {
  Prepare(PlainText(1'000'000));
  Display(state);
}

}  // namespace
