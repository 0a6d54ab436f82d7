#include "VorellCore/Marks/AnnotationStorageFiles.h"

#include "tests/Support/TemporaryFolder.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <set>
#include <string>

namespace {

std::atomic<std::size_t> heldBytes{0};
std::atomic<std::size_t> peakBytes{0};

void noteAllocated(std::size_t size) {
  const std::size_t now = heldBytes.fetch_add(size, std::memory_order_relaxed) + size;
  std::size_t seen = peakBytes.load(std::memory_order_relaxed);
  while (now > seen && !peakBytes.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {}
}

}  // namespace

// Every other form of new and delete of the standard library ends in these.
void* operator new(std::size_t size) {
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (!memory) throw std::bad_alloc();
  noteAllocated(::malloc_usable_size(memory));
  return memory;
}

void operator delete(void* memory) noexcept {
  if (!memory) return;
  heldBytes.fetch_sub(::malloc_usable_size(memory), std::memory_order_relaxed);
  std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
  operator delete(memory);
}

namespace {

// The most bytes held by C++ allocations at once while one lives, above what was held when it
// began. This program counts every allocation for it.
class AllocationPeak {
public:
  AllocationPeak() : start_(heldBytes.load()) { peakBytes.store(start_); }
  std::size_t bytes() const { return peakBytes.load() - start_; }

private:
  std::size_t start_;
};

namespace fs = std::filesystem;
using namespace Vorell;

constexpr std::int64_t mebibyte = 1024 * 1024;

// A sidecar of about `size` bytes whose bulk is one entry this version does not understand,
// holding a long array of numbers: what a later version might write, and the worst case for
// the memory a read takes.
std::string sidecarWithLongUnknownEntry(std::int64_t size) {
  const std::string head = R"({"annotations":[{"hides":false,"points":[)";
  const std::string tail = "]}],\"version\":1}";
  std::string bytes = head;
  bytes.reserve(static_cast<std::size_t>(size));
  for (int value = 0; static_cast<std::int64_t>(bytes.size() + tail.size()) < size - 12; ++value) {
    bytes += std::to_string(value % 1000);
    bytes += ',';
  }
  bytes += "0";
  return bytes + tail;
}

struct Sidecar {
  VorellTest::TemporaryFolder folder;
  fs::path media;
  std::string bytes;

  explicit Sidecar(std::int64_t size) {
    media = folder / "shot.png";
    std::ofstream(media) << "picture";
    bytes = sidecarWithLongUnknownEntry(size);
    std::ofstream(AnnotationStorage::sidecarURL(media), std::ios::binary) << bytes;
  }
};

void reportPeak(benchmark::State& state, std::size_t peak, std::size_t bytes) {
  state.counters["peakMiB"] = static_cast<double>(peak) / mebibyte;
  state.counters["peakPerByte"] = static_cast<double>(peak) / static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// The yardstick: nlohmann's own parse of the same bytes into its own tree.
void BM_SidecarParseByNlohmann(benchmark::State& state) {
  const std::string bytes = sidecarWithLongUnknownEntry(state.range(0) * mebibyte);
  std::size_t peak = 0;
  for (auto _ : state) {
    const AllocationPeak measure;
    auto tree = nlohmann::json::parse(bytes, nullptr, false);
    if (tree.is_discarded()) state.SkipWithError("not JSON");
    benchmark::DoNotOptimize(tree);
    peak = std::max(peak, measure.bytes());
  }
  reportPeak(state, peak, bytes.size());
}

// Decoding the same bytes into the marks document.
void BM_SidecarDecode(benchmark::State& state) {
  const std::string bytes = sidecarWithLongUnknownEntry(state.range(0) * mebibyte);
  std::size_t peak = 0;
  for (auto _ : state) {
    const AllocationPeak measure;
    const auto found = AnnotationStorage::decodeFile(bytes);
    if (!std::holds_alternative<AnnotationStorage::File>(found)) state.SkipWithError("did not decode");
    peak = std::max(peak, measure.bytes());
  }
  reportPeak(state, peak, bytes.size());
}

// The whole read the editor makes: every candidate name read and checked, decided, decoded
// through a reader (which keeps the bytes and the document), and turned into the reading.
void BM_SidecarReadFromDisk(benchmark::State& state) {
  const Sidecar sidecar(state.range(0) * mebibyte);
  std::size_t peak = 0;
  for (auto _ : state) {
    const AllocationPeak measure;
    {
      AnnotationStorage::Reader reader;
      auto [reading, snapshot] = reader.readingAndSnapshot(sidecar.media);
      if (!std::holds_alternative<AnnotationStorage::Read>(reading)) state.SkipWithError("not read");
      benchmark::DoNotOptimize(snapshot);
      peak = std::max(peak, measure.bytes());
    }
  }
  reportPeak(state, peak, sidecar.bytes.size());
}

BENCHMARK(BM_SidecarParseByNlohmann)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SidecarDecode)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SidecarReadFromDisk)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Two programs writing one picture's marks in turns: each round reads the marks, adds one and
// writes them over what it read. Gives the rounds both programs finished per second and how
// many of the writes they were told had succeeded were later missing.
void BM_SidecarWritesOfTwoPrograms(benchmark::State& state) {
  const int rounds = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const Sidecar sidecar(1024);
    fs::remove(AnnotationStorage::sidecarURL(sidecar.media));
    const auto begun = std::chrono::steady_clock::now();
    pid_t writers[2];
    int pipes[2][2];
    for (int writer = 0; writer < 2; ++writer) {
      if (::pipe(pipes[writer]) != 0) state.SkipWithError("no pipe");
      writers[writer] = ::fork();
      if (writers[writer] == 0) {
        std::string written;
        for (int round = 0; round < rounds; ++round) {
          auto [reading, baseline] = AnnotationStorage::readingAndSnapshot(sidecar.media);
          std::vector<SharedAnnotation> marks;
          if (const auto* read = std::get_if<AnnotationStorage::Read>(&reading)) marks = read->edit.annotations;
          const Annotation added(Annotation::Step{{double(round), 1}}, AnnotationStyle::standard());
          marks.push_back(added);
          if (!AnnotationStorage::write(marks, std::nullopt, sidecar.media, nullptr, &baseline)) {
            written += added.id().toString(QUuid::WithoutBraces).toStdString() + "\n";
          }
        }
        const ssize_t count = ::write(pipes[writer][1], written.data(), written.size());
        ::_exit(count == static_cast<ssize_t>(written.size()) ? 0 : 1);
      }
      ::close(pipes[writer][1]);
    }
    std::set<std::string> reported;
    for (int writer = 0; writer < 2; ++writer) {
      std::string text;
      char buffer[65536];
      ssize_t count = 0;
      while ((count = ::read(pipes[writer][0], buffer, sizeof buffer)) > 0) text.append(buffer, count);
      ::close(pipes[writer][0]);
      ::waitpid(writers[writer], nullptr, 0);
      for (std::size_t start = 0, end = 0; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        reported.insert(text.substr(start, end - start));
      }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    std::size_t lost = reported.size();
    for (const SharedAnnotation& mark : AnnotationStorage::annotations(sidecar.media)) {
      lost -= reported.count(mark->id().toString(QUuid::WithoutBraces).toStdString());
    }
    state.counters["roundsPerSecond"] = 2 * rounds / seconds;
    state.counters["succeeded"] = static_cast<double>(reported.size());
    state.counters["lost"] = static_cast<double>(lost);
    if (lost != 0) state.SkipWithError("a write reported as done was lost");
  }
}
BENCHMARK(BM_SidecarWritesOfTwoPrograms)->Arg(500)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
