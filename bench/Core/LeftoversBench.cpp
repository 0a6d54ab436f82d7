#include "VorellCore/Sidecars/StagedLeftovers.h"
#include "VorellCore/Video/VideoEditStore.h"

#include "tests/Support/BenchmarkGoal.h"
#include "tests/Support/TemporaryFolder.h"

#include <QThreadPool>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Vorell;

constexpr int killedWriters = 600;
// The write beside the leftovers, the first one in that folder included, against the same
// write in an empty folder.
constexpr double mostTimeOverEmpty = 1.5;

// A video in a folder, with the staged sidecars of killed writers beside it: closed files of
// the staged name that nobody holds, as a kill leaves them.
struct VideoBesideLeftovers {
  VorellTest::TemporaryFolder folder;
  fs::path video = folder / "clip.mp4";

  explicit VideoBesideLeftovers(int count) {
    VorellTest::writeFile(video, "movie");
    for (int index = 0; index < count; ++index) {
      const std::string uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
      VorellTest::writeFile(folder / (".vorell-" + uuid + ".json"), R"({"cuts":[[1,2]],"version":1})");
    }
    // On disk as a kill long ago leaves them, so that no write below pays for making them.
    ::sync();
  }

  int stagedLeft() const {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      count += StagedLeftovers::isStagedName(entry.path().filename().string()) ? 1 : 0;
    }
    return count;
  }
};

double secondsOf(clockid_t clock) {
  struct ::timespec now {};
  ::clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// What one read-and-write of the cuts cost, as the video editor makes it: the writing thread's
// processor time (the time waited for the disk left out: on a machine busy with other writers it
// says nothing of ours), its time on the clock, and the processor time of a sweep it set off on
// a worker.
struct WriteCost {
  double writer = 0;
  double clock = 0;
  double sweep = 0;
};

std::optional<WriteCost> cutsWritten(const fs::path& video, double cutStart) {
  const double process = secondsOf(CLOCK_PROCESS_CPUTIME_ID);
  const double thread = secondsOf(CLOCK_THREAD_CPUTIME_ID);
  const double clock = secondsOf(CLOCK_MONOTONIC);
  auto [reading, snapshot] = VideoEditStore::readingAndSnapshot(video);
  const VideoEdit edit{std::vector<VideoEdit::Stretch>{{cutStart, cutStart + 1}}, false};
  if (VideoEditStore::write(edit, video, &snapshot)) return std::nullopt;
  WriteCost cost;
  cost.writer = secondsOf(CLOCK_THREAD_CPUTIME_ID) - thread;
  cost.clock = secondsOf(CLOCK_MONOTONIC) - clock;
  QThreadPool::globalInstance()->waitForDone();
  cost.sweep = secondsOf(CLOCK_PROCESS_CPUTIME_ID) - process - cost.writer;
  return cost;
}

double medianMs(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2] * 1000;
}

// The first and the following cuts writes of a video beside the leftovers of 600 killed
// writers, each against the same write in an empty folder: after the start's sweep (the captures
// folder), or with the first write's scan finding them (another folder; it sweeps on a worker).
// Fails when the writing thread spends more than one and a half times as long beside the
// leftovers (the first write of the second case excepted: it lists them once), or when any is
// left.
void BM_CutsWriteBesideLeftovers(benchmark::State& state) {
  const bool swept = state.range(0) == 1;
  std::vector<double> empty, beside, firstEmpty, firstBeside, firstClockEmpty, firstClockBeside, sweeps;
  for (auto _ : state) {
    VideoBesideLeftovers emptyFolder(0);
    VideoBesideLeftovers withLeftovers(killedWriters);
    if (swept) {
      const double started = secondsOf(CLOCK_PROCESS_CPUTIME_ID);
      if (StagedLeftovers::sweep(withLeftovers.folder.path()).size() != static_cast<std::size_t>(killedWriters)) {
        state.SkipWithError("the start's sweep left leftovers");
      }
      sweeps.push_back(secondsOf(CLOCK_PROCESS_CPUTIME_ID) - started);
    }
    for (int write = 0; write < 20; ++write) {
      const auto inEmpty = cutsWritten(emptyFolder.video, write);
      const auto inLeftovers = cutsWritten(withLeftovers.video, write);
      if (!inEmpty || !inLeftovers) {
        state.SkipWithError("a write failed");
        return;
      }
      (write == 0 ? firstEmpty : empty).push_back(inEmpty->writer);
      (write == 0 ? firstBeside : beside).push_back(inLeftovers->writer);
      if (write == 0) {
        firstClockEmpty.push_back(inEmpty->clock);
        firstClockBeside.push_back(inLeftovers->clock);
        if (!swept) sweeps.push_back(inLeftovers->sweep);
      }
    }
    if (withLeftovers.stagedLeft() != 0) state.SkipWithError("leftovers of killed writers stayed");
    state.SetIterationTime(firstBeside.back());
  }
  state.counters["firstEmptyMs"] = medianMs(firstEmpty);
  state.counters["firstBesideMs"] = medianMs(firstBeside);
  state.counters["laterEmptyMs"] = medianMs(empty);
  state.counters["laterBesideMs"] = medianMs(beside);
  state.counters["firstClockEmptyMs"] = medianMs(firstClockEmpty);
  state.counters["firstClockBesideMs"] = medianMs(firstClockBeside);
  state.counters["sweepMs"] = medianMs(sweeps);
  const double firstRatio = medianMs(firstBeside) / medianMs(firstEmpty);
  const double laterRatio = medianMs(beside) / medianMs(empty);
  if ((swept && firstRatio > mostTimeOverEmpty) || laterRatio > mostTimeOverEmpty) {
    // The message carries the figures: a benchmark that failed prints no counters.
    VorellTest::missGoal(state, "beside 600 leftovers the first write took " + VorellTest::figure(firstRatio) + " (" +
                                    VorellTest::figure(medianMs(firstBeside)) + " ms) and the later ones " +
                                    VorellTest::figure(laterRatio) + " (" + VorellTest::figure(medianMs(beside)) +
                                    " ms) times as long as in an empty folder, over 1.5");
  }
}
BENCHMARK(BM_CutsWriteBesideLeftovers)
    ->ArgName("startSwept")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(7);

}  // namespace
