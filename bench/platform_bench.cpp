// The cost of the emulated PC's hot paths: a key poll between two pieces of
// output (the ANSI display polls after every byte), console output, and the
// fades' port traffic.
#include <benchmark/benchmark.h>

#include "common/console.hpp"
#include "common/screens.hpp"
#include "platform/frontend.hpp"
#include "platform/machine.hpp"

namespace {

// A front-end that only counts what the machine asks of it.
struct CountingFrontend : pc::Frontend {
  int64_t frames = 0;
  void Present(pc::Machine&) override { ++frames; }
};

template <bool kRealClock>
void BM_KeyPollBetweenOutput(benchmark::State& state) {
  pc::RealClock real;
  pc::VirtualClock virt;
  CountingFrontend frontend;
  pc::machine().Reset(&frontend, kRealClock ? static_cast<pc::Clock*>(&real) : &virt);
  InitConsole();
  for (auto _ : state) {
    PutChar('x');
    benchmark::DoNotOptimize(KeyWaiting());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["frames"] = static_cast<double>(frontend.frames);
}
BENCHMARK(BM_KeyPollBetweenOutput<false>)->Name("KeyPollBetweenOutput/virtual");
BENCHMARK(BM_KeyPollBetweenOutput<true>)->Name("KeyPollBetweenOutput/real");

void BM_PutText(benchmark::State& state) {
  pc::machine().Reset(nullptr, nullptr);
  InitConsole();
  const std::string line(79, 'a');
  for (auto _ : state) PutLine(line);  // scrolls the screen each time
  state.SetBytesProcessed(state.iterations() * 81);
}
BENCHMARK(BM_PutText);

void BM_FadeOutAndIn(benchmark::State& state) {
  pc::machine().Reset(nullptr, nullptr);
  for (auto _ : state) {
    FadeOut();
    FadeIn();
  }
}
BENCHMARK(BM_FadeOutAndIn);

}  // namespace

BENCHMARK_MAIN();
