#include "VorellCore/Sidecars/CaptureSidecars.h"
#include "VorellCore/Sidecars/CaptureStore.h"
#include "VorellCore/Sidecars/KeptListing.h"
#include "tests/Support/BenchmarkGoal.h"
#include "tests/Support/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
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

// Naming a capture as the program does, its captures folder's listing kept: beside the same
// naming in an empty folder, in turn in every iteration. The run fails when the full folder's
// median passes twice the empty one's, plus a tenth of a millisecond for the machine's noise.
void newCaptureNameBesideAnEmptyFolder(benchmark::State& state) {
  CapturesFolder& full = folder();
  const VorellTest::TemporaryFolder empty;
  if (!Vorell::KeptListing::keep(full.path)) {
    state.SkipWithError("the captures folder's listing cannot be kept here");
    return;
  }
  const Vorell::CaptureStore fullStore(full.path);
  const Vorell::CaptureStore emptyStore(empty.path());
  std::vector<double> fullTimes;
  std::vector<double> emptyTimes;
  const auto timed = [](const Vorell::CaptureStore& store, std::vector<double>& times) {
    const auto start = std::chrono::steady_clock::now();
    auto url = store.newCaptureURL("2026-12-16 04.00.00", "png", false);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    return std::holds_alternative<std::filesystem::path>(url) &&
           std::get<std::filesystem::path>(url).filename() == "2026-12-16 04.00.00.png";
  };
  for (auto _ : state) {
    if (!timed(fullStore, fullTimes) || !timed(emptyStore, emptyTimes)) {
      state.SkipWithError("a wrong name was given");
      break;
    }
    state.SetIterationTime(fullTimes.back() / 1000);
  }
  Vorell::KeptListing::stopKeeping();
  if (fullTimes.empty()) return;
  std::ranges::sort(fullTimes);
  std::ranges::sort(emptyTimes);
  const double fullMedian = fullTimes[fullTimes.size() / 2];
  const double emptyMedian = emptyTimes[emptyTimes.size() / 2];
  state.counters["full_median_ms"] = fullMedian;
  state.counters["empty_median_ms"] = emptyMedian;
  state.counters["entries"] = 2.0 * CapturesFolder::captures;
  if (fullMedian > 2 * emptyMedian + 0.1) {
    VorellTest::missGoal(state, "naming beside " + std::to_string(2 * CapturesFolder::captures) + " entries took " +
                                    VorellTest::figure(fullMedian) + " ms against " + VorellTest::figure(emptyMedian) +
                                    " ms in an empty folder");
  }
}

BENCHMARK(newCaptureNameBesideAnEmptyFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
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
