/*
 * Times the program's checking and signing of a 150 MB archive against openssl runs doing the same
 * work on the same files. Both benchmarks share one Release, which writes a random archive and a
 * key pair on first use. In each round openssl runs first as a process of its own, then our side
 * runs in this thread while PeakMemory samples from a second one. Beside gathers both sides'
 * figures, and its report compares their medians, so at least one full round must come before it.
 */
#include "tests/Support/BenchmarkGoal.h"
#include "tests/Support/ProgramRun.h"
#include "tests/Support/TemporaryFolder.h"
#include "VorellCore/Updates/TrialFeed.h"
#include "VorellPlatform/Updates/UpdateInstaller.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A release archive of this size is signed and checked against OpenSSL's own tool, which reads
// the whole file into memory first.
constexpr std::size_t archiveBytes = 150u * 1000 * 1000;
// Repeats inside a single benchmark iteration. Being odd, five gives the median a true middle
// value.
constexpr int rounds = 5;
// A copy of the archive in memory would pass this many times over.
constexpr double copiedMegabytes = 16;

// The folder is declared first because the paths after it are built from it, and members are
// initialised in order of declaration.
struct Release {
  VorellTest::TemporaryFolder folder;
  fs::path archive = folder / "release.tar.gz";
  fs::path privatePem = folder / "key.pem";
  fs::path publicPem = folder / "public.pem";
  fs::path signature = folder / "release.sig";
  QByteArray privateKey = QByteArray(32, '\x2a');
  QByteArray publicKey;

  Release() {
    {
      std::ofstream out(archive, std::ios::binary);
      std::vector<quint32> block(1 << 20);
      // Each pass writes 4,194,304 random bytes, and the last only what is left: 35 full blocks
      // make 146,800,640 bytes, so the 36th writes 3,199,360. The file then has exactly
      // archiveBytes, the length the check is given and the mapping spans.
      for (std::size_t written = 0; written < archiveBytes; written += block.size() * sizeof(quint32)) {
        QRandomGenerator::global()->fillRange(block.data(), block.size());
        const std::size_t size = std::min(archiveBytes - written, block.size() * sizeof(quint32));
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(size));
      }
    }
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                     reinterpret_cast<const unsigned char*>(privateKey.constData()), 32),
        &EVP_PKEY_free);
    FILE* out = std::fopen(privatePem.c_str(), "w");
    // No cipher and no passphrase: the key is written unencrypted, so openssl can read it without
    // asking.
    PEM_write_PrivateKey(out, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(out);
    out = std::fopen(publicPem.c_str(), "w");
    PEM_write_PUBKEY(out, key.get());
    std::fclose(out);
    // The raw public key is derived by the feed's code, not read from the PEM file. The check of
    // openssl's signature therefore also fails if the two sides derive different keys.
    publicKey = QByteArray::fromBase64(Vorell::TrialFeed::publicKeyText(privateKey)->toLatin1());
  }

  // Built on the first call and kept until the process ends, so the archive is generated once for
  // both benchmarks. Each signing by openssl overwrites the same signature file.
  static Release& shared() {
    static Release release;
    return release;
  }
};

// Processor time decides: the machine is shared, and the wall clock of either side mostly
// measures who else runs. Wall times are reported beside.
double threadProcessorMilliseconds() {
  // Counts the calling thread only, which leaves PeakMemory's sampler out of the figure. For
  // example 2 s and 500,000,000 ns give 2,500 ms.
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The highest resident memory of this process while the work runs, above what it held before,
// split into memory of its own and pages of mapped files.
class PeakMemory {
public:
  // The base is sampled before the thread starts, so the peaks are growth from this moment and
  // never fall below zero.
  PeakMemory() : base_(sample()) {
    sampler_ = std::thread([this] {
      // Only this thread writes the peaks, so a separate load and store lose nothing. A rise that
      // comes and goes between two samples is missed.
      while (!done_) {
        const Sample now = sample();
        peakOwn_ = std::max(peakOwn_.load(), now.own - base_.own);
        peakMapped_ = std::max(peakMapped_.load(), now.mapped - base_.mapped);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
    });
  }
  // Covers rounds left early: destroying a thread that is still joinable would end the program.
  // After an explicit stop the joinable test makes this second call do nothing.
  ~PeakMemory() { stop(); }
  void stop() {
    done_ = true;
    if (sampler_.joinable()) sampler_.join();
  }
  double ownMegabytes() const { return peakOwn_ / 1e6; }
  double mappedMegabytes() const { return peakMapped_ / 1e6; }

private:
  struct Sample {
    double own = 0;
    double mapped = 0;
  };
  static Sample sample() {
    // The fields count pages, and shared is the part of resident backed by files or shared memory.
    // With 4,096-byte pages, 5,000 resident and 3,000 shared give 8,192,000 bytes of its own and
    // 12,288,000 mapped.
    std::ifstream statm("/proc/self/statm");
    double size = 0, resident = 0, shared = 0;
    statm >> size >> resident >> shared;
    const double page = static_cast<double>(sysconf(_SC_PAGESIZE));
    return {(resident - shared) * page, shared * page};
  }

  Sample base_;
  std::atomic<bool> done_ = false;
  std::atomic<double> peakOwn_ = 0;
  std::atomic<double> peakMapped_ = 0;
  std::thread sampler_;
};

// Takes a copy, so the caller's rounds keep their order. The list must not be empty; an even count
// gives the upper of the two middle values, the third of four.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// An openssl run as the rows compare it, in milliseconds.
struct ToolRun {
  bool succeeded = false;
  double milliseconds = 0;
  double processorMilliseconds = 0;
  double peakMegabytes = 0;
};

ToolRun runTool(std::vector<std::string> arguments) {
  const VorellTest::ProgramRun run = VorellTest::runProgram(std::move(arguments));
  return {run.succeeded, run.wallSeconds * 1e3, run.processorSeconds * 1e3, run.peakMegabytes};
}

// Both sides' figures over the rounds: ours timed in this thread, openssl's from its process.
struct Beside {
  // The first two hold processor time and the last two wall time, all in milliseconds.
  std::vector<double> ours, tools, oursWall, toolsWall;
  double toolPeak = 0;

  void addTool(const ToolRun& tool) {
    tools.push_back(tool.processorMilliseconds);
    toolsWall.push_back(tool.milliseconds);
    toolPeak = std::max(toolPeak, tool.peakMegabytes);
  }
  void addOurs(double processorMilliseconds, double wallMilliseconds) {
    ours.push_back(processorMilliseconds);
    oursWall.push_back(wallMilliseconds);
  }
  // The counters of both sides, and the goal: no more processor time than openssl.
  void report(benchmark::State& state, double ownPeak, const std::string& work) const {
    state.counters["oursCpuMs"] = median(ours);
    state.counters["opensslCpuMs"] = median(tools);
    state.counters["oursWallMs"] = median(oursWall);
    state.counters["opensslWallMs"] = median(toolsWall);
    state.counters["ownPeakMB"] = ownPeak;
    state.counters["opensslPeakMB"] = toolPeak;
    // Only processor time is judged here; wall times and memory are merely reported.
    if (median(ours) > median(tools)) {
      VorellTest::missGoal(state, work + " took " + std::to_string(median(ours)) + " ms of processor time, openssl " +
                                      std::to_string(median(tools)) + " ms");
    }
  }
};

// Checking a downloaded release: its length, then its signature over the whole mapped file.
void BM_UpdateArchiveCheck(benchmark::State& state) {
  Release& release = Release::shared();
  // Signed once, outside the timed rounds, so that our check is tried on a signature it did not
  // make itself.
  const ToolRun signing = runTool({"openssl", "pkeyutl", "-sign", "-inkey", release.privatePem.string(), "-rawin",
                                   "-in", release.archive.string(), "-out", release.signature.string()});
  if (!signing.succeeded) {
    state.SkipWithError("openssl could not sign the archive");
    return;
  }
  std::ifstream in(release.signature, std::ios::binary);
  const std::string signature((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  Beside figures;
  double own = 0, mapped = 0;
  for (auto _ : state) {
    for (int round = 0; round < rounds; ++round) {
      const ToolRun tool = runTool({"openssl", "pkeyutl", "-verify", "-pubin", "-inkey", release.publicPem.string(),
                                    "-rawin", "-in", release.archive.string(), "-sigfile", release.signature.string()});
      if (!tool.succeeded) {
        state.SkipWithError("openssl did not accept its own signature");
        return;
      }
      figures.addTool(tool);

      // Started after openssl has ended and before the clocks are read, so neither the base sample
      // nor the thread's start is timed.
      PeakMemory peak;
      const double processorStarted = threadProcessorMilliseconds();
      const auto started = Clock::now();
      const auto failure = VorellPlatform::UpdateInstaller::checkArchive(
          release.archive, archiveBytes, QByteArrayView(signature.data(), static_cast<qsizetype>(signature.size())),
          release.publicKey);
      figures.addOurs(threadProcessorMilliseconds() - processorStarted,
                      std::chrono::duration<double, std::milli>(Clock::now() - started).count());
      // Joins the sampler before the peaks are read, so they can no longer change.
      peak.stop();
      own = std::max(own, peak.ownMegabytes());
      mapped = std::max(mapped, peak.mappedMegabytes());
      if (failure) {
        state.SkipWithError(("a good archive was refused: " + failure->detail).c_str());
        return;
      }
    }
    // The same check must refuse a signature of other bytes.
    std::string wrong = signature;
    // One flipped bit keeps the signature's length, so a refusal can't be owed to a wrong size. An
    // empty result from the check means the archive was accepted.
    wrong[0] = static_cast<char>(wrong[0] ^ 1);
    if (!VorellPlatform::UpdateInstaller::checkArchive(
            release.archive, archiveBytes, QByteArrayView(wrong.data(), static_cast<qsizetype>(wrong.size())),
            release.publicKey)) {
      state.SkipWithError("a wrong signature was accepted");
      return;
    }
  }
  state.counters["mappedPeakMB"] = mapped;
  figures.report(state, own, "checking");
  // A full copy would show as about 150 MB, far above the 16 allowed; pages of the mapped file are
  // counted apart. The test is left out once the run carries an error.
  if (!state.error_occurred() && own > copiedMegabytes) {
    VorellTest::missGoal(state, "checking held " + std::to_string(own) + " MB of its own: the archive was copied");
  }
}
BENCHMARK(BM_UpdateArchiveCheck)->Iterations(1)->Unit(benchmark::kMillisecond);

// Signing a release for the feed: the feed writer's signature of the mapped archive.
void BM_UpdateArchiveSign(benchmark::State& state) {
  Release& release = Release::shared();
  Beside figures;
  double own = 0;
  for (auto _ : state) {
    for (int round = 0; round < rounds; ++round) {
      const ToolRun tool = runTool({"openssl", "pkeyutl", "-sign", "-inkey", release.privatePem.string(), "-rawin",
                                    "-in", release.archive.string(), "-out", release.signature.string()});
      if (!tool.succeeded) {
        state.SkipWithError("openssl could not sign the archive");
        break;
      }
      figures.addTool(tool);

      PeakMemory peak;
      // Timed from the file, as the tool's time is: mapped, then signed where it lies.
      const double processorStarted = threadProcessorMilliseconds();
      const auto started = Clock::now();
      const int descriptor = ::open(release.archive.c_str(), O_RDONLY | O_CLOEXEC);
      // A failed open is caught here too, since mapping descriptor -1 fails. The mapping stays
      // valid after the descriptor is closed.
      void* mapping = ::mmap(nullptr, archiveBytes, PROT_READ, MAP_PRIVATE, descriptor, 0);
      ::close(descriptor);
      if (mapping == MAP_FAILED) {
        state.SkipWithError("the archive could not be mapped");
        break;
      }
      ::madvise(mapping, archiveBytes, MADV_SEQUENTIAL);
      // The view points straight into the mapping, so unmapping has to wait until the signature is
      // made.
      const auto made = Vorell::TrialFeed::signature(
          QByteArrayView(static_cast<const char*>(mapping), static_cast<qsizetype>(archiveBytes)), release.privateKey);
      ::munmap(mapping, archiveBytes);
      figures.addOurs(threadProcessorMilliseconds() - processorStarted,
                      std::chrono::duration<double, std::milli>(Clock::now() - started).count());
      peak.stop();
      own = std::max(own, peak.ownMegabytes());
      // The same signature as OpenSSL's: Ed25519 signatures are deterministic.
      std::ifstream in(release.signature, std::ios::binary);
      const std::string theirs((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const auto* text = std::get_if<QString>(&made);
      // The file holds 64 raw bytes and the feed's signature is text, so openssl's is encoded
      // first, to 88 characters. A result that holds no text counts as a difference.
      if (!text || text->toLatin1() != QByteArray::fromStdString(theirs).toBase64()) {
        state.SkipWithError("the feed writer's signature differs from openssl's");
        break;
      }
    }
  }
  // A failure in the first round can leave either list empty, and the median of an empty list
  // would read past its end.
  if (figures.ours.empty() || figures.tools.empty()) return;
  figures.report(state, own, "signing");
}
BENCHMARK(BM_UpdateArchiveSign)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
