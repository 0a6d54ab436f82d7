#include "VorellCore/Video/PinLayout.h"
#include "VorellCore/Video/VideoEdit.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

using namespace Vorell;

namespace {

// Each of these runs while the user drags or presses a key, so it must finish well within a frame.
constexpr double goalMilliseconds = 1;

using Clock = std::chrono::steady_clock;

void checkGoal(benchmark::State& state, Clock::duration spent) {
  const double milliseconds =
      std::chrono::duration<double, std::milli>(spent).count() / static_cast<double>(state.iterations());
  state.counters["ms"] = milliseconds;
  if (milliseconds > goalMilliseconds) state.SkipWithError("slower than 1 ms");
}

// 1000 scissors marks a point apart, as on a long video with many short cuts: every pin joins
// one crowd, the worst case for the layout.
void BM_PinLayoutSpreadCrowded(benchmark::State& state) {
  std::vector<double> centres;
  for (int index = 0; index < 1000; ++index) centres.push_back(200 + index);
  const double step = 16 + 2;
  Clock::duration spent{};
  std::vector<double> pins;
  for (auto _ : state) {
    const auto start = Clock::now();
    pins = PinLayout::spread(centres, 16, 2, PinLayout::Bounds{-20000, 20000});
    spent += Clock::now() - start;
    benchmark::DoNotOptimize(pins.data());
  }
  for (std::size_t index = 1; index < pins.size(); ++index) {
    if (pins[index] - pins[index - 1] < step - 1e-6) state.SkipWithError("pins overlap");
  }
  // One crowd around its mean: the middle of the crowd stays where its centres are.
  if (pins.size() != centres.size() || std::abs((pins.front() + pins.back()) / 2 - 699.5) > 1e-6) {
    state.SkipWithError("the crowd is not spread around its mean");
  }
  checkGoal(state, spent);
}
BENCHMARK(BM_PinLayoutSpreadCrowded)->Unit(benchmark::kMicrosecond);

// Taking a stretch out of an edit that already holds 1000 cuts, touching one of them: both
// passes run, the second joins the two.
void BM_TakeOutAtThousandCuts(benchmark::State& state) {
  VideoEdit full;
  for (int second = 0; second < 1000; ++second) full.cuts.push_back({double(second), second + 0.5});
  Clock::duration spent{};
  VideoEdit edit;
  for (auto _ : state) {
    edit = full;
    const auto start = Clock::now();
    const bool taken = edit.takeOut(250, 250.25, 1000);
    spent += Clock::now() - start;
    if (!taken) state.SkipWithError("the stretch was not taken out");
  }
  if (edit.cuts.size() != 1000 || edit.cuts[500] != VideoEdit::Stretch{500, 500.75}) {
    state.SkipWithError("the stretch was not joined to the cut it touches");
  }
  checkGoal(state, spent);
}
BENCHMARK(BM_TakeOutAtThousandCuts)->Unit(benchmark::kMicrosecond);

}  // namespace
