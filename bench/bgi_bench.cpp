// The graphics device's primitives and the miniature: the cost of each, and
// that huge or off-screen figures cost no more than the screen they touch.
#include <benchmark/benchmark.h>

#include <string>

#include "bgi/graph.hpp"
#include "bgi/start_graphics.hpp"
#include "display/ansi_interpreter.hpp"
#include "display/miniature.hpp"
#include "platform/machine.hpp"

namespace {

void Start(int16_t mode = EGAHi) {
  pc::machine().Reset(nullptr, nullptr);
  StartGraphics(mode);
}

void BM_Line(benchmark::State& state) {
  Start();
  int i = 0;
  for (auto _ : state) {
    Line(static_cast<int16_t>(i % 640), 0, static_cast<int16_t>(639 - i % 640), 349);
    ++i;
  }
  CloseGraph();
}
BENCHMARK(BM_Line);

// A line from one 16-bit extreme to the other with clipping off: only the
// part on the screen is stepped through.
void BM_LineExtremeUnclipped(benchmark::State& state) {
  Start();
  SetViewPort(0, 0, 639, 349, false);
  for (auto _ : state) Line(-32768, -32000, 32767, 32000);
  CloseGraph();
}
BENCHMARK(BM_LineExtremeUnclipped);

void BM_Circle(benchmark::State& state) {
  Start();
  const auto radius = static_cast<uint16_t>(state.range(0));
  SetLineStyle(SolidLn, 0, static_cast<uint16_t>(state.range(1)));
  for (auto _ : state) Circle(320, 175, radius);
  CloseGraph();
}
BENCHMARK(BM_Circle)->Args({100, NormWidth})->Args({100, ThickWidth})->Args({30000, NormWidth});

void BM_FillEllipse(benchmark::State& state) {
  Start();
  SetFillStyle(HatchFill, 4);
  const auto radius = static_cast<uint16_t>(state.range(0));
  for (auto _ : state) FillEllipse(320, 175, radius, radius);
  CloseGraph();
}
BENCHMARK(BM_FillEllipse)->Arg(100)->Arg(30000);

void BM_PieSlice(benchmark::State& state) {
  Start();
  SetFillStyle(SlashFill, 2);
  const auto radius = static_cast<uint16_t>(state.range(0));
  for (auto _ : state) PieSlice(320, 175, 20, 250, radius);
  CloseGraph();
}
BENCHMARK(BM_PieSlice)->Arg(100)->Arg(30000);

// The whole 640x350 screen, solid and with a pattern.
void BM_FloodFillScreen(benchmark::State& state) {
  Start();
  const auto pattern = static_cast<uint16_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    ClearDevice();
    SetFillStyle(pattern, 5);
    state.ResumeTiming();
    FloodFill(320, 175, 15);
  }
  CloseGraph();
}
BENCHMARK(BM_FloodFillScreen)->Arg(SolidFill)->Arg(HatchFill)->Arg(LineFill);

void BM_FloodFillOffScreen(benchmark::State& state) {
  Start();
  SetViewPort(0, 0, 639, 349, false);
  for (auto _ : state) FloodFill(-20000, 20000, 15);
  CloseGraph();
}
BENCHMARK(BM_FloodFillOffScreen);

void BM_OutText(benchmark::State& state) {
  Start();
  const auto font = static_cast<uint16_t>(state.range(0));
  SetTextStyle(font, HorizDir, static_cast<uint16_t>(state.range(1)));
  const std::string text = "The quick brown fox jumps";
  for (auto _ : state) OutTextXY(4, 100, text);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  CloseGraph();
}
BENCHMARK(BM_OutText)
    ->Args({DefaultFont, 1})
    ->Args({DefaultFont, 4})
    ->Args({TriplexFont, 4})
    ->Args({SmallFont, 4})
    ->Args({SansSerifFont, 4})
    ->Args({GothicFont, 4})
    ->Args({TriplexFont, 10});

// The miniature drawing a 400-line, 80-column file.
void BM_Miniature400Lines(benchmark::State& state) {
  pc::machine().Reset(nullptr, nullptr);
  MiniStart();
  std::string file;
  for (int line = 0; line < 400; ++line) {
    for (int column = 0; column < 80; ++column) file += static_cast<char>(32 + (line * 7 + column) % 200);
  }
  for (auto _ : state) {
    MiniClear();
    MiniApplyColours(AnsiColours{7, 1, true, false});
    for (const char c : file) MiniPutChar(static_cast<uint8_t>(c));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(file.size()));
  CloseGraph();
}
BENCHMARK(BM_Miniature400Lines);

}  // namespace

BENCHMARK_MAIN();
