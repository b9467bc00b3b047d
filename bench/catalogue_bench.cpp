// The viewer's catalogue scan: a full directory of signed art, and a huge
// directory where the catalogue fills up long before the search ends.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos_files.hpp"
#include "viewer/viewer_state.hpp"

namespace fs = std::filesystem;

namespace {

std::string SignedArt() {
  std::string art = "\x1B[2J\x1B[1;36mart\x1B[0m\r\n";
  art.resize(2000, '.');
  art += "\x1A"
         "CrvInfFmt01";
  art += std::string(30, 'T') + std::string(15, 'A');
  art += '\0';
  art += std::string(6, '\0');
  return art;
}

// A directory of `count` files, made once per run and removed at exit.
const fs::path& Directory(int count, bool signed_art) {
  static std::vector<std::pair<int, fs::path>> made;
  for (const auto& [n, path] : made) {
    if (n == count) return path;
  }
  const fs::path dir =
      fs::temp_directory_path() / ("catalogue-bench-" + std::to_string(count) + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string content = signed_art ? SignedArt() : std::string("x");
  char name[16];
  for (int i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "A%07d.ANS", i);
    std::ofstream(dir / name, std::ios::binary) << content;
  }
  if (made.empty()) {
    std::atexit([] {
      for (const auto& [n, path] : made) fs::remove_all(path);
    });
  }
  made.emplace_back(count, dir);
  return made.back().second;
}

void Scan(benchmark::State& state, const fs::path& dir) {
  pc::dos_files().Reset(dir);
  FileMask = "*.*";
  MaskIsDefault = true;
  for (auto _ : state) {
    ScanCatalogue();
    benchmark::DoNotOptimize(Catalogue.count);
  }
  state.counters["entries"] = Catalogue.count;
  pc::dos_files().Reset();
}

// 512 signed files: the scan opens and reads the trailer of every file it
// lists (510 after "." and "..").
void BM_ScanCatalogue_512SignedFiles(benchmark::State& state) { Scan(state, Directory(512, true)); }
BENCHMARK(BM_ScanCatalogue_512SignedFiles)->Unit(benchmark::kMillisecond);

// 100,000 files: the catalogue is full after 510 and reads no further, so
// what remains is the directory search itself, measured alone below.
void BM_ScanCatalogue_100000Files(benchmark::State& state) { Scan(state, Directory(100000, false)); }
BENCHMARK(BM_ScanCatalogue_100000Files)->Unit(benchmark::kMillisecond);

// What one search costs in that directory: the file services read and sort
// the whole listing when a search starts (the scan makes two).
void BM_FindFirst_100000Files(benchmark::State& state) {
  pc::dos_files().Reset(Directory(100000, false));
  pc::SearchRec found;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pc::dos_files().FindFirst("*.*", pc::kAttrArchive, found));
  }
  pc::dos_files().Reset();
}
BENCHMARK(BM_FindFirst_100000Files)->Unit(benchmark::kMillisecond);

}  // namespace
