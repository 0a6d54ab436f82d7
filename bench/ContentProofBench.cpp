#include "VorellCore/Document/CaptureContentProof.h"

#include "tests/Support/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Vorell::CaptureContentProof;
using Vorell::CaptureSourceState;

// A 200 MB media file of varied bytes, made once per run.
class LargeMedia {
public:
  static constexpr std::size_t bytes = 200'000'000;

  LargeMedia() {
    path = folder / "large.png";
    std::vector<char> block(1 << 20);
    std::uint32_t state = 2463534242u;
    std::ofstream out(path, std::ios::binary);
    for (std::size_t written = 0; written < bytes; written += block.size()) {
      for (char& byte : block) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state);
      }
      out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), bytes - written)));
    }
  }
  VorellTest::TemporaryFolder folder;
  fs::path path;
};

const LargeMedia& media() {
  static const LargeMedia made;
  return made;
}

void proofWithReaders(benchmark::State& state, std::optional<int> readers) {
  const auto& file = media();
  const auto expected = CaptureSourceState::read(file.path, {}, 0);
  CaptureContentProof::Options options;
  options.readers = readers;
  std::optional<CaptureContentProof> first;
  for (auto _ : state) {
    auto proof = CaptureContentProof::make(file.path, expected, options);
    if (!proof) {
      state.SkipWithError("no proof was made");
      return;
    }
    if (first && *first != *proof) {
      state.SkipWithError("the proof changed between runs");
      return;
    }
    first = proof;
    benchmark::DoNotOptimize(proof);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(LargeMedia::bytes));
  state.counters["readers"] = readers.value_or(CaptureContentProof::readerCount(
      CaptureContentProof::chunkCount(LargeMedia::bytes), CaptureContentProof::availableProcessors()));
}

void BM_ContentProofOneReader(benchmark::State& state) {
  proofWithReaders(state, 1);
}
BENCHMARK(BM_ContentProofOneReader)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ContentProofAllReaders(benchmark::State& state) {
  proofWithReaders(state, std::nullopt);
}
BENCHMARK(BM_ContentProofAllReaders)->Unit(benchmark::kMillisecond)->UseRealTime();

// The system's own one-pass digest of the same file, for comparison.
void BM_Sha256sumOfTheSameFile(benchmark::State& state) {
  const auto& file = media();
  const std::string command = "sha256sum '" + file.path.string() + "'";
  for (auto _ : state) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
      state.SkipWithError("sha256sum could not be started");
      return;
    }
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    if (::pclose(pipe) != 0 || !read || std::string(line).size() < 64) {
      state.SkipWithError("sha256sum failed");
      return;
    }
    benchmark::DoNotOptimize(line);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(LargeMedia::bytes));
}
BENCHMARK(BM_Sha256sumOfTheSameFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
