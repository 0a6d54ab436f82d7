#pragma once

#include "tests/Support/BenchmarkGoal.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <memory>
#include <string_view>
#include <vector>

namespace VorellTest {

// The benchmark library's CPU column is the time of the thread that ran the benchmark. A row
// that times an outside tool (or the built program) sets the processor time that tool used,
// all iterations together, and the benchmark program's reporters show it in that column.
inline constexpr const char* toolProcessorCounter = "tool_cpu_s";

inline void setToolProcessorSeconds(benchmark::State& state, double seconds) {
  state.counters[toolProcessorCounter] = benchmark::Counter(seconds, benchmark::Counter::kAvgIterations);
}

// A reporter that puts the tool's processor time into the CPU column of the rows that carry it,
// and fails the run when a row could not measure (a screen of another size, a tool that
// failed, a result that was wrong): a row that did not run has not met its goal.
template <typename Base>
class ToolProcessorReporter : public Base {
public:
  using Base::Base;
  void ReportRuns(const std::vector<benchmark::BenchmarkReporter::Run>& runs) override {
    std::vector<benchmark::BenchmarkReporter::Run> shown = runs;
    for (auto& run : shown) {
      if (run.error_occurred) benchmarkGoalMissed() = true;
      const auto counter = run.counters.find(toolProcessorCounter);
      if (counter == run.counters.end()) continue;
      // Counters arrive averaged over the iterations; the column divides by them again.
      run.cpu_accumulated_time = counter->second.value * double(run.iterations);
      run.counters.erase(counter);
    }
    Base::ReportRuns(shown);
  }
};

// The value of a --benchmark_… argument, or empty.
inline std::string_view benchmarkArgument(int argc, char** argv, std::string_view name) {
  for (int index = 1; index < argc; ++index) {
    const std::string_view argument = argv[index];
    if (argument.size() > name.size() + 3 && argument.substr(0, 2) == "--" && argument.substr(2, name.size()) == name &&
        argument[name.size() + 2] == '=') {
      return argument.substr(name.size() + 3);
    }
  }
  return {};
}

// Runs the benchmarks asked for with reporters that show the tools' processor time, in the
// formats asked for on the screen and in the output file (JSON or the console's; the library's
// CSV is deprecated).
inline void runBenchmarksShowingToolTime(int argc, char** argv) {
  const auto reporter = [&](std::string_view format) -> std::unique_ptr<benchmark::BenchmarkReporter> {
    if (format == "json") return std::make_unique<ToolProcessorReporter<benchmark::JSONReporter>>();
    const std::string_view color = benchmarkArgument(argc, argv, "benchmark_color");
    int options = benchmark::ConsoleReporter::OO_None;
    if (color == "true" || color == "yes" || ((color.empty() || color == "auto") && ::isatty(STDOUT_FILENO))) {
      options |= benchmark::ConsoleReporter::OO_Color;
    }
    if (benchmarkArgument(argc, argv, "benchmark_counters_tabular") == "true") {
      options |= benchmark::ConsoleReporter::OO_Tabular;
    }
    return std::make_unique<ToolProcessorReporter<benchmark::ConsoleReporter>>(
        benchmark::ConsoleReporter::OutputOptions(options));
  };
  const auto display = reporter(benchmarkArgument(argc, argv, "benchmark_format"));
  std::unique_ptr<benchmark::BenchmarkReporter> file;
  if (!benchmarkArgument(argc, argv, "benchmark_out").empty()) {
    const std::string_view format = benchmarkArgument(argc, argv, "benchmark_out_format");
    file = reporter(format.empty() ? "json" : format);
  }
  benchmark::RunSpecifiedBenchmarks(display.get(), file.get());
}

}  // namespace VorellTest
