#include "tests/Support/BenchmarkGoal.h"

#include <QApplication>

#include <benchmark/benchmark.h>

// Images, fonts and offscreen widgets such as the overlay need a Qt application; no display is needed.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return VorellTest::benchmarkGoalMissed() ? 1 : 0;
}
