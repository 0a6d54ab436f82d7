#include "VorellApp/Editor/VideoBubbleFrames.h"
#include "VorellApp/Editor/VideoFilmstrip.h"
#include "VorellApp/Editor/VideoWorkbench.h"
#include "VorellCore/Capture/PixelSize.h"
#include "VorellCore/Recording/MovieSink.h"
#include "VorellCore/Video/Filmstrip.h"
#include "VorellPlatform/Media/Composition.h"
#include "VorellPlatform/Media/FrameGenerator.h"
#include "VorellPlatform/Media/MediaAsset.h"
#include "VorellPlatform/Recording/MovieWriter.h"
#include "tests/Support/BenchmarkGoal.h"
#include "tests/Support/BenchmarkTiming.h"
#include "tests/Support/ProgramRun.h"

#include <QColor>
#include <QImage>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

// Named apart: the benchmarks of one folder compile in batches.
namespace VideoWorkbenchBenchmarks {

using namespace Vorell;
using VorellPlatform::Composition;
using VorellPlatform::FrameGenerator;
using VorellPlatform::MediaAsset;
using VorellPlatform::MovieWriter;
using VorellTest::BenchmarkClock;
using VorellTest::missGoal;
namespace fs = std::filesystem;

constexpr int width = 1920, height = 1080, frameRate = 30;
constexpr double seconds = 600;
// The timeline of a workbench window on a full-HD screen.
constexpr double timelineWidth = 1300;

// The colour of the screen at a moment: it goes round the colour wheel once in the ten minutes,
// so a picture tells its moment to within a few seconds at any size.
QColor colourAt(double time) {
  return QColor::fromHsvF(std::fmod(time / seconds, 1.0) * 0.9, 0.8, 0.9);
}

// Ten minutes of a 1080p screen recording made by the program's own recorder (a key frame every
// two seconds): a page in the colour of its moment with a box crossing it. Making it takes many
// minutes, so it is kept in the user's cache folder and made again only when it is not whole.
struct Recording {
  fs::path path;
  std::string problem;
};

bool isWhole(const fs::path& path) {
  auto opened = MediaAsset::open(path);
  return std::holds_alternative<MediaAsset>(opened) && std::get<MediaAsset>(opened).durationSeconds() > seconds - 1;
}

const Recording& recording() {
  static Recording take;
  static const bool made = [] {
    const fs::path cache =
        fs::path(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation).toStdString()) /
        "vorell-benchmarks";
    take.path = cache / "workbench-ten-minutes-1080p30-v1.mp4";
    if (isWhole(take.path)) return true;
    std::error_code ignored;
    fs::create_directories(cache, ignored);
    const fs::path writing = cache / "workbench-ten-minutes-1080p30-v1.part.mp4";
    fs::remove(writing, ignored);
    MovieWriter::Settings settings;
    settings.path = writing;
    settings.size = PixelSize{width, height};
    settings.frameRate = frameRate;
    auto begun = MovieWriter::begin(settings);
    if (!std::holds_alternative<std::unique_ptr<MovieWriter>>(begun)) {
      take.problem = "the recorder did not begin";
      return false;
    }
    auto& writer = *std::get<std::unique_ptr<MovieWriter>>(begun);
    QImage frame(width, height, QImage::Format_RGB32);
    for (int index = 0; index < static_cast<int>(seconds * frameRate); ++index) {
      const double time = static_cast<double>(index) / frameRate;
      frame.fill(colourAt(time));
      const int boxLeft = (index * 8) % (width - 200);
      for (int y = 400; y < 600; ++y) {
        std::fill_n(reinterpret_cast<QRgb*>(frame.scanLine(y)) + boxLeft, 200, qRgb(20, 20, 30));
      }
      writer.waitUntilReady(MovieTrack::screen, std::chrono::seconds(60));
      if (!writer.appendFrame(frame, index * MovieWriter::videoTicksPerSecond / frameRate)) {
        take.problem = "the recorder refused a frame";
        return false;
      }
    }
    if (!std::holds_alternative<MovieWriter::Complete>(writer.finish(static_cast<std::int64_t>(seconds * 1e9)))) {
      take.problem = "the recording did not end";
      return false;
    }
    fs::rename(writing, take.path, ignored);
    if (ignored) take.problem = "the recording could not be kept: " + ignored.message();
    return take.problem.empty();
  }();
  (void)made;
  return take;
}

std::optional<Composition> composition() {
  if (!recording().problem.empty()) return std::nullopt;
  auto opened = MediaAsset::open(recording().path);
  if (!std::holds_alternative<MediaAsset>(opened)) return std::nullopt;
  return Composition::make(std::get<MediaAsset>(opened), VideoEdit::original());
}

using VorellTest::percentile95;

// How far a picture's colour, away from the box, is from the colour of a moment.
int colourDistance(const QImage& picture, double time) {
  const QColor seen = picture.pixelColor(picture.width() / 2, picture.height() / 8);
  const QColor wanted = colourAt(time);
  return std::abs(seen.red() - wanted.red()) + std::abs(seen.green() - wanted.green()) +
         std::abs(seen.blue() - wanted.blue());
}

// The same moments made by ffmpeg, each a run of its own that seeks, decodes one frame and
// scales it to the same size; timed beside the generator's.
std::vector<double> ffmpegTimes(const std::vector<double>& times, QSize largest) {
  std::vector<double> taken;
  const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
  if (ffmpeg.isEmpty()) return taken;
  const std::string scale = "scale=" + std::to_string(largest.width()) + ":-2";
  for (std::size_t index = 0; index < times.size(); index += 6) {
    const auto run =
        VorellTest::runProgram({ffmpeg.toStdString(), "-v", "error", "-ss", VorellTest::figure(times[index]), "-i",
                                recording().path.string(), "-frames:v", "1", "-vf", scale, "-an", "-f", "null", "-"});
    if (run.succeeded) taken.push_back(run.wallSeconds * 1000);
  }
  return taken;
}

// Makes each moment with the generator, timing each picture and checking that it shows its
// moment; false (and the goal missed) when one does not.
bool makeFrames(benchmark::State& state, FrameGenerator& generator, const std::vector<double>& times,
                std::vector<double>& taken) {
  for (double time : times) {
    const auto started = BenchmarkClock::now();
    auto picture = generator.imageAt(time);
    const double milliseconds = VorellTest::millisecondsBetween(started, BenchmarkClock::now());
    const auto* image = std::get_if<QImage>(&picture);
    if (image == nullptr || image->isNull()) {
      missGoal(state, "no picture at " + VorellTest::figure(time) + " s");
      return false;
    }
    // Ten degrees of hue: a picture more than a few seconds off shows another colour.
    if (colourDistance(*image, time) > 40) {
      missGoal(state, "the picture at " + VorellTest::figure(time) + " s shows another moment");
      return false;
    }
    taken.push_back(milliseconds);
  }
  return true;
}

// The recording as the workbench shows it; none, and the run skipped, when it could not be made.
std::optional<Composition> compositionOrSkip(benchmark::State& state) {
  auto edited = composition();
  if (!edited) state.SkipWithError(("no recording: " + recording().problem).c_str());
  return edited;
}

// Makes the moments with a generator of the settings on every run, then with ffmpeg: the goal is
// each picture of `what` under 50 ms (95th percentile).
void timeBesideFfmpeg(benchmark::State& state, const Composition& edited, const FrameGenerator::Settings& settings,
                      const std::vector<double>& times, const std::string& what) {
  std::vector<double> ours;
  for (auto _ : state) {
    FrameGenerator generator(edited, settings);
    if (!makeFrames(state, generator, times, ours)) return;
  }
  const auto theirs = ffmpegTimes(times, settings.largest);
  state.counters["frame_p95_ms"] = percentile95(ours);
  state.counters["ffmpeg_frame_p95_ms"] = percentile95(theirs);
  if (percentile95(ours) >= 50) {
    missGoal(state, what + " frames took " + VorellTest::figure(percentile95(ours)) + " ms (95th percentile); ffmpeg " +
                        VorellTest::figure(percentile95(theirs)) + " ms");
  }
}

// The filmstrip of the whole recording: 60 frames (the most a strip shows) made one after another
// as the workbench makes them, each under 50 ms (95th percentile).
void BM_WorkbenchFilmstrip(benchmark::State& state) {
  const auto edited = compositionOrSkip(state);
  if (!edited) return;
  const double aspect = static_cast<double>(width) / height;
  const int count = Filmstrip::frameCount(timelineWidth - 52, 26, aspect);
  const auto times = Filmstrip::frameTimes(Filmstrip::maximumFrames, edited->durationSeconds());
  const auto settings = VideoFilmstrip::frameSettings(timelineWidth, aspect);
  state.SetLabel("10 min 1080p30, key frames 2 s apart, " + std::to_string(times.size()) + " frames of " +
                 std::to_string(settings.largest.width()) + " px (a strip of " + std::to_string(count) + ")");
  timeBesideFfmpeg(state, *edited, settings, times, "filmstrip");
}

// Bubble frames as the pointer moves over the timeline: 60 moments spread over the recording,
// none on a key frame, made at the bubble's size and tolerance, each under 50 ms.
void BM_WorkbenchBubbleFrames(benchmark::State& state) {
  const auto edited = compositionOrSkip(state);
  if (!edited) return;
  std::vector<double> times;
  // Half-way between key frames: the generator must decode up to the moment within 0.2 s.
  for (int index = 0; index < 60; ++index) times.push_back(index * 9.7 + 1.0 + (index % 7) * 0.11);
  const auto settings = VideoBubbleFrames::frameSettings();
  state.SetLabel("10 min 1080p30, key frames 2 s apart, tolerance 0.2 s, at most 440 px");
  timeBesideFfmpeg(state, *edited, settings, times, "bubble");
}

}  // namespace VideoWorkbenchBenchmarks

BENCHMARK(VideoWorkbenchBenchmarks::BM_WorkbenchFilmstrip)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(VideoWorkbenchBenchmarks::BM_WorkbenchBubbleFrames)->Unit(benchmark::kMillisecond)->Iterations(1);
