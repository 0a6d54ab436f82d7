#include "VorellCore/Log/LogFile.h"
#include "VorellCore/Log/Logger.h"

#include "tests/Support/BenchmarkGoal.h"
#include "tests/Support/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

// Masking, formatting and the ring: the cost every line pays.
void BM_LogLineToTheRing(benchmark::State& state) {
  Vorell::Logger logger({std::nullopt, "/home/ann", {}, {}});
  const std::string text = "capture: saved /home/ann/Pictures/Vorell/2026-12-16 03.50.32.png";
  for (auto _ : state) logger.log(text);
  // The home folder masked, the newest line last.
  const auto lines = logger.recentLines();
  if (lines.empty() || !lines.back().ends_with("capture: saved ~/Pictures/Vorell/2026-12-16 03.50.32.png")) {
    VorellTest::missGoal(state, "the ring does not hold the masked line");
  }
}
BENCHMARK(BM_LogLineToTheRing);

// One line written to this run's file.
void BM_LogFileWriteLine(benchmark::State& state) {
  const VorellTest::TemporaryFolder scratch;
  const std::filesystem::path folder = scratch.path();
  auto file = std::make_unique<Vorell::LogFile>(folder);
  const std::string line = "03:50:32   capture: saved ~/Pictures/Vorell/2026-12-16 03.50.32.png";
  for (auto _ : state) {
    if (file->written() >= Vorell::LogFile::lineCap) {
      state.PauseTiming();
      file = std::make_unique<Vorell::LogFile>(folder);
      state.ResumeTiming();
    }
    file->writeLine(line);
  }
  // The file holds as many lines as were written since it was opened, each whole.
  const auto expected = static_cast<std::size_t>(file->written());
  file.reset();
  std::ifstream written(folder / "vorell.log");
  std::size_t count = 0;
  bool whole = true;
  for (std::string read; std::getline(written, read); ++count) whole = whole && read == line;
  if (count != expected || !whole) VorellTest::missGoal(state, "the log file does not hold the lines written");
}
BENCHMARK(BM_LogFileWriteLine);

}  // namespace
