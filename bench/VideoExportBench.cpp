#include "VorellApp/Editor/VideoSaving.h"
#include "VorellCore/Document/HeldCaptureFiles.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellPlatform/Media/Composition.h"
#include "VorellPlatform/Media/FrameGenerator.h"
#include "VorellPlatform/Media/MediaAsset.h"
#include "VorellPlatform/Media/MovieExport.h"
#include "VorellPlatform/Media/MovieProbe.h"
#include "VorellPlatform/Media/VideoSession.h"
#include "tests/Support/BenchmarkGoal.h"
#include "tests/Support/Eventually.h"
#include "tests/Support/MovieBench.h"
#include "tests/Support/TemporaryFolder.h"

#include <QStandardPaths>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

using namespace Vorell;
using VorellPlatform::Composition;
using VorellPlatform::FrameGenerator;
using VorellPlatform::MediaAsset;
using VorellPlatform::MovieExport;
using VorellPlatform::MovieProbe;
using VorellPlatform::VideoSession;
using VorellTest::missGoal;
namespace fs = std::filesystem;

namespace {

constexpr int movieWidth = 1920, movieHeight = 1080, frameRate = 30;
constexpr double recordingSeconds = 600;
constexpr int numberBits = 16, numberSquare = 40, numberTop = 600;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The frame's number along a row of squares, black for a one, so that any picture made of the
// frame (shrunk to a quarter, encoded twice) says which frame it is.
void drawNumber(QImage& frame, int number) {
  for (int bit = 0; bit < numberBits; ++bit) {
    const QRgb colour = (number >> bit) & 1 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    for (int y = numberTop; y < numberTop + numberSquare; ++y) {
      auto* pixels = reinterpret_cast<QRgb*>(frame.scanLine(y));
      std::fill_n(pixels + numberSquare * (1 + bit), numberSquare, colour);
    }
  }
}

int readNumber(const QImage& picture) {
  if (picture.isNull()) return -1;
  const double scale = static_cast<double>(picture.width()) / movieWidth;
  int number = 0;
  for (int bit = 0; bit < numberBits; ++bit) {
    const QPoint centre(static_cast<int>((numberSquare * (1 + bit) + numberSquare / 2) * scale),
                        static_cast<int>((numberTop + numberSquare / 2) * scale));
    if (qGray(picture.pixel(centre)) < 128) number |= 1 << bit;
  }
  return number;
}

// The frame on show at a moment of the recording.
int frameAt(double seconds) {
  return static_cast<int>(std::floor(seconds * frameRate + 1e-6));
}

// A ten-minute 1080p30 recording of a screen with both sound tracks, made by the recorder once
// for the whole run.
struct Recording {
  VorellTest::TemporaryFolder folder;
  fs::path path = folder / "recording.mp4";
  std::string problem;
};

const Recording& recording() {
  static Recording made;
  static const bool recorded = (made.problem = VorellTest::recordScreenWithSound(
                                    made.path, movieWidth, movieHeight, frameRate, recordingSeconds, drawNumber),
                                true);
  (void)recorded;
  return made;
}

std::optional<Composition> compositionOf(const fs::path& path, const VideoEdit& edit) {
  auto opened = MediaAsset::open(path);
  if (!std::holds_alternative<MediaAsset>(opened)) return std::nullopt;
  return Composition::make(std::get<MediaAsset>(opened), edit);
}

// ffmpeg run to its end, its errors shown.
VorellTest::ProgramRun runFfmpeg(const std::vector<std::string>& arguments) {
  const QString program = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
  if (program.isEmpty()) return {};
  std::vector<std::string> words{program.toStdString()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  return VorellTest::runProgram(std::move(words));
}

std::string text(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// Three cuts, their bounds on ticks of 1/600 s and between frames.
const VideoEdit threeCuts{{{100.25, 130.5}, {300.1, 320.0}, {450.0, 480.35}}, false};

// The same cut made by ffmpeg: each kept stretch trimmed from the picture and both sound tracks,
// the stretches joined, and encoded with the export's settings.
std::vector<std::string> ffmpegCut(const fs::path& input, const KeptSpans& spans, const fs::path& output) {
  std::string graph, joined;
  for (std::size_t index = 0; index < spans.spans().size(); ++index) {
    const auto& span = spans.spans()[index];
    const std::string bounds =
        "start=" + text(KeptSpans::seconds(span.start)) + ":end=" + text(KeptSpans::seconds(span.end));
    const std::string name = std::to_string(index);
    graph += "[0:v]trim=" + bounds + ",setpts=PTS-STARTPTS[v" + name + "];";
    graph += "[0:a:0]atrim=" + bounds + ",asetpts=PTS-STARTPTS[s" + name + "];";
    graph += "[0:a:1]atrim=" + bounds + ",asetpts=PTS-STARTPTS[m" + name + "];";
    joined += "[v" + name + "][s" + name + "][m" + name + "]";
  }
  graph += joined + "concat=n=" + std::to_string(spans.spans().size()) + ":v=1:a=2[v][s][m]";
  const int keyInterval = static_cast<int>(std::lround(MovieExport::keyFrameSeconds * frameRate));
  return {"-v",
          "error",
          "-y",
          "-i",
          input.string(),
          "-filter_complex",
          graph,
          "-map",
          "[v]",
          "-map",
          "[s]",
          "-map",
          "[m]",
          "-c:v",
          "libx264",
          "-preset",
          MovieExport::defaultPreset,
          "-profile:v",
          "high",
          "-crf",
          std::to_string(MovieExport::qualityFactor),
          "-g",
          std::to_string(keyInterval),
          "-bf",
          "0",
          "-c:a",
          "aac",
          "-b:a:0",
          "160k",
          "-b:a:1",
          "96k",
          output.string()};
}

// Whether a cut of the recording is the one asked for: its length, its tracks and, at every
// join, the frame on show at the kept stretch's start in the recording.
std::string checkCut(const fs::path& path, const KeptSpans& spans, bool exact) {
  auto opened = MovieProbe::open(path);
  if (auto* problem = std::get_if<std::string>(&opened)) return "the cut does not open: " + *problem;
  auto& probe = std::get<MovieProbe>(opened);
  const auto& tracks = probe.tracks();
  if (tracks.size() != 3 || tracks[0].width != movieWidth || tracks[0].profile != "High" || tracks[1].channels != 2 ||
      tracks[2].channels != 1) {
    return "the cut's tracks are not the recording's";
  }
  if (std::abs(tracks[0].endSeconds - spans.lengthSeconds()) > 1.0 / frameRate + 1e-3) {
    return "the cut lasts " + text(tracks[0].endSeconds) + " s, not " + text(spans.lengthSeconds());
  }
  if (!exact) return {};
  for (std::size_t index = 0; index < spans.spans().size(); ++index) {
    const double at = KeptSpans::seconds(spans.editedStart(index));
    const int wanted = frameAt(KeptSpans::seconds(spans.spans()[index].start));
    const int shown = readNumber(probe.frameAt(at).value_or(QImage()));
    if (shown != wanted) {
      return "at " + text(at) + " s the cut shows frame " + std::to_string(shown) + ", not " + std::to_string(wanted);
    }
  }
  return {};
}

// The recording for a run beside ffmpeg; none, and the run skipped, without either.
const Recording* recordingBesideFfmpeg(benchmark::State& state) {
  if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) {
    state.SkipWithError("ffmpeg is not installed");
    return nullptr;
  }
  const Recording& source = recording();
  if (!source.problem.empty()) {
    state.SkipWithError(source.problem.c_str());
    return nullptr;
  }
  return &source;
}

// Time taken, on the clock and of the processor, summed over a run's iterations.
struct Spent {
  double wallSeconds = 0;
  double processorSeconds = 0;
};

// ffmpeg making the same cut, its time added to `theirs`; false, and the run skipped, when it
// could not.
bool ffmpegCutsToo(benchmark::State& state, const fs::path& input, const KeptSpans& spans, const fs::path& output,
                   Spent& theirs) {
  const auto run = runFfmpeg(ffmpegCut(input, spans, output));
  if (!run.succeeded || !checkCut(output, spans, false).empty()) {
    state.SkipWithError("ffmpeg did not make the cut");
    return false;
  }
  theirs.wallSeconds += run.wallSeconds;
  theirs.processorSeconds += run.processorSeconds;
  return true;
}

// The figures of a cut beside ffmpeg's and the goals every cut has: at least three times as fast
// as the video plays, and no more processor time than ffmpeg.
void reportBesideFfmpeg(benchmark::State& state, const std::string& work, double played, Spent own, Spent theirs) {
  state.counters["own_wall_s"] = own.wallSeconds;
  state.counters["own_cpu_s"] = own.processorSeconds;
  state.counters["ffmpeg_wall_s"] = theirs.wallSeconds;
  state.counters["ffmpeg_cpu_s"] = theirs.processorSeconds;
  state.counters["times_real_time"] = played / own.wallSeconds;
  state.counters["own_to_ffmpeg_cpu"] = own.processorSeconds / theirs.processorSeconds;
  const std::string figures = " (" + work + " " + text(own.wallSeconds) + " s, " + text(own.processorSeconds) +
                              " s of processor time; ffmpeg " + text(theirs.wallSeconds) + " s, " +
                              text(theirs.processorSeconds) + " s)";
  if (played / own.wallSeconds < 3) {
    missGoal(state, "the " + work + " ran at " + text(played / own.wallSeconds) + " times real time" + figures);
  }
  if (own.processorSeconds > theirs.processorSeconds) {
    missGoal(state, "the " + work + " used more processor time than ffmpeg" + figures);
  }
}

// Three cuts out of a ten-minute 1080p30 recording with both sound tracks, frame-exact: at
// least three times as fast as the video plays, and no more processor time than ffmpeg making
// the same cut with the same encoder settings.
void BM_VideoExportCuts(benchmark::State& state) {
  const Recording* source = recordingBesideFfmpeg(state);
  if (!source) return;
  const auto composition = compositionOf(source->path, threeCuts);
  if (!composition) {
    state.SkipWithError("the recording does not open");
    return;
  }
  state.SetLabel(std::string("1080p30, 10 min, three cuts, ") + MovieExport::defaultPreset);
  VorellTest::TemporaryFolder folder;
  Spent own, theirs;
  for (auto _ : state) {
    const auto destination = folder / "own.mp4";
    fs::remove(destination);
    const auto started = Clock::now();
    const double processorBefore = VorellTest::processSeconds();
    MovieExport movie({*composition, destination, MovieExport::defaultPreset, {}});
    const auto outcome = movie.run();
    own.processorSeconds += VorellTest::processSeconds() - processorBefore;
    own.wallSeconds += secondsSince(started);
    if (auto* failure = std::get_if<MediaFailure>(&outcome)) {
      missGoal(state, "the export failed: " + failure->logText());
      return;
    }
    state.counters["copied_pictures"] = static_cast<double>(std::get<MovieExport::Written>(outcome).copiedPictures);
    if (const auto problem = checkCut(destination, composition->spans, true); !problem.empty()) {
      missGoal(state, problem);
      return;
    }
    if (!ffmpegCutsToo(state, source->path, composition->spans, folder / "ffmpeg.mp4", theirs)) return;
  }
  const double played = composition->durationSeconds() * static_cast<double>(state.iterations());
  reportBesideFfmpeg(state, "export", played, own, theirs);
}

// Quick Save Edit of the ten-minute recording with three cuts, from the press to the notice that
// names the new file: at least three times as fast as the video plays, no more processor time
// than ffmpeg making the same cut in the same run, and everything around the export (the checks,
// the staging folder, publishing and the checks after it) under 1 % of the whole.
void BM_QuickSaveEdit(benchmark::State& state) {
  const Recording* source = recordingBesideFfmpeg(state);
  if (!source) return;
  setAppInterfaceLanguage(InterfaceLanguage::english);
  VorellTest::TemporaryFolder captures;
  const auto base = fs::canonical(captures.path());
  const auto media = base / "2025-01-02 10.11.12.mp4";
  fs::copy_file(source->path, media);
  auto opened = VideoSession::open(HeldCaptureFiles(media));
  if (!std::holds_alternative<std::shared_ptr<VideoSession>>(opened)) {
    state.SkipWithError("the recording does not open");
    return;
  }
  const auto session = std::get<std::shared_ptr<VideoSession>>(opened);
  bool ready = false;
  session->loadTracks([&](auto) { session->proveIfNeeded([&](auto) { ready = true; }); });
  if (!VorellTest::eventually([&] { return ready; }, 600'000) || !session->isProven()) {
    state.SkipWithError("the recording was not loaded and proven");
    return;
  }
  const auto composition = compositionOf(media, threeCuts);
  state.SetLabel(std::string("1080p30, 10 min, three cuts, ") + MovieExport::defaultPreset);
  Spent own, theirs;
  double exportWall = 0;
  for (auto _ : state) {
    session->commit(threeCuts);
    if (session->currentEdit() != threeCuts) {
      missGoal(state, "the cuts were not kept");
      return;
    }
    bool saving = false;
    std::string told;
    std::optional<fs::path> saved;
    Clock::time_point exportStarted, exportEnded;
    VideoSaving::Hooks hooks;
    hooks.exporter = [&](VideoSession& shown, const fs::path& movie, auto done) {
      exportStarted = Clock::now();
      shown.exportTo(movie, [&, done](std::optional<VideoSession::Error> error) {
        exportEnded = Clock::now();
        done(error ? std::optional<std::string>(VideoSession::errorText(*error)) : std::nullopt);
      });
    };
    VideoSaving saver({.session = [&] { return session; },
                       .isSaving = [&] { return saving; },
                       .setSaving = [&](bool now) { saving = now; },
                       .onSaved = [&](const fs::path& url) { saved = url; },
                       .tell = [&](const EditorNotice& notice) { told = notice.text; }},
                      hooks);
    const auto started = Clock::now();
    const double processorBefore = VorellTest::processSeconds();
    saver.savePressed();
    const bool ended = VorellTest::eventually([&] { return !saving; }, 3'600'000);
    own.processorSeconds += VorellTest::processSeconds() - processorBefore;
    own.wallSeconds += secondsSince(started);
    exportWall += std::chrono::duration<double>(exportEnded - exportStarted).count();
    if (!ended || !saved || told != "Saved as a new video: 2025-01-02 10.11.12 edited.mp4") {
      missGoal(state, "the save did not end with its notice: " + told);
      return;
    }
    if (const auto problem = checkCut(*saved, composition->spans, true); !problem.empty()) {
      missGoal(state, problem);
      return;
    }
    const auto ffmpegCopy = base / "ffmpeg.mp4";
    if (!ffmpegCutsToo(state, media, composition->spans, ffmpegCopy, theirs)) return;
    fs::remove(ffmpegCopy);
    fs::remove(*saved);
  }
  const double played = composition->durationSeconds() * static_cast<double>(state.iterations());
  const double around = (own.wallSeconds - exportWall) / own.wallSeconds;
  state.counters["around_export_percent"] = around * 100;
  reportBesideFfmpeg(state, "save", played, own, theirs);
  if (around >= 0.01) missGoal(state, "staging and publishing took " + text(around * 100) + " % of the save");
}

// The encoder's presets on a minute of the recording with a cut: processor time per second of
// video, the file's size and profile. The export's preset is the cheapest that keeps High profile.
void BM_VideoExportPresets(benchmark::State& state) {
  const Recording& source = recording();
  const auto composition =
      source.problem.empty() ? compositionOf(source.path, VideoEdit{{{20, 25}, {65, 600}}, false}) : std::nullopt;
  if (!composition) {
    state.SkipWithError("no recording");
    return;
  }
  VorellTest::TemporaryFolder folder;
  std::vector<VorellTest::PresetCost> measured;
  for (auto _ : state) {
    measured.clear();
    for (const std::string preset : {"ultrafast", "superfast", "veryfast", "faster"}) {
      const auto destination = folder / (preset + ".mp4");
      fs::remove(destination);
      const double before = VorellTest::processSeconds();
      // Every picture encoded, as joining the recording's own packets would leave the preset little to do.
      MovieExport movie({*composition, destination, preset, {}, false});
      const auto outcome = movie.run();
      const double spent = VorellTest::processSeconds() - before;
      auto opened = MovieProbe::open(destination);
      if (!std::holds_alternative<MovieExport::Written>(outcome) || !std::holds_alternative<MovieProbe>(opened)) {
        missGoal(state, "the " + preset + " export failed");
        return;
      }
      measured.push_back(
          {preset, spent / composition->durationSeconds(), std::get<MovieProbe>(opened).tracks()[0].profile});
      state.counters[preset + "_cpu_ms_per_s"] = spent / composition->durationSeconds() * 1000;
      state.counters[preset + "_MB"] = static_cast<double>(fs::file_size(destination)) / 1e6;
    }
  }
  if (const auto problem = VorellTest::presetChoiceProblem(measured, MovieExport::defaultPreset); !problem.empty()) {
    missGoal(state, problem);
  }
}

// The first minute of the recording as the export writes it: a key frame every two seconds.
const fs::path& exportedMinute() {
  static VorellTest::TemporaryFolder folder;
  static const fs::path path = [] {
    const auto made = folder / "minute.mp4";
    if (recording().problem.empty()) {
      if (const auto composition = compositionOf(recording().path, VideoEdit{{{60, recordingSeconds}}, false})) {
        // Encoded whole, for the export's key frame interval rather than the recording's.
        MovieExport({*composition, made, MovieExport::defaultPreset, {}, false}).run();
      }
    }
    return made;
  }();
  return path;
}

// The exact frame at moments of a video whose key frames lie one or two seconds apart, half of
// them just before a key frame (a whole interval to decode), as a picture of at most 440 × 440:
// with a generator made for each picture, no slower than ffmpeg seeking accurately to it.
void BM_ExactFrame(benchmark::State& state) {
  const int keyInterval = static_cast<int>(state.range(0));
  if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) {
    state.SkipWithError("ffmpeg is not installed");
    return;
  }
  const fs::path& path = keyInterval == 1 ? recording().path : exportedMinute();
  const auto composition = compositionOf(path, VideoEdit::original());
  if (!composition) {
    state.SkipWithError("no video");
    return;
  }
  state.SetLabel("1080p30, key frames " + std::to_string(keyInterval) + " s apart");
  std::mt19937 random(17);
  std::uniform_real_distribution<double> anywhere(0, 55);
  std::vector<double> moments;
  for (int index = 0; index < 10; ++index) {
    moments.push_back(keyInterval * (1 + 2 * index) + keyInterval - 1.5 / frameRate);
    moments.push_back(anywhere(random));
  }
  const FrameGenerator::Settings exact{.largest = QSize(440, 440)};
  double cold = 0, warm = 0, theirs = 0;
  for (auto _ : state) {
    FrameGenerator kept(*composition, exact);
    for (const double moment : moments) {
      auto started = Clock::now();
      FrameGenerator fresh(*composition, exact);
      const auto picture = fresh.imageAt(moment);
      cold += secondsSince(started);
      started = Clock::now();
      const auto again = kept.imageAt(moment);
      warm += secondsSince(started);
      for (const auto* made : {&picture, &again}) {
        const auto* image = std::get_if<QImage>(made);
        if (!image || readNumber(*image) != frameAt(moment)) {
          missGoal(state, "the picture at " + text(moment) + " s is not that frame");
          return;
        }
      }
      const auto run = runFfmpeg({"-v", "error", "-ss", text(moment), "-i", path.string(), "-frames:v", "1", "-vf",
                                  "scale=440:-2", "-f", "rawvideo", "-pix_fmt", "bgra", "-y", "/dev/null"});
      if (!run.succeeded) {
        state.SkipWithError("ffmpeg could not take the frame");
        return;
      }
      theirs += run.wallSeconds;
    }
  }
  const double count = static_cast<double>(moments.size() * state.iterations());
  state.counters["own_new_generator_ms"] = cold / count * 1000;
  state.counters["own_kept_generator_ms"] = warm / count * 1000;
  state.counters["ffmpeg_ms"] = theirs / count * 1000;
  if (cold > theirs) {
    missGoal(state, "a frame took " + text(cold / count * 1000) + " ms, ffmpeg " + text(theirs / count * 1000) + " ms");
  }
}

}  // namespace

BENCHMARK(BM_VideoExportCuts)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_QuickSaveEdit)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_VideoExportPresets)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_ExactFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);
