/*
 * Times the content proof of one 200 MB file, with a single reader and with the default number,
 * beside the sha256sum tool on the same file. The benchmarks share that file, which is made at
 * first use and outside the timed loops. The proof benchmarks also check that the proof stays the
 * same from round to round. The tool's benchmark first rebuilds the proof with split and
 * sha256sum, and is timed only if both agree.
 */
#include "VorellCore/Document/CaptureContentProof.h"

#include "tests/Support/BenchmarkGoal.h"
#include "tests/Support/BenchmarkReporting.h"
#include "tests/Support/ProcessorTime.h"
#include "tests/Support/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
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
    // A xorshift generator: the state must not start at zero, or it would stay zero. The fixed
    // start gives the same bytes in every run.
    std::uint32_t state = 2463534242u;
    // The stream is local to the constructor, so the file is flushed and closed before anyone can
    // read it through media().
    std::ofstream out(path, std::ios::binary);
    for (std::size_t written = 0; written < bytes; written += block.size()) {
      for (char& byte : block) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state);
      }
      // The last block is cut to fit: 190 full blocks make 199,229,440 bytes, and the 191st writes
      // the remaining 770,560.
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

// Without a value for readers, the number is left to CaptureContentProof::make.
void proofWithReaders(benchmark::State& state, std::optional<int> readers) {
  const auto& file = media();
  // Read once, before the timing; it holds for all rounds because nothing here changes the file
  // after it is made.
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
    // Each proof is compared with the one from the round before, so a single differing round ends
    // the benchmark with an error.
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
// Measured on the clock, because the processor time of the benchmark's own thread would leave out
// work done on other threads.
BENCHMARK(BM_ContentProofAllReaders)->Unit(benchmark::kMillisecond)->UseRealTime();

// The system adds a child here only once it has ended and been waited for. The figure is a total
// for the whole process, so callers take the difference of two readings.
double childrenProcessorSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  return VorellTest::usageSeconds(usage);
}

// Runs a shell command and gives its standard output; none when it fails.
std::optional<std::string> outputOf(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string output;
  char block[4096];
  // The output is read to its end before pclose, so that the command is not cut off while it still
  // writes.
  for (std::size_t read; (read = std::fread(block, 1, sizeof block, pipe)) > 0;) output.append(block, read);
  // Waits for the shell and gives its exit status; this wait is also what lets
  // childrenProcessorSeconds see the command's time.
  if (::pclose(pipe) != 0) return std::nullopt;
  return output;
}

// The proof of the file made by the system's tools: sha256sum of every chunk (split cuts the
// file), then sha256sum of the size, the chunk size and those digests, as the proof combines
// them. Empty when a tool failed.
std::string proofBySha256sum(const fs::path& file, const fs::path& scratch) {
  // Split starts one sha256sum per chunk, in file order, and each prints one line, so the lines
  // below follow the order of the chunks.
  const auto chunks = outputOf("split -b " + std::to_string(CaptureContentProof::chunkSize) + " --filter=sha256sum '" +
                               file.string() + "'");
  if (!chunks) return {};
  std::string combined;
  for (const std::int64_t value : {std::int64_t(fs::file_size(file)), CaptureContentProof::chunkSize}) {
    // Eight bytes, lowest first: 200,000,000 is 0x0BEBC200 and becomes 00 C2 EB 0B 00 00 00 00.
    for (int index = 0; index < 8; ++index)
      combined.push_back(static_cast<char>((std::uint64_t(value) >> (8 * index)) & 0xff));
  }
  std::istringstream lines(*chunks);
  for (std::string line; std::getline(lines, line);) {
    // A line holds 64 hex digits and then a name; a shorter one is no digest.
    if (line.size() < 64) return {};
    // Two digits make one byte, so the 64 digits of a chunk add 32 raw bytes.
    for (std::size_t at = 0; at < 64; at += 2)
      combined.push_back(static_cast<char>(std::stoi(line.substr(at, 2), nullptr, 16)));
  }
  const fs::path combinedFile = scratch / "combined";
  // The unnamed stream closes the file here, before sha256sum opens it.
  std::ofstream(combinedFile, std::ios::binary).write(combined.data(), std::streamsize(combined.size()));
  const auto sum = outputOf("sha256sum '" + combinedFile.string() + "'");
  return sum && sum->size() >= 64 ? sum->substr(0, 64) : std::string();
}

// The system's own one-pass digest of the same file, for comparison; before it is timed, the
// proof is made again with the system's tools and must match the program's.
void BM_Sha256sumOfTheSameFile(benchmark::State& state) {
  const auto& file = media();
  const auto proof = CaptureContentProof::make(file.path, CaptureSourceState::read(file.path, {}, 0));
  const VorellTest::TemporaryFolder scratch;
  const std::string expected = proofBySha256sum(file.path, scratch.path());
  // A proof that could not be made and a failed tool count as a mismatch too, so nothing is timed
  // without a confirmed proof.
  if (!proof || expected.empty() || proof->hex() != expected) {
    VorellTest::missGoal(state, "the content proof is not the one sha256sum gives (" +
                                    (proof ? proof->hex() : std::string("none")) + " against " + expected + ")");
    return;
  }
  const std::string command = "sha256sum '" + file.path.string() + "'";
  // The tool's processor time: the children waited for (the shell and sha256sum) only.
  const double before = childrenProcessorSeconds();
  for (auto _ : state) {
    const auto sum = outputOf(command);
    if (!sum || sum->size() < 64) {
      state.SkipWithError("sha256sum failed");
      return;
    }
    benchmark::DoNotOptimize(sum);
  }
  // The first reading was taken after the check above, so the time of its split and sha256sum runs
  // is not included.
  VorellTest::setToolProcessorSeconds(state, childrenProcessorSeconds() - before);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(LargeMedia::bytes));
}
BENCHMARK(BM_Sha256sumOfTheSameFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
