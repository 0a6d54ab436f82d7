#include "VorellCore/Log/LogFile.h"
#include "VorellCore/Log/Logger.h"

#include "tests/Support/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Masking, formatting and the ring: the cost every line pays.
void BM_LogLineToTheRing(benchmark::State& state) {
  Vorell::Logger logger({std::nullopt, "/home/ann", {}, {}});
  const std::string text = "capture: saved /home/ann/Pictures/Vorell/2026-12-16 03.50.32.png";
  for (auto _ : state) logger.log(text);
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
}
BENCHMARK(BM_LogFileWriteLine);

}  // namespace
