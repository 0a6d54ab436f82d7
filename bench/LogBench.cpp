#include "VorellCore/Log/LogFile.h"
#include "VorellCore/Log/Logger.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

std::filesystem::path makeFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vorell-bench-XXXXXX").string();
  return ::mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::temp_directory_path();
}

// Masking, formatting and the ring: the cost every line pays.
void BM_LogLineToTheRing(benchmark::State& state) {
  Vorell::Logger logger({std::nullopt, "/home/ann", {}, {}});
  const std::string text = "capture: saved /home/ann/Pictures/Vorell/2026-12-16 03.50.32.png";
  for (auto _ : state) logger.log(text);
}
BENCHMARK(BM_LogLineToTheRing);

// One line written to this run's file.
void BM_LogFileWriteLine(benchmark::State& state) {
  auto folder = makeFolder();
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
  file.reset();
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LogFileWriteLine);

}  // namespace
