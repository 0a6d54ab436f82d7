#include "VorellApp/Recording/ScreenRecorder.h"

#include "VorellCore/Log/Log.h"
#include "VorellPlatform/Capture/X11Display.h"
#include "VorellPlatform/Media/EncoderTuning.h"
#include "VorellPlatform/Media/MovieProbe.h"
#include "VorellPlatform/Recording/HostClock.h"
#include "tests/Support/BenchmarkGoal.h"
#include "tests/Support/Eventually.h"
#include "tests/Support/FfmpegEncoding.h"
#include "tests/Support/FlashAndBeep.h"
#include "tests/Support/ProcessorTime.h"
#include "tests/Support/ProgramRun.h"
#include "tests/Support/TemporaryFolder.h"
#include "tests/Support/TestSoundServer.h"
#ifdef VORELL_APP_PROGRAM
#include "VorellApp/Capture/OverlayKeys.h"
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "tests/Support/ApplicationRun.h"
#include "tests/Support/BenchmarkTiming.h"
#include "tests/Support/X11TestUser.h"
#endif

#include <QProcess>
#include <QStandardPaths>

#include <benchmark/benchmark.h>
#include <pthread.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <variant>
#include <vector>

using namespace Vorell;
using VorellPlatform::MovieProbe;
using VorellTest::missGoal;
using VorellTest::TemporaryFolder;
namespace fs = std::filesystem;

namespace {

constexpr int screenWidth = 1920, screenHeight = 1080;

// Lines of word-like marks on white, tiled over a window larger than the screen that moves a few
// pixels twice a frame on a thread of its own: every frame differs, as a scrolling page does.
class MovingPattern {
public:
  explicit MovingPattern(int frameRate) {
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_)) return;
    auto* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    constexpr int tile = 256;
    std::vector<std::uint32_t> pixels(tile * tile, 0xfffafaf8);
    std::mt19937 random(5);
    for (int line = 4; line + 11 < tile; line += 20) {
      for (int x = static_cast<int>(random() % 20); x < tile;) {
        const int word = 10 + static_cast<int>(random() % 50);
        for (int y = line; y < line + 11; ++y) {
          for (int at = x; at < std::min(tile, x + word); ++at)
            pixels[y * tile + at] = (random() % 5) ? 0xff282830 : 0xff787882;
        }
        x += word + 6;
      }
    }
    pixmap_ = xcb_generate_id(connection_);
    xcb_create_pixmap(connection_, screen->root_depth, pixmap_, screen->root, tile, tile);
    const auto gc = xcb_generate_id(connection_);
    xcb_create_gc(connection_, gc, pixmap_, 0, nullptr);
    xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap_, gc, tile, tile, 0, 0, 0, screen->root_depth,
                  static_cast<std::uint32_t>(pixels.size() * 4), reinterpret_cast<const std::uint8_t*>(pixels.data()));
    xcb_free_gc(connection_, gc);
    window_ = xcb_generate_id(connection_);
    const std::uint32_t values[] = {pixmap_, 1};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, screenWidth + tile,
                      screenHeight + tile, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(connection_, window_);
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    moving_ = std::thread([this, frameRate] {
      clockid_t own = 0;
      pthread_getcpuclockid(pthread_self(), &own);
      clock_ = own;
      const double period = 1.0 / (2.0 * frameRate);
      double next = VorellPlatform::hostSeconds();
      for (int step = 0; !stopping_; ++step) {
        next += period;
        VorellTest::sleepUntilHostSeconds(next);
        const std::uint32_t place[] = {static_cast<std::uint32_t>(-(step * 3 % tile)),
                                       static_cast<std::uint32_t>(-(step % tile))};
        xcb_configure_window(connection_, window_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
        xcb_flush(connection_);
      }
    });
    while (!clock_) std::this_thread::yield();
  }
  ~MovingPattern() {
    stopping_ = true;
    if (moving_.joinable()) moving_.join();
    xcb_disconnect(connection_);
  }
  MovingPattern(const MovingPattern&) = delete;
  MovingPattern& operator=(const MovingPattern&) = delete;

  bool shown() const { return window_ != 0; }
  // The processor time the moving has taken, to leave out of the recorder's.
  double processorSeconds() const {
    timespec now{};
    clock_gettime(clock_.load(), &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
  }

private:
  xcb_connection_t* connection_ = nullptr;
  xcb_pixmap_t pixmap_ = 0;
  xcb_window_t window_ = 0;
  std::atomic<clockid_t> clock_ = 0;
  std::atomic<bool> stopping_ = false;
  std::thread moving_;
};

// The recorder's last line on where frames were lost, from a log's text.
std::string lossesIn(const std::string& log) {
  const auto at = log.rfind("tick(s) of the screen not read");
  if (at == std::string::npos) return "no line on lost frames";
  const auto begin = log.rfind("recording: ", at);
  const auto end = log.find('\n', at);
  return log.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// The movie's length as the program saw it, from its first frame to the stop, from a log's text.
std::optional<double> movieLengthIn(const std::string& log) {
  static const std::string words = "recording: the movie lasts ";
  const auto at = log.rfind(words);
  if (at == std::string::npos) return std::nullopt;
  return std::atof(log.c_str() + at + words.size());
}

// Whether the take's line names this tuning as the video's, so that ffmpeg was given the same.
bool encodedWith(const std::string& losses, const VorellPlatform::EncoderTuning& tuning) {
  return losses.find("video encoded at " + tuning.description() + " (") != std::string::npos;
}

std::string recentLog() {
  std::string text;
  for (const auto& line : Vorell::recentLogLines()) text += line + "\n";
  return text;
}

struct Take {
  std::optional<std::string> problem;
  double processorSeconds = 0;
  // From the movie's first frame to the moment of the stop, as the recorder saw them.
  double movieSeconds = 0;
};

// A take of the recorder, started, served for the given seconds and stopped.
Take recordTake(const RecordingOptions& options, const fs::path& path, double seconds,
                const std::function<void(ScreenRecorder&, double started)>& during = {}) {
  Take take;
  ScreenRecorder recorder(options, path);
  std::optional<std::optional<RecorderFailure>> began;
  const double before = VorellTest::processSeconds();
  recorder.start([&](std::optional<RecorderFailure> failure) { began = std::move(failure); });
  VorellTest::eventually([&] { return began.has_value(); }, 20000);
  if (!began || *began) {
    take.problem = began ? (*began)->description(InterfaceLanguage::english) : "the recorder did not start";
    return take;
  }
  const double started = VorellPlatform::hostSeconds();
  if (during) during(recorder, started);
  VorellTest::eventually([&] { return VorellPlatform::hostSeconds() >= started + seconds; }, 1000 * (seconds + 60));
  std::optional<ScreenRecorder::StopResult> result;
  const double stoppedAt = VorellPlatform::hostSeconds();
  take.movieSeconds = stoppedAt - recorder.movieBegan().value_or(started);
  recorder.stop([&](ScreenRecorder::StopResult stopped) { result = std::move(stopped); });
  VorellTest::eventually([&] { return result.has_value(); }, 60000);
  take.processorSeconds = VorellTest::processSeconds() - before;
  if (!result || !std::holds_alternative<ScreenRecorder::Saved>(*result)) take.problem = "the take was not saved";
  return take;
}

// The ffmpeg program with these arguments, waited for; its processor time, none when it failed.
std::optional<double> ffmpegProcessorSeconds(const std::vector<std::string>& arguments) {
  const QString program = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
  if (program.isEmpty()) return std::nullopt;
  std::vector<std::string> words{program.toStdString(), "-v", "error", "-y"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  const VorellTest::ProgramRun run = VorellTest::runProgram(std::move(words));
  if (!run.succeeded) return std::nullopt;
  return run.processorSeconds;
}

// ffmpeg reading the same area and the same sound, encoding them the same way: the recorder's
// tuning for the area, the frame rate and the cores.
std::vector<std::string> ffmpegTake(const QRect& area, int frameRate, double seconds, const fs::path& output) {
  const auto monitor = VorellTest::pactl({QStringLiteral("get-default-sink")}).value_or(QString()) + ".monitor";
  std::vector<std::string> arguments{
      "-f",
      "x11grab",
      "-framerate",
      std::to_string(frameRate),
      "-video_size",
      std::to_string(area.width()) + "x" + std::to_string(area.height()),
      "-i",
      std::string(std::getenv("DISPLAY")) + "+" + std::to_string(area.x()) + "," + std::to_string(area.y()),
      "-f",
      "pulse",
      "-i",
      monitor.toStdString()};
  const PixelSize size{area.width(), area.height()};
  const auto encoding =
      VorellTest::encodingAsTheWriter(VorellPlatform::EncoderTuning::forTake(size, frameRate), size, frameRate);
  arguments.insert(arguments.end(), encoding.begin(), encoding.end());
  // Frames keep the moments they were read, as the recorder's do: by default ffmpeg would fill
  // each gap with copies and hide what it lost.
  arguments.insert(arguments.end(),
                   {"-b:a", "160k", "-fps_mode", "passthrough", "-t", std::to_string(seconds), output.string()});
  return arguments;
}

// Frames missing from the video: each gap between frames longer than one and a half frame
// periods counts the periods it spans, less the one a frame should take. Only gaps that begin
// from `from` up to `to` seconds of the movie count.
int lostFrames(const MovieProbe& probe, int frameRate, double from = 0, double to = INFINITY) {
  auto times = probe.tracks()[0].frameSeconds;
  std::sort(times.begin(), times.end());
  int lost = 0;
  for (std::size_t index = 1; index < times.size(); ++index) {
    if (times[index - 1] < from || times[index - 1] >= to) continue;
    const double periods = (times[index] - times[index - 1]) * frameRate;
    if (periods > 1.5) lost += static_cast<int>(std::lround(periods)) - 1;
  }
  return lost;
}

// Where the first gaps over one and a half frame periods lie, for the report.
std::string gapsIn(const MovieProbe& probe, int frameRate) {
  auto times = probe.tracks()[0].frameSeconds;
  std::sort(times.begin(), times.end());
  std::string gaps;
  int listed = 0;
  for (std::size_t index = 1; index < times.size() && listed < 10; ++index) {
    const double periods = (times[index] - times[index - 1]) * frameRate;
    if (periods <= 1.5) continue;
    char gap[64];
    std::snprintf(gap, sizeof gap, "%s%.3f s (%.1f periods)", listed++ ? ", " : "", times[index - 1], periods);
    gaps += gap;
  }
  return gaps.empty() ? "none" : gaps;
}

// The video track as ffprobe reads it, packet by packet: how many frames, and where the last
// one ends. None when ffprobe cannot read the file.
struct ProbedVideo {
  std::size_t frames = 0;
  double endSeconds = 0;
};

std::optional<ProbedVideo> ffprobeVideo(const fs::path& path) {
  QProcess probe;
  probe.start(QStringLiteral("ffprobe"),
              {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
               QStringLiteral("-show_entries"), QStringLiteral("packet=pts_time,duration_time"), QStringLiteral("-of"),
               QStringLiteral("csv=p=0"), QString::fromStdString(path.string())});
  if (!probe.waitForFinished(600000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
    return std::nullopt;
  }
  ProbedVideo video;
  for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
    const auto fields = line.trimmed().split(',');
    if (fields.size() < 2) continue;
    bool timed = false, lasting = false;
    const double at = fields[0].toDouble(&timed);
    const double length = fields[1].toDouble(&lasting);
    if (!timed) continue;
    ++video.frames;
    video.endSeconds = std::max(video.endSeconds, at + (lasting ? length : 0));
  }
  return video;
}

// Our own takes are measured against the length the recorder saw, within a few frames; ffmpeg's
// against the length it was given.
std::optional<std::string> checkMovie(const fs::path& path, const QRect& area, double seconds,
                                      std::optional<MovieProbe>& opened, double tolerance = 1.0) {
  const auto probed = ffprobeVideo(path);
  if (!probed) return std::string("ffprobe cannot read the movie");
  if (std::abs(probed->endSeconds - seconds) > tolerance) {
    return "ffprobe finds the video " + std::to_string(probed->endSeconds) + " s long, not " + std::to_string(seconds);
  }
  auto result = MovieProbe::open(path);
  if (auto* problem = std::get_if<std::string>(&result)) return "the movie does not open: " + *problem;
  opened.emplace(std::move(std::get<MovieProbe>(result)));
  const auto& tracks = opened->tracks();
  if (tracks.size() != 2 || tracks[0].width != area.width() || tracks[0].height != area.height() ||
      tracks[1].kind != MovieProbe::Track::Kind::sound) {
    return std::string("the movie's tracks are not as asked for");
  }
  if (std::abs(tracks[0].endSeconds - seconds) > tolerance) {
    return "the video lasts " + std::to_string(tracks[0].endSeconds) + " s, not " + std::to_string(seconds);
  }
  if (probed->frames != tracks[0].frameSeconds.size()) {
    return "ffprobe counts " + std::to_string(probed->frames) + " frames, the movie's index " +
           std::to_string(tracks[0].frameSeconds.size());
  }
  return std::nullopt;
}

// Pixels of strong colour inside the rectangle: the pen's marks, where the moving pattern has
// only greys.
int colouredPixels(const QImage& picture, const QRect& within) {
  int count = 0;
  for (int y = within.top(); y <= within.bottom(); y += 2) {
    for (int x = within.left(); x <= within.right(); x += 2) {
      const QRgb pixel = picture.pixel(x, y);
      const int spread =
          std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) - std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)});
      count += spread > 100;
    }
  }
  return count;
}

// Whether the screen holds the area, and a sound server and ffmpeg are there.
bool readyForTakes(benchmark::State& state, const QRect& area) {
  auto display = VorellPlatform::X11Display::open();
  if (!display) {
    state.SkipWithError("no X display");
    return false;
  }
  if (!QRect(0, 0, display->screen()->width_in_pixels, display->screen()->height_in_pixels).contains(area)) {
    state.SkipWithError("the screen does not hold the area");
    return false;
  }
  if (!VorellTest::soundServerAnswers()) {
    state.SkipWithError("no sound server");
    return false;
  }
  if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) {
    state.SkipWithError("ffmpeg is not installed");
    return false;
  }
  return true;
}

RecordingOptions optionsFor(const QRect& area, int frameRate) {
  RecordingOptions options;
  const auto listing = ScreenRecorder::liveListing();
  if (listing && !listing->space.displays().empty()) options.displayID = listing->space.displays().front().id;
  options.region = QRectF(area);
  options.outputSize = PixelSize{area.width(), area.height()};
  options.frameRate = frameRate;
  options.showsCursor = true;
  options.systemAudio = true;
  return options;
}

// What a take cost: processor time, the frames it holds and those it lost.
struct TakeCost {
  double processorSeconds = 0;
  std::size_t frames = 0;
  int lost = 0;
};

// A take's cost beside ffmpeg's, as counters and a printed line (shown also when a missed goal
// hides the counters), and the goals every take has: no frame lost, and no more processor time
// for each frame kept than ffmpeg.
void reportBesideFfmpeg(benchmark::State& state, const std::string& take, const std::string& who, const TakeCost& own,
                        const TakeCost& theirs) {
  const double ownPerFrame = own.processorSeconds / static_cast<double>(std::max<std::size_t>(1, own.frames));
  const double theirsPerFrame = theirs.processorSeconds / static_cast<double>(std::max<std::size_t>(1, theirs.frames));
  state.counters["own_cpu_s"] = own.processorSeconds;
  state.counters["ffmpeg_cpu_s"] = theirs.processorSeconds;
  state.counters["own_to_ffmpeg_per_frame"] = ownPerFrame / theirsPerFrame;
  state.counters["lost"] = own.lost;
  state.counters["ffmpeg_lost"] = theirs.lost;
  std::printf(
      "%s: %s %.1f s of processor time for %zu frames (%.1f ms each), %d lost; "
      "ffmpeg %.1f s for %zu frames (%.1f ms each), %d lost\n",
      take.c_str(), who.c_str(), own.processorSeconds, own.frames, ownPerFrame * 1000, own.lost,
      theirs.processorSeconds, theirs.frames, theirsPerFrame * 1000, theirs.lost);
  if (own.lost > 0) missGoal(state, std::to_string(own.lost) + " frames were lost (gaps over 1.5 frame periods)");
  if (ownPerFrame > theirsPerFrame) {
    missGoal(state, "the " + who + " used " + std::to_string(ownPerFrame * 1000) +
                        " ms of processor time a frame, ffmpeg " + std::to_string(theirsPerFrame * 1000) + " ms");
  }
}

// A minute of a moving 1080p screen with the computer's sound on two cores: no frame is lost,
// and the recorder takes no more processor time for each frame it keeps than ffmpeg reading and
// encoding the same. A frame ffmpeg loses is work it does not do, so the totals alone would
// reward losing frames; both are shown.
void BM_ScreenRecorderBesideFfmpeg(benchmark::State& state) {
  const int frameRate = static_cast<int>(state.range(0));
  constexpr double seconds = 60;
  const QRect area(0, 0, screenWidth, screenHeight);
  if (!readyForTakes(state, area)) return;
  VorellTest::OnTwoCores cores;
  const auto tuning = VorellPlatform::EncoderTuning::forTake(PixelSize{screenWidth, screenHeight}, frameRate);
  state.SetLabel("1080p" + std::to_string(frameRate) + ", " + tuning.description());
  TemporaryFolder folder;
  double own = 0, theirs = 0;
  std::size_t frames = 0, theirFrames = 0;
  int lost = 0, theirLost = 0;
  for (auto _ : state) {
    MovingPattern pattern(frameRate);
    if (!pattern.shown()) {
      state.SkipWithError("the moving pattern cannot be shown");
      return;
    }
    const double movingBefore = pattern.processorSeconds();
    const auto take = recordTake(optionsFor(area, frameRate), folder / "own.mp4", seconds);
    own = take.processorSeconds - (pattern.processorSeconds() - movingBefore);
    std::optional<MovieProbe> probe;
    // The movie begins once the sound has come, a moment after the start.
    if (auto problem =
            take.problem ? take.problem : checkMovie(folder / "own.mp4", area, take.movieSeconds, probe, 0.05)) {
      missGoal(state, "the recorder's take: " + *problem);
      return;
    }
    frames = probe->tracks()[0].frameSeconds.size();
    lost = lostFrames(*probe, frameRate);
    const auto losses = lossesIn(recentLog());
    std::printf("1080p%d: %s\n", frameRate, losses.c_str());
    if (!encodedWith(losses, tuning)) {
      missGoal(state, "the recorder did not encode at " + tuning.description() + ", which ffmpeg is given");
      return;
    }

    const auto ffmpeg = ffmpegProcessorSeconds(ffmpegTake(area, frameRate, seconds, folder / "ffmpeg.mp4"));
    std::optional<MovieProbe> theirProbe;
    if (!ffmpeg || checkMovie(folder / "ffmpeg.mp4", area, seconds, theirProbe)) {
      state.SkipWithError("ffmpeg did not record the take");
      return;
    }
    theirs = *ffmpeg;
    theirFrames = theirProbe->tracks()[0].frameSeconds.size();
    theirLost = lostFrames(*theirProbe, frameRate);
  }
  reportBesideFfmpeg(state, "1080p" + std::to_string(frameRate), "recorder", {own, frames, lost},
                     {theirs, theirFrames, theirLost});
}

// The beep's offset from its flash, plain: beep less flash, in seconds; looked for within
// `around` seconds of each flash.
std::vector<double> plainOffsets(VorellPlatform::MovieProbe& probe, double around = 0.25) {
  const auto found = VorellTest::flashesAndBeeps(probe, 1, QPoint(40, 30), around);
  std::vector<double> offsets;
  for (std::size_t index = 0; index < found.flashes.size(); ++index) {
    if (!std::isnan(found.beepSeconds[index])) offsets.push_back(found.beepSeconds[index] - found.flashes[index]);
  }
  return offsets;
}

double meanOf(const std::vector<double>& values, std::size_t from, std::size_t count) {
  double sum = 0;
  for (std::size_t index = from; index < from + count; ++index) sum += values[index];
  return sum / static_cast<double>(count);
}

// Half an hour of flashes and beeps with two pauses, recorded at once by the recorder and by
// ffmpeg: at the end the recorder's beeps are still within a frame of their flashes; ffmpeg's
// drift is reported beside it. Runs only when VORELL_LONG_BENCHMARKS is set.
void BM_ScreenRecorderHalfHourInStep(benchmark::State& state) {
  constexpr int frameRate = 30;
  const double seconds = std::getenv("VORELL_LONG_SECONDS") ? std::atof(std::getenv("VORELL_LONG_SECONDS")) : 1800;
  const QRect area(100, 100, 80, 60);
  if (!readyForTakes(state, area)) return;
  TemporaryFolder folder;
  double lastOffset = 0, drift = 0, worstAtEnd = 0;
  std::optional<double> theirDrift;
  std::string theirs = "ffmpeg did not record the take";
  for (auto _ : state) {
    // Every two seconds, from five seconds on, past the end of both takes.
    VorellTest::FlashAndBeep stimulus(
        {area, VorellPlatform::hostSeconds() + 5.0, 2.0, 0.2, static_cast<int>(seconds / 2) + 4});
    std::optional<double> ffmpeg;
    std::thread beside(
        [&] { ffmpeg = ffmpegProcessorSeconds(ffmpegTake(area, frameRate, seconds, folder / "ffmpeg.mp4")); });
    const auto take = recordTake(
        optionsFor(area, frameRate), folder / "own.mp4", seconds, [&](ScreenRecorder& recorder, double started) {
          // Two pauses of twenty seconds, at a third and at two thirds.
          for (const double at : {seconds / 3, 2 * seconds / 3}) {
            VorellTest::eventually([&] { return VorellPlatform::hostSeconds() >= started + at; }, 1000 * (at + 60));
            recorder.setPaused(true);
            VorellTest::eventually([&] { return VorellPlatform::hostSeconds() >= started + at + 20; }, 80000);
            recorder.setPaused(false);
          }
        });
    beside.join();
    if (take.problem) {
      missGoal(state, "the recorder's take: " + *take.problem);
      return;
    }
    auto opened = MovieProbe::open(folder / "own.mp4");
    if (!std::holds_alternative<MovieProbe>(opened)) {
      missGoal(state, "the recorder's take does not open");
      return;
    }
    auto& probe = std::get<MovieProbe>(opened);
    const auto found = VorellTest::flashesAndBeeps(probe, 1, QPoint(40, 30));
    const auto offsets = plainOffsets(probe);
    if (found.flashes.size() < 20 || offsets.size() < 20) {
      missGoal(state, "too few flashes with beeps were found in the recorder's take");
      return;
    }
    for (std::size_t index = found.beepOffsets.size() - 10; index < found.beepOffsets.size(); ++index) {
      worstAtEnd =
          std::max(worstAtEnd, std::isnan(found.beepOffsets[index]) ? INFINITY : std::abs(found.beepOffsets[index]));
    }
    lastOffset = offsets.back();
    drift = meanOf(offsets, offsets.size() - 10, 10) - meanOf(offsets, 2, 10);
    auto theirOpened = MovieProbe::open(folder / "ffmpeg.mp4");
    if (ffmpeg && std::holds_alternative<MovieProbe>(theirOpened)) {
      // ffmpeg's sound lies further from its picture than a quarter of a second; the drift is
      // the change of that distance, so the beeps are looked for up to half a flash period away.
      const auto theirOffsets = plainOffsets(std::get<MovieProbe>(theirOpened), 0.95);
      if (theirOffsets.size() >= 20) {
        theirDrift = meanOf(theirOffsets, theirOffsets.size() - 10, 10) - meanOf(theirOffsets, 2, 10);
        theirs = "ffmpeg drift " + std::to_string(*theirDrift * 1000) + " ms";
      } else {
        theirs = "ffmpeg's take holds " + std::to_string(theirOffsets.size()) + " flashes with beeps";
      }
    }
  }
  state.counters["last_offset_ms"] = lastOffset * 1000;
  state.counters["drift_ms"] = drift * 1000;
  state.counters["worst_at_end_ms"] = worstAtEnd * 1000;
  if (theirDrift) state.counters["ffmpeg_drift_ms"] = *theirDrift * 1000;
  std::printf("%.0f s: last beep %.1f ms from its flash, drift %.1f ms, worst at the end %.1f ms; %s\n", seconds,
              lastOffset * 1000, drift * 1000, worstAtEnd * 1000, theirs.c_str());
  if (worstAtEnd > 1.0 / frameRate) {
    missGoal(state, "at the end a beep lies " + std::to_string(worstAtEnd * 1000) + " ms outside its flash's frame");
  }
}

#ifdef VORELL_APP_PROGRAM

// The whole road of a recording through the built program at 1080p60 on two cores, as a person
// takes it: the record shortcut, the whole screen chosen, a minute recorded with the computer's
// sound and ten seconds of drawing with the pen in it, the record shortcut again to stop. No
// frame may be lost, and the program may take no more processor time for each frame it keeps
// than ffmpeg reading and encoding the same area and sound at the same settings, in the same run.
void BM_RecordingRoadBesideFfmpeg(benchmark::State& state) {
  constexpr int frameRate = 60;
  constexpr double seconds = 60, drawFrom = 20, drawSeconds = 10;
  const QRect area(0, 0, screenWidth, screenHeight);
  if (!readyForTakes(state, area)) return;
  VorellTest::OnTwoCores cores;
  // The program runs on the same two cores, so it chooses as the benchmark does.
  const auto tuning = VorellPlatform::EncoderTuning::forTake(PixelSize{screenWidth, screenHeight}, frameRate);
  state.SetLabel("1080p60, 10 s of drawing, " + tuning.description());
  TemporaryFolder folder;
  double own = 0, theirs = 0;
  std::size_t frames = 0, theirFrames = 0;
  int lost = 0, theirLost = 0;
  for (auto _ : state) {
    VorellTest::ApplicationRun run;
    const fs::path captures = run.folder() / "captures";
    KeyCombo record, toggle, draw;
    {
      SettingsStore settings(std::make_shared<Defaults>(run.settingsFolder(), "app.vorell.Vorell"));
      settings.setCapturesFolder(captures);
      settings.setAfterRecording(AfterRecording::nothing);
      settings.setShowsVideoCountdown(false);
      settings.setVideoFrameRate(frameRate);
      settings.setRecordsSystemAudio(true);
      settings.setRecordsMicrophone(false);
      // Detail logging names the shortcuts once they are registered.
      settings.setLogsDetails(true);
      record = settings.shortcut(ShortcutAction::videoCapture);
      toggle = settings.shortcut(ShortcutAction::recordToggle);
      draw = settings.shortcut(ShortcutAction::screenDraw);
    }
    QProcess program;
    // The program has a runtime folder of its own: it is told where the sound server listens.
    const auto environment = run.environment([](QProcessEnvironment& values) {
      const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
      if (!values.contains(QStringLiteral("PULSE_SERVER")) && !runtime.isEmpty()) {
        values.insert(QStringLiteral("PULSE_SERVER"),
                      QStringLiteral("unix:") + runtime + QStringLiteral("/pulse/native"));
      }
    });
    if (!run.start(program, environment) ||
        !VorellTest::poll([&] { return run.log().find("shortcuts: ") != std::string::npos; })) {
      state.SkipWithError("the program did not start");
      return;
    }
    MovingPattern pattern(frameRate);
    VorellTest::X11TestClient user;
    namespace Pointer = VorellTest::X11TestPointer;
    Pointer::moveTo(user, screenWidth / 2, screenHeight / 2);
    VorellTest::typeCombination(user, record);
    VorellTest::poll([] { return false; }, 1500);
    VorellTest::typeCombination(user, KeyCombo{OverlayKeys::wholeScreen, {}});
    VorellTest::poll([] { return false; }, 1000);
    const double before = VorellTest::processorMilliseconds(program.processId());
    VorellTest::typeCombination(user, toggle);
    if (!VorellTest::poll([&] { return run.logSays("recording: started"); })) {
      missGoal(state, "the recording did not start");
      return;
    }
    const double started = VorellPlatform::hostSeconds();
    const auto until = [&](double at) {
      VorellTest::poll([&] { return VorellPlatform::hostSeconds() >= started + at; },
                       static_cast<int>(at * 1000) + 60000);
    };
    until(drawFrom);
    VorellTest::typeCombination(user, draw);
    // The pen moves at twice the frame rate, as the pattern does, so the screen changes at every
    // tick: a gap in the video is then a frame lost, not a moment the screen stood still.
    const double stepSeconds = 1.0 / (2.0 * frameRate);
    double nextStep = VorellPlatform::hostSeconds();
    for (int stroke = 0; VorellPlatform::hostSeconds() < started + drawFrom + drawSeconds; ++stroke) {
      const int y = 200 + (stroke % 12) * 60;
      Pointer::moveTo(user, 300, y);
      Pointer::press(user);
      constexpr int steps = 48;
      for (int step = 1; step <= steps; ++step) {
        nextStep = std::max(nextStep + stepSeconds, VorellPlatform::hostSeconds());
        VorellTest::sleepUntilHostSeconds(nextStep);
        Pointer::moveTo(user, 300 + step * 800 / steps, y + (step / 2 % 2) * 20);
      }
      Pointer::release(user);
    }
    VorellTest::typeCombination(user, draw);
    until(seconds);
    VorellTest::typeCombination(user, record);
    if (!VorellTest::poll([&] { return run.log().find("recording: saved ") != std::string::npos; }, 120000)) {
      missGoal(state, "the recording was not saved");
      return;
    }
    own = (VorellTest::processorMilliseconds(program.processId()) - before) / 1000;
    program.terminate();
    program.waitForFinished(15000);
    fs::path movie;
    for (const auto& entry : fs::directory_iterator(captures)) {
      if (entry.path().extension() == ".mp4") movie = entry.path();
    }
    // Everything measured is printed before it is judged: a run that misses its goal says by how much.
    const auto losses = lossesIn(run.log());
    std::printf("road 1080p60: %s\n", losses.c_str());
    const auto programSeconds = movieLengthIn(run.log());
    const auto probed = ffprobeVideo(movie);
    std::printf(
        "road 1080p60: ffprobe finds the video %.3f s long; the program saw %s from the first frame to the "
        "stop, the benchmark asked for %.0f s\n",
        probed ? probed->endSeconds : NAN,
        programSeconds ? (std::to_string(*programSeconds) + " s").c_str() : "no length", seconds);
    auto opened = MovieProbe::open(movie);
    if (auto* probe = std::get_if<MovieProbe>(&opened); probe && !probe->tracks().empty()) {
      frames = probe->tracks()[0].frameSeconds.size();
      lost = lostFrames(*probe, frameRate);
      std::printf("road 1080p60: program %.1f s of processor time for %zu frames (%.1f ms each), %d lost\n", own,
                  frames, own * 1000 / static_cast<double>(std::max<std::size_t>(1, frames)), lost);
      // Marks fade out over the five seconds after the drawing.
      const double fadedBy = drawFrom + drawSeconds + 6;
      std::printf(
          "road 1080p60: lost %d before the drawing, %d while drawing, %d while the marks fade, %d after\n",
          lostFrames(*probe, frameRate, 0, drawFrom), lostFrames(*probe, frameRate, drawFrom, drawFrom + drawSeconds),
          lostFrames(*probe, frameRate, drawFrom + drawSeconds, fadedBy), lostFrames(*probe, frameRate, fadedBy));
      std::printf("road 1080p60: gaps at %s\n", gapsIn(*probe, frameRate).c_str());
    }
    std::fflush(stdout);
    // The stop comes when the program handles the shortcut, later on a busy machine: the video
    // lasts from its first frame to the stop as the program saw them.
    std::optional<MovieProbe> probe;
    if (!programSeconds) {
      missGoal(state, "the program's log does not say how long the movie is");
      return;
    }
    if (auto problem = checkMovie(movie, area, *programSeconds, probe, 0.05)) {
      missGoal(state, "the program's take: " + *problem);
      return;
    }
    if (!encodedWith(losses, tuning)) {
      missGoal(state, "the program did not encode at " + tuning.description() + ", which ffmpeg is given");
      return;
    }
    // The pen's red strokes are in the video near the end of the drawing (marks fade five
    // seconds after they are drawn), and none before it.
    const QRect strokes(300, 200, 820, 720);
    const auto beforeDrawing = probe->frameAt(drawFrom - 5);
    const auto during = probe->frameAt(drawFrom + drawSeconds - 1);
    const int marksBefore = beforeDrawing ? colouredPixels(*beforeDrawing, strokes) : -1;
    const int marksDuring = during ? colouredPixels(*during, strokes) : -1;
    std::printf("road 1080p60: %d pixels of the pen's colour before the drawing, %d near its end\n", marksBefore,
                marksDuring);
    if (marksBefore != 0 || marksDuring < 200) {
      missGoal(state, "the drawing is not in the video as drawn (" + std::to_string(marksBefore) +
                          " marked pixels before, " + std::to_string(marksDuring) + " near its end)");
      return;
    }

    const auto ffmpeg = ffmpegProcessorSeconds(ffmpegTake(area, frameRate, seconds, folder / "ffmpeg.mp4"));
    std::optional<MovieProbe> theirProbe;
    if (!ffmpeg) {
      state.SkipWithError("ffmpeg did not run");
      return;
    }
    if (auto problem = checkMovie(folder / "ffmpeg.mp4", area, seconds, theirProbe)) {
      state.SkipWithError(("ffmpeg's take: " + *problem).c_str());
      return;
    }
    theirs = *ffmpeg;
    theirFrames = theirProbe->tracks()[0].frameSeconds.size();
    theirLost = lostFrames(*theirProbe, frameRate);
  }
  reportBesideFfmpeg(state, "road 1080p60", "program", {own, frames, lost}, {theirs, theirFrames, theirLost});
}

#endif

const bool longRegistered = [] {
  if (std::getenv("VORELL_LONG_BENCHMARKS")) {
    benchmark::RegisterBenchmark("BM_ScreenRecorderHalfHourInStep", BM_ScreenRecorderHalfHourInStep)
        ->Unit(benchmark::kSecond)
        ->Iterations(1);
  }
  return true;
}();

}  // namespace

BENCHMARK(BM_ScreenRecorderBesideFfmpeg)->Arg(30)->Arg(60)->Unit(benchmark::kSecond)->Iterations(1);
#ifdef VORELL_APP_PROGRAM
BENCHMARK(BM_RecordingRoadBesideFfmpeg)->Unit(benchmark::kSecond)->Iterations(1);
#endif
