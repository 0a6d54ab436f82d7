#include "VorellPlatform/Media/CompositionPlayer.h"
#include "VorellPlatform/Media/MediaAsset.h"
#include "tests/Support/BenchmarkGoal.h"
#include "tests/Support/BenchmarkTiming.h"
#include "tests/Support/MovieBench.h"
#include "tests/Support/ProcessorTime.h"
#include "tests/Support/ProgramRun.h"
#include "tests/Support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

// Named apart: the benchmarks of one folder compile in batches.
namespace PlayerBenchmarks {

using namespace Vorell;
using VorellPlatform::Composition;
using VorellPlatform::CompositionPlayer;
using VorellPlatform::MediaAsset;
using VorellTest::BenchmarkClock;
using VorellTest::missGoal;
namespace fs = std::filesystem;

constexpr int width = 1920, height = 1080, frameRate = 60;
constexpr double seconds = 6;
constexpr int bits = 10, square = 48, numberTop = 540;
// The size of the stage's picture in a workbench window on a full-HD screen.
const QSize pictureSize(1280, 720);

void drawNumber(QImage& frame, int number) {
  for (int bit = 0; bit < bits; ++bit) {
    const QRgb colour = (number >> bit) & 1 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    for (int y = numberTop; y < numberTop + square; ++y) {
      std::fill_n(reinterpret_cast<QRgb*>(frame.scanLine(y)) + square * (1 + bit), square, colour);
    }
  }
}

// The frame a picture of the whole frame shows, at any size.
int readNumber(const QImage& picture) {
  if (picture.isNull()) return -1;
  const double scale = static_cast<double>(picture.width()) / width;
  int number = 0;
  for (int bit = 0; bit < bits; ++bit) {
    const QPoint centre(static_cast<int>((square * (1.5 + bit)) * scale),
                        static_cast<int>((numberTop + square / 2.0) * scale));
    if (qGray(picture.pixel(centre)) < 128) number |= 1 << bit;
  }
  return number;
}

// Six seconds of a 1080p60 screen recording with both sound tracks, made by the program's own
// recorder (a key frame every two seconds), once for the run.
struct Recording {
  VorellTest::TemporaryFolder folder;
  fs::path path = folder / "recording-1080p60.mp4";
  std::string problem;
};

const Recording& recording() {
  static Recording take;
  static const bool made = [] {
    take.problem = VorellTest::recordScreenWithSound(take.path, width, height, frameRate, seconds, drawNumber);
    return take.problem.empty();
  }();
  (void)made;
  return take;
}

std::optional<Composition> compositionOf(const VideoEdit& edit) {
  if (!recording().problem.empty()) return std::nullopt;
  auto opened = MediaAsset::open(recording().path);
  if (!std::holds_alternative<MediaAsset>(opened)) return std::nullopt;
  return Composition::make(std::get<MediaAsset>(opened), edit);
}

using VorellTest::percentile95;

// Serves events until the condition holds, sleeping while there are none: the pictures and ticks
// come as events, and a loop that spins would take one of the two cores from the player.
template <typename Condition>
bool waitFor(Condition condition, int milliseconds = 20000) {
  const auto deadline = BenchmarkClock::now() + std::chrono::milliseconds(milliseconds);
  QTimer wakeUp;
  wakeUp.start(20);
  while (!condition()) {
    if (BenchmarkClock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// A player that shows the composition, its picture at a frame.
std::unique_ptr<CompositionPlayer> playerAt(const Composition& composition, double at, int frame) {
  auto player = CompositionPlayer::make();
  if (!player) return nullptr;
  player->setPictureSize(pictureSize);
  player->setComposition(composition);
  player->seek(at);
  if (!waitFor([&] { return readNumber(player->currentPicture()) == frame; })) return nullptr;
  return player;
}

// Thirty frame steps forward and thirty back in the middle of a key-frame interval, each timed
// from the step to its picture on show; the 95th percentile of each way must stay under 50 ms.
// ffmpeg's exact seek to a sample of the same frames is timed beside them.
void BM_PlayerFrameSteps(benchmark::State& state) {
  const auto composition = compositionOf(VideoEdit::original());
  if (!composition) {
    state.SkipWithError(("no recording: " + recording().problem).c_str());
    return;
  }
  state.SetLabel("1080p60, key frames 2 s apart");
  std::vector<double> forward, back, theirs;
  for (auto _ : state) {
    constexpr int first = 180, steps = 30;
    auto player = playerAt(*composition, first / double(frameRate), first);
    if (!player) {
      missGoal(state, "the player did not show the first frame");
      return;
    }
    for (int step = 1; step <= 2 * steps; ++step) {
      const int wanted = step <= steps ? first + step : first + 2 * steps - step;
      const auto started = BenchmarkClock::now();
      player->stepFrames(step <= steps ? 1 : -1);
      if (!waitFor([&] { return readNumber(player->currentPicture()) == wanted; })) {
        missGoal(state, "the step to frame " + std::to_string(wanted) + " never showed it");
        return;
      }
      (step <= steps ? forward : back).push_back(VorellTest::millisecondsBetween(started, BenchmarkClock::now()));
    }
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    for (int wanted = first + 5; !ffmpeg.isEmpty() && wanted < first + steps; wanted += 5) {
      const auto run = VorellTest::runProgram({ffmpeg.toStdString(), "-v", "error", "-ss",
                                               VorellTest::figure((wanted + 0.5) / frameRate), "-i",
                                               recording().path.string(), "-frames:v", "1", "-an", "-f", "null", "-"});
      if (run.succeeded) theirs.push_back(run.wallSeconds * 1000);
    }
  }
  state.counters["forward_p95_ms"] = percentile95(forward);
  state.counters["back_p95_ms"] = percentile95(back);
  state.counters["ffmpeg_exact_seek_p95_ms"] = percentile95(theirs);
  if (percentile95(forward) >= 50 || percentile95(back) >= 50) {
    missGoal(state, "frame steps took " + VorellTest::figure(percentile95(forward)) + " ms forward and " +
                        VorellTest::figure(percentile95(back)) + " ms back (95th percentile); ffmpeg's exact seek " +
                        VorellTest::figure(percentile95(theirs)) + " ms");
  }
}

// 1080p60 played over a cut on two cores: every frame of the edited timeline shown, none
// dropped, and the frame after the cut comes no later than one frame period after it was due.
void BM_PlayerPlaybackOverACut(benchmark::State& state) {
  // The cut takes out 2.0…3.0 s: edited 2.0 s shows recorded frame 180.
  const auto composition = compositionOf(VideoEdit{{{2, 3}}, false});
  if (!composition) {
    state.SkipWithError(("no recording: " + recording().problem).c_str());
    return;
  }
  state.SetLabel("1080p60 on 2 cores, cut at 2…3 s, picture 1280×720");
  const double period = 1000.0 / frameRate;
  long long missing = 0, dropped = 0;
  double cutGap = 0, worstGap = 0, processor = 0, played = 0;
  for (auto _ : state) {
    VorellTest::OnTwoCores cores;
    auto player = playerAt(*composition, 1.0, 60);
    if (!player) {
      missGoal(state, "the player did not show the first frame");
      return;
    }
    struct Shown {
      int frame;
      BenchmarkClock::time_point at;
    };
    std::vector<Shown> shown;
    QObject::connect(player.get(), &CompositionPlayer::pictureChanged, player.get(), [&] {
      const int frame = readNumber(player->currentPicture());
      if (shown.empty() || shown.back().frame != frame) shown.push_back({frame, BenchmarkClock::now()});
    });
    const double processorBefore = VorellTest::processSeconds();
    const auto playedFrom = BenchmarkClock::now();
    player->play();
    waitFor([&] { return player->currentSeconds() >= 3.0 || player->rate() == 0; }, 30000);
    player->pause();
    processor += VorellTest::processSeconds() - processorBefore;
    played += VorellTest::millisecondsBetween(playedFrom, BenchmarkClock::now()) / 1000;
    dropped += player->droppedFrames();
    // The edited timeline's frames in order: 60…119, then 180 and on.
    const auto editedIndex = [](int frame) { return frame < 120 ? frame : frame - 60; };
    for (std::size_t index = 1; index < shown.size(); ++index) {
      const int step = editedIndex(shown[index].frame) - editedIndex(shown[index - 1].frame);
      if (step > 1) missing += step - 1;
      const double gap = VorellTest::millisecondsBetween(shown[index - 1].at, shown[index].at) - period;
      if (shown[index - 1].frame == 119 && shown[index].frame == 180) cutGap = std::max(cutGap, gap);
      // The first picture after play may wait for the sound to start.
      if (index > 1) worstGap = std::max(worstGap, gap);
    }
    if (std::none_of(shown.begin(), shown.end(), [](const Shown& one) { return one.frame == 180; })) cutGap = -1;
  }
  state.counters["missing_frames"] = static_cast<double>(missing);
  state.counters["dropped_frames"] = static_cast<double>(dropped);
  state.counters["cut_gap_ms"] = cutGap;
  state.counters["worst_gap_ms"] = worstGap;
  // The share of one core the whole process took while playing.
  state.counters["processor_share"] = played > 0 ? processor / played : 0;
  if (missing > 0 || dropped > 0 || cutGap > period || cutGap < 0) {
    missGoal(state, std::to_string(missing) + " frames not shown, " + std::to_string(dropped) + " dropped, the cut " +
                        (cutGap < 0 ? std::string("not shown") : VorellTest::figure(cutGap) + " ms late") +
                        " (one period is " + VorellTest::figure(period) + " ms)");
  }
}

}  // namespace PlayerBenchmarks

BENCHMARK(PlayerBenchmarks::BM_PlayerFrameSteps)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PlayerBenchmarks::BM_PlayerPlaybackOverACut)->Unit(benchmark::kMillisecond)->Iterations(1);
