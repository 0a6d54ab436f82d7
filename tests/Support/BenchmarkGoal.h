#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <sstream>
#include <string>
#include <vector>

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

// A figure for a message, to three significant digits.
inline std::string figure(double value) {
  std::ostringstream out;
  out.precision(3);
  out << value;
  return out.str();
}

inline double percentile95(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, values.size() * 95 / 100)];
}

}  // namespace VorellTest
