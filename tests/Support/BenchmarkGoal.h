#pragma once

#include <benchmark/benchmark.h>

#include <atomic>
#include <string>

namespace VorellTest {

// Whether a benchmark of this run missed its goal; the benchmark program then ends with a failure.
inline std::atomic<bool>& benchmarkGoalMissed() {
  static std::atomic<bool> missed = false;
  return missed;
}

// Stops the benchmark with the reason its result is not good enough, and fails the run.
inline void missGoal(benchmark::State& state, const std::string& why) {
  benchmarkGoalMissed() = true;
  state.SkipWithError(("goal missed: " + why).c_str());
}

}  // namespace VorellTest
