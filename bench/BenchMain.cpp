#include "tests/Support/BenchmarkGoal.h"
#include "tests/Support/BenchmarkReporting.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <vector>

// Images, fonts and widgets need a Qt application. The benchmarks about the display run on the X
// server when there is one, as the program does; the others need none.
int main(int argc, char** argv) {
#ifdef VORELL_BENCHMARKS_ON_DISPLAY
  if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
#else
  qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
  QApplication application(argc, argv);
  // Initialize takes the benchmark library's arguments out; the reporters read them too.
  std::vector<char*> asked(argv, argv + argc);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  VorellTest::runBenchmarksShowingToolTime(int(asked.size()), asked.data());
  benchmark::Shutdown();
  return VorellTest::benchmarkGoalMissed() ? 1 : 0;
}
