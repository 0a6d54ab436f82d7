#include "VorellCore/Sidecars/CaptureSidecars.h"
#include "VorellCore/Sidecars/CaptureStore.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Vorell::CaptureItem;

// A captures folder of 10,000 pictures, each with its marks sidecar, made once per run.
class CapturesFolder {
public:
  static constexpr int captures = 10'000;

  CapturesFolder() {
    std::string pattern = (fs::temp_directory_path() / "vorell-bench-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
    for (int index = 0; index < captures; ++index) {
      char name[64];
      std::snprintf(name, sizeof name, "2025-%02d-%02d %02d.%02d.%02d", 1 + index / 2000, 1 + index / 100 % 20,
                    index / 60 % 24, index % 60, index % 59);
      std::string stem = std::string(name) + " (" + std::to_string(index) + ")";
      std::ofstream(path / (stem + ".png")) << "png";
      std::ofstream(path / (stem + ".vorell.json")) << "{}";
    }
  }
  ~CapturesFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }

  fs::path path;
};

CapturesFolder& folder() {
  static CapturesFolder shared;
  return shared;
}

void assessNewCaptureName(benchmark::State& state) {
  const fs::path media = folder().path / "2026-12-16 04.00.00.png";
  for (auto _ : state) {
    auto answer = Vorell::CaptureSidecars::assess({media}, CaptureItem::Kind::image);
    benchmark::DoNotOptimize(answer);
  }
  state.counters["entries"] = 2.0 * CapturesFolder::captures;
}

void hasSidecarsOf(benchmark::State& state, const char* name) {
  const fs::path media = folder().path / name;
  for (auto _ : state) {
    auto answer = Vorell::CaptureSidecars::hasSidecars(media, CaptureItem::Kind::image);
    benchmark::DoNotOptimize(answer);
  }
  state.counters["entries"] = 2.0 * CapturesFolder::captures;
}

// The floor under every scan: one listing of the folder.
void listCapturesFolder(benchmark::State& state) {
  // The folder is made before the clock runs, not in the first timed listing.
  const fs::path& path = folder().path;
  for (auto _ : state) {
    auto listing = Vorell::CaptureSidecars::listFolder(path);
    benchmark::DoNotOptimize(listing);
  }
}

// On a shared machine other work inflates the mean; the fastest repetition shows the scan's own cost.
double fastest(const std::vector<double>& times) {
  return *std::min_element(times.begin(), times.end());
}

// The whole naming of a new capture: its own names, its sidecar names and the folder scan.
void newCaptureName(benchmark::State& state) {
  Vorell::CaptureStore store(folder().path);
  for (auto _ : state) {
    auto url = store.newCaptureURL("2026-12-16 04.00.00", "png", false);
    benchmark::DoNotOptimize(url);
  }
  state.counters["entries"] = 2.0 * CapturesFolder::captures;
}

BENCHMARK(listCapturesFolder)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", fastest);
BENCHMARK(newCaptureName)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", fastest);
BENCHMARK(assessNewCaptureName)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(hasSidecarsOf, newCaptureName, "2026-12-16 04.00.00.png")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", fastest);
BENCHMARK_CAPTURE(hasSidecarsOf, existingCapture, "2025-01-01 00.00.00 (0).png")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", fastest);

}  // namespace
