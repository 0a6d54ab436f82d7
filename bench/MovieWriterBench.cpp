/*
 * Feeds 1080p takes to the movie writer and checks three goals: processor time no higher than
 * ffmpeg's, the right choice of encoder preset, and little lost when the writing process is
 * killed. The writer is driven by feed, in this process or in a forked child, while runFfmpeg
 * pipes the same pictures to a spawned ffmpeg; the files of both are read back through MovieProbe.
 * A benchmark that cannot be carried out ends through SkipWithError, and a result that falls short
 * goes to missGoal. The limit to two cores must be in place before a tuning is chosen or a writer
 * begun, so that both sides work under the same conditions.
 */
#include "VorellCore/Recording/MovieFormat.h"
#include "VorellPlatform/Media/EncoderTuning.h"
#include "VorellPlatform/Media/MovieProbe.h"
#include "VorellPlatform/Recording/MovieWriter.h"
#include "tests/Support/BenchmarkGoal.h"
#include "tests/Support/FfmpegEncoding.h"
#include "tests/Support/MovieBench.h"
#include "tests/Support/MovieSamples.h"
#include "tests/Support/ProcessorTime.h"
#include "tests/Support/TemporaryFolder.h"

#include <QStandardPaths>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <variant>
#include <vector>

// POSIX leaves the declaration of environ to the program; posix_spawn needs it to hand ffmpeg this
// process's environment.
extern char** environ;

using namespace Vorell;
using VorellPlatform::EncoderTuning;
using VorellPlatform::MovieProbe;
using VorellPlatform::MovieWriter;
using VorellTest::missGoal;
using VorellTest::OnTwoCores;
using VorellTest::processSeconds;
using VorellTest::TemporaryFolder;
using VorellTest::usageSeconds;
namespace fs = std::filesystem;

namespace {

constexpr int movieWidth = 1920, movieHeight = 1080;
// The sound files for ffmpeg are sized from this too, also in the kill benchmark, which feeds for
// longer. They last one second more, 4 s, and must outlast the longest kill delay of 3.2 s, or
// -shortest could end ffmpeg before it is killed.
constexpr double takeSeconds = 3.0;
constexpr int soundPiece = 480;  // 10 ms

using Clock = std::chrono::steady_clock;

// The writer's own tuning unless one is given.
MovieWriter::Settings takeSettings(const fs::path& path, int frameRate,
                                   std::optional<EncoderTuning> tuning = std::nullopt) {
  MovieWriter::Settings settings;
  settings.path = path;
  settings.size = PixelSize{movieWidth, movieHeight};
  settings.frameRate = frameRate;
  // System sound and a one-channel microphone, with the picture, make the three tracks checkTake
  // looks for.
  settings.systemAudio = true;
  settings.microphoneChannels = 1;
  settings.tuning = std::move(tuning);
  return settings;
}

// SkipWithError does not leave the benchmark function, so a caller that gets null must return by
// itself.
std::unique_ptr<MovieWriter> begun(benchmark::State& state, MovieWriter::Settings settings) {
  auto result = MovieWriter::begin(std::move(settings));
  if (auto* error = std::get_if<RecordingError>(&result)) {
    state.SkipWithError(error->errorDescription(InterfaceLanguage::english).c_str());
    return nullptr;
  }
  return std::move(std::get<std::unique_ptr<MovieWriter>>(result));
}

// Frames and both sound tracks as a recording hands them over, paced in real time or as fast
// as the writer takes them; how many samples were refused.
struct Feeding {
  // A refused frame and a refused 10 ms piece of one sound track each count as one.
  std::size_t refused = 0;
  double movieSeconds = 0;
};

// `told`, when given, follows the movie time of the last frame handed over.
Feeding feed(MovieWriter& writer, int frameRate, double seconds, bool realTime, std::atomic<double>* told = nullptr) {
  Feeding feeding;
  const auto& frames = VorellTest::screenFrames(movieWidth, movieHeight);
  const auto started = Clock::now();
  const int frameCount = static_cast<int>(seconds * frameRate);
  // The start of the next piece, counted in samples per channel and shared by both tracks, so the
  // two stay aligned.
  std::int64_t soundSamples = 0;
  for (int index = 0; index < frameCount; ++index) {
    const double at = static_cast<double>(index) / frameRate;
    // Each wake-up time is counted from the start, not from the frame before, so small delays do
    // not add up and a late frame is followed by quicker ones.
    if (realTime) std::this_thread::sleep_until(started + std::chrono::duration<double>(at));
    // Without pacing, a full queue is waited out for up to 20 s, and a frame still without room
    // then counts as refused. In real time there is no wait, so a writer that falls behind shows
    // up as refusals.
    if (!realTime) writer.waitUntilReady(MovieTrack::screen, std::chrono::seconds(20));
    // Worked out from the index anew, multiplying before dividing, so rounding in one frame's time
    // is not carried into the next.
    const auto ticks = index * MovieWriter::videoTicksPerSecond / frameRate;
    if (!writer.isReady(MovieTrack::screen) || !writer.appendFrame(frames[index % frames.size()], ticks)) {
      ++feeding.refused;
    }
    // The sound of the time up to this frame, in pieces of 10 ms.
    for (; soundSamples <= static_cast<std::int64_t>(at * MovieFormat::soundSampleRate); soundSamples += soundPiece) {
      // At 30 frames a second, frame 0 sends the piece starting at sample 0. Frame 1 lies at about
      // sample 1600 and sends those starting at 480, 960 and 1440, which takes the sound to 1920,
      // a little past the frame.
      for (const auto& [track, channels] :
           {std::pair{MovieTrack::systemAudio, 2}, std::pair{MovieTrack::microphone, 1}}) {
        const auto samples = VorellTest::tone(channels == 2 ? 440 : 1000, soundSamples, soundPiece, channels);
        // A refused piece is dropped but the position still moves on, so later pieces keep their
        // own time in the movie.
        if (!writer.isReady(track) || !writer.appendSound(track, samples, soundSamples)) ++feeding.refused;
      }
    }
    feeding.movieSeconds = at;
    // This is the frame's start time, and it is stored even when the frame was refused.
    if (told) told->store(at);
  }
  // The loop leaves the start of the last frame here; the take lasts until that frame ends. For 90
  // frames at 30 a second this is 3.0, not 2.967, and it is the length passed to finish and
  // checkTake.
  feeding.movieSeconds = static_cast<double>(frameCount) / frameRate;
  return feeding;
}

// What the file holds, or why it is not the take asked for.
std::string checkTake(const fs::path& path, double seconds) {
  auto opened = MovieProbe::open(path);
  if (auto* problem = std::get_if<std::string>(&opened)) return "the movie does not open: " + *problem;
  const auto& tracks = std::get<MovieProbe>(opened).tracks();
  // The count is tested first, which keeps the indexes after it in range. The order is fixed:
  // picture, stereo system sound, mono microphone.
  if (tracks.size() != 3 || tracks[0].profile != "High" || tracks[0].width != movieWidth ||
      tracks[0].height != movieHeight || tracks[1].channels != 2 || tracks[2].channels != 1) {
    return "the movie's tracks are not as asked for";
  }
  // A tenth of a second is three frames at 30 a second, or six at 60.
  if (std::abs(tracks[0].endSeconds - seconds) > 0.1) {
    return "the video lasts " + std::to_string(tracks[0].endSeconds) + " s, not " + std::to_string(seconds);
  }
  // An empty text means the take is as asked for.
  return {};
}

// The ffmpeg program with these arguments, fed the frames on its standard input (as fast as it
// reads them, or in real time), optionally killed after some seconds; its processor time.
struct ToolRun {
  // For a run that is to be killed, success means that a signal ended it; otherwise it means exit
  // status 0.
  bool succeeded = false;
  double processorSeconds = 0;
};

ToolRun runFfmpeg(const std::vector<std::string>& arguments, int frameRate, double seconds, bool realTime,
                  std::optional<double> killAfter = std::nullopt) {
  ToolRun run;
  const QString program = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
  if (program.isEmpty()) return run;
  std::vector<std::string> words{program.toStdString()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of words, so words must not change until the program is
  // spawned.
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int input[2];
  // Close-on-exec keeps the pipe's writing end out of ffmpeg. If ffmpeg held a copy, its input
  // would never end and the wait below would not return.
  if (::pipe2(input, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicate on standard input does not carry the close-on-exec flag, so this one end stays
  // open in ffmpeg.
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  // posix_spawn does not search PATH, hence the full path found above. It returns the error number
  // itself instead of setting errno.
  const int refused = posix_spawn(&child, argv.front(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  if (refused != 0) {
    ::close(input[1]);
    return run;
  }
  const auto& frames = VorellTest::screenFrames(movieWidth, movieHeight);
  const auto started = Clock::now();
  const int frameCount = static_cast<int>(seconds * frameRate);
  for (int index = 0; index < frameCount; ++index) {
    const double at = static_cast<double>(index) / frameRate;
    // Compared with the frame's movie time, not the clock. With 2.5 s at 30 frames a second,
    // frames 0 to 74 are written and frame 75 stops the loop.
    if (killAfter && at >= *killAfter) break;
    if (realTime) std::this_thread::sleep_until(started + std::chrono::duration<double>(at));
    const auto& frame = frames[index % frames.size()];
    const auto* bytes = reinterpret_cast<const char*>(frame.constBits());
    // One frame is 1920 × 1080 × 4 = 8,294,400 bytes, far more than a pipe holds by default. The
    // write blocks until ffmpeg reads, which sets the pace of an unpaced run, and a partial write
    // goes on where it stopped.
    std::size_t left = static_cast<std::size_t>(frame.sizeInBytes());
    while (left > 0) {
      const auto written = ::write(input[1], bytes, left);
      if (written <= 0) break;
      bytes += written;
      left -= static_cast<std::size_t>(written);
    }
  }
  // The kill must come before the pipe is closed: at the end of its input ffmpeg would finish the
  // file properly, and nothing would have been cut off.
  if (killAfter) ::kill(child, SIGKILL);
  ::close(input[1]);
  int status = 0;
  rusage usage{};
  // wait4 gives the usage of this one child, so neither this process nor earlier children are
  // counted.
  if (::wait4(child, &status, 0, &usage) != child) return run;
  run.processorSeconds = VorellTest::usageSeconds(usage);
  run.succeeded = killAfter ? WIFSIGNALED(status) : WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// The same take for ffmpeg: the frames on standard input, the two sound tracks from files, the
// same preset and x264 parameters, profile, bit rate and key-frame interval.
std::vector<std::string> ffmpegArguments(const TemporaryFolder& folder, int frameRate, const EncoderTuning& tuning,
                                         const fs::path& output, bool fragmented) {
  for (const auto& [name, channels, frequency] :
       {std::tuple{"system.raw", 2, 440.0}, std::tuple{"mic.raw", 1, 1000.0}}) {
    // 3 × 48,000 + 48,000 = 192,000 samples a channel, 4 s. The spare second lets the sound
    // outlast the pictures.
    const auto samples = VorellTest::tone(frequency, 0, static_cast<int>(takeSeconds * 48'000) + 48'000, channels);
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 4));
  }
  // The inputs are numbered in the order given, pipe 0 and the sound files 1 and 2, and the maps
  // put them out in the track order checkTake expects. With -y ffmpeg overwrites an earlier output
  // instead of asking.
  std::vector<std::string> arguments{"-v",
                                     "error",
                                     "-y",
                                     "-f",
                                     "rawvideo",
                                     "-pix_fmt",
                                     "bgra",
                                     "-s",
                                     std::to_string(movieWidth) + "x" + std::to_string(movieHeight),
                                     "-framerate",
                                     std::to_string(frameRate),
                                     "-i",
                                     "pipe:0",
                                     "-f",
                                     "f32le",
                                     "-ar",
                                     "48000",
                                     "-ac",
                                     "2",
                                     "-i",
                                     (folder / "system.raw").string(),
                                     "-f",
                                     "f32le",
                                     "-ar",
                                     "48000",
                                     "-ac",
                                     "1",
                                     "-i",
                                     (folder / "mic.raw").string(),
                                     "-map",
                                     "0:v",
                                     "-map",
                                     "1:a",
                                     "-map",
                                     "2:a"};
  const auto encoding = VorellTest::encodingAsTheWriter(tuning, PixelSize{movieWidth, movieHeight}, frameRate);
  arguments.insert(arguments.end(), encoding.begin(), encoding.end());
  // With -shortest the output ends with the pictures, not with the longer sound files.
  arguments.insert(arguments.end(), {"-b:a:0", "160k", "-b:a:1", "96k", "-shortest"});
  // Fragments starting at key frames leave a cut-off file readable up to its last whole fragment.
  // A plain MP4 gets its index only at the end.
  if (fragmented) arguments.insert(arguments.end(), {"-movflags", "+frag_keyframe+empty_moov"});
  arguments.push_back(output.string());
  return arguments;
}

// 1080p frames and two sound tracks in real time on two cores: the writer refuses nothing, and
// uses no more processor time than ffmpeg encoding the same take the same way.
void BM_MovieWriterBesideFfmpeg(benchmark::State& state) {
  const int frameRate = static_cast<int>(state.range(0));
  if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) {
    state.SkipWithError("ffmpeg is not installed");
    return;
  }
  // The result is dropped: asking for the pictures here keeps the cost of first preparing them out
  // of the measured part.
  VorellTest::screenFrames(movieWidth, movieHeight);
  VorellTest::OnTwoCores cores;
  // The writer chooses its speed for two cores, and ffmpeg encodes the same way.
  const auto tuning = EncoderTuning::forTake(PixelSize{movieWidth, movieHeight}, frameRate);
  state.SetLabel("1080p" + std::to_string(frameRate) + ", " + tuning.description());
  TemporaryFolder folder;
  double ownSeconds = 0, ffmpegSeconds = 0;
  std::size_t refused = 0;
  for (auto _ : state) {
    const auto path = folder / "own.mp4";
    auto writer = begun(state, takeSettings(path, frameRate));
    if (!writer) return;
    // The comparison means something only when both sides encode alike, so a different choice ends
    // the run.
    if (writer->tuning() != tuning) {
      state.SkipWithError("the writer chose another tuning than the benchmark gives ffmpeg");
      return;
    }
    // Read after the writer has begun and again after finish, so encoding left over at the end
    // counts while the set-up does not. The tones made in feed run in this process and count on
    // the writer's side.
    const double before = VorellTest::processSeconds();
    const auto feeding = feed(*writer, frameRate, takeSeconds, true);
    // The length is passed in nanoseconds: 3.0 s becomes 3,000,000,000.
    const auto outcome = writer->finish(static_cast<std::int64_t>(feeding.movieSeconds * 1e9));
    ownSeconds += VorellTest::processSeconds() - before;
    refused += feeding.refused;
    if (!std::holds_alternative<MovieWriter::Complete>(outcome)) {
      state.SkipWithError("the movie was not completed");
      return;
    }
    if (const auto problem = checkTake(path, feeding.movieSeconds); !problem.empty()) {
      state.SkipWithError(problem.c_str());
      return;
    }
    const auto theirs = folder / "ffmpeg.mp4";
    const auto run =
        runFfmpeg(ffmpegArguments(folder, frameRate, tuning, theirs, false), frameRate, takeSeconds, false);
    if (!run.succeeded || !checkTake(theirs, takeSeconds).empty()) {
      state.SkipWithError("ffmpeg did not write the take");
      return;
    }
    ffmpegSeconds += run.processorSeconds;
  }
  state.counters["own_cpu_s"] = ownSeconds;
  state.counters["ffmpeg_cpu_s"] = ffmpegSeconds;
  state.counters["own_to_ffmpeg"] = ownSeconds / ffmpegSeconds;
  state.counters["refused"] = static_cast<double>(refused);
  if (refused > 0) missGoal(state, std::to_string(refused) + " samples refused by the writer's queue");
  if (ownSeconds > ffmpegSeconds) {
    missGoal(state, "the writer used " + std::to_string(ownSeconds) + " s of processor time, ffmpeg " +
                        std::to_string(ffmpegSeconds) + " s");
  }
}

// The encoder's presets on 1080p frames as fast as they go: processor time a frame, and the
// profile each gives. The standard speed's preset must be the cheapest that keeps High profile,
// and the fast speed cheaper still and High.
void BM_MovieWriterPresets(benchmark::State& state) {
  VorellTest::screenFrames(movieWidth, movieHeight);
  VorellTest::OnTwoCores cores;
  TemporaryFolder folder;
  const auto standard = EncoderTuning::at(MovieFormat::EncoderSpeed::standard);
  const auto fast = EncoderTuning::at(MovieFormat::EncoderSpeed::fast);
  std::vector<VorellTest::PresetCost> measured;
  std::optional<VorellTest::PresetCost> fastCost;
  // Encodes one second at 60 frames a second, unpaced, and gives the processor time per frame,
  // sound included. On failure the state is already marked as skipped, so the callers just return.
  const auto measure = [&](const EncoderTuning& tuning,
                           const std::string& name) -> std::optional<VorellTest::PresetCost> {
    const auto path = folder / (name + ".mp4");
    auto writer = begun(state, takeSettings(path, 60, tuning));
    if (!writer) return std::nullopt;
    const double before = VorellTest::processSeconds();
    const auto feeding = feed(*writer, 60, 1.0, false);
    writer->finish(static_cast<std::int64_t>(feeding.movieSeconds * 1e9));
    const double spent = VorellTest::processSeconds() - before;
    auto opened = MovieProbe::open(path);
    if (!std::holds_alternative<MovieProbe>(opened)) {
      state.SkipWithError(("the " + name + " movie does not open").c_str());
      return std::nullopt;
    }
    // As an example, 0.3 s spent on the 60 frames gives 5 ms a frame.
    state.counters[name + "_ms_per_frame"] = spent / 60 * 1000;
    // The preset field takes the tuning's description, and the search further down compares it
    // with standard.preset, so the two texts must agree for the standard preset to be found.
    return VorellTest::PresetCost{tuning.description(), spent / 60, std::get<MovieProbe>(opened).tracks()[0].profile};
  };
  for (auto _ : state) {
    measured.clear();
    for (const std::string preset : {"ultrafast", "superfast", "veryfast", "faster"}) {
      auto cost = measure(EncoderTuning{preset, ""}, preset);
      if (!cost) return;
      measured.push_back(*cost);
    }
    fastCost = measure(fast, "fast_speed");
    if (!fastCost) return;
  }
  if (const auto problem = VorellTest::presetChoiceProblem(measured, standard.preset); !problem.empty()) {
    missGoal(state, problem);
  }
  // If the standard preset is not among the four measured, the cost comparison below is left out.
  const auto standardCost =
      std::find_if(measured.begin(), measured.end(), [&](const auto& one) { return one.preset == standard.preset; });
  if (fastCost->profile != "High") missGoal(state, fast.description() + " gives " + fastCost->profile + ", not High");
  if (standardCost != measured.end() && fastCost->processorSeconds >= standardCost->processorSeconds) {
    missGoal(state, fast.description() + " is not cheaper than " + standard.description());
  }
}

// A writing process killed part way through a 1080p30 take keeps all but its last second;
// ffmpeg writing a plain MP4 the same way, killed alike, keeps nothing.
void BM_MovieWriterKilled(benchmark::State& state) {
  VorellTest::screenFrames(movieWidth, movieHeight);
  VorellTest::OnTwoCores cores;
  TemporaryFolder folder;
  // The fixed seed gives the same delays on each run with the same standard library, so a result
  // can be repeated.
  std::mt19937 random(31);
  // The range is one second wide, so the kill can fall anywhere within a second of the movie.
  std::uniform_real_distribution<double> killAfter(2.2, 3.2);
  double lost = 0, kept = 0, ffmpegKept = 0;
  for (auto _ : state) {
    const auto path = folder / "killed.mp4";
    // The mapping is shared, so what the child stores after the fork reaches the parent; ordinary
    // memory would be copied, and the parent would keep seeing the old value.
    auto* told = static_cast<std::atomic<double>*>(
        ::mmap(nullptr, sizeof(std::atomic<double>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    // Set before the fork; below zero means that no frame has been handed over yet.
    new (told) std::atomic<double>(-1);
    const pid_t child = ::fork();
    if (child == 0) {
      // The writer is begun inside the child because fork carries over only the calling thread.
      auto result = MovieWriter::begin(takeSettings(path, 30));
      // _exit skips destructors and exit handlers, so the child does not clean up what belongs to
      // the parent, such as the temporary folder.
      if (!std::holds_alternative<std::unique_ptr<MovieWriter>>(result)) ::_exit(3);
      // Sixty seconds is far beyond the longest delay, so the kill arrives in the middle of
      // feeding.
      feed(*std::get<std::unique_ptr<MovieWriter>>(result), 30, 60, true, told);
      ::_exit(4);
    }
    const double after = killAfter(random);
    while (told->load() < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The delay starts once the first frame is reported, so the child's start-up time does not
    // shorten the take.
    std::this_thread::sleep_for(std::chrono::duration<double>(after));
    ::kill(child, SIGKILL);
    // Read after the kill, so frames handed over during the sleep are included.
    const double appended = told->load();
    int status = 0;
    ::waitpid(child, &status, 0);
    ::munmap(told, sizeof(std::atomic<double>));

    auto opened = MovieProbe::open(path);
    if (!std::holds_alternative<MovieProbe>(opened)) {
      missGoal(state, "the killed take does not open");
      return;
    }
    auto& probe = std::get<MovieProbe>(opened);
    // Opening is not enough: the cut-off file must also decode to its end without an error.
    const auto decoding = probe.decodeToEnd();
    if (decoding.errors > 0 || !decoding.stop.empty()) {
      missGoal(state, "the killed take does not decode to its end");
      return;
    }
    kept = probe.tracks()[0].endSeconds;
    // From the start of the last frame handed over to the end of the last one in the file: 2.9 s
    // handed over and 2.0 s kept is a loss of 0.9 s.
    lost = appended - kept;

    const auto theirs = folder / "ffmpeg-killed.mp4";
    // ffmpeg gets the same delay, paced in real time, and writes a plain MP4 for comparison.
    const auto run = runFfmpeg(
        ffmpegArguments(folder, 30, EncoderTuning::forTake(PixelSize{movieWidth, movieHeight}, 30), theirs, false), 30,
        60, true, after);
    if (!run.succeeded) {
      state.SkipWithError("ffmpeg could not be run");
      return;
    }
    auto theirsOpened = MovieProbe::open(theirs);
    // A file that does not open, or has no tracks, counts as zero seconds kept. That is a result
    // here, not a failure.
    ffmpegKept =
        std::holds_alternative<MovieProbe>(theirsOpened) && !std::get<MovieProbe>(theirsOpened).tracks().empty()
            ? std::get<MovieProbe>(theirsOpened).tracks()[0].endSeconds
            : 0;
  }
  state.counters["kept_s"] = kept;
  state.counters["lost_s"] = lost;
  state.counters["ffmpeg_plain_kept_s"] = ffmpegKept;
  // The last second, and what waited in the writer's queue.
  const double allowed = 1.0 + static_cast<double>(MovieWriter::frameQueueLength) / 30;
  // Frames still queued never reached the file, so a queue of n frames adds n / 30 s to the one
  // second allowed.
  if (lost > allowed) missGoal(state, "the killed take lost " + std::to_string(lost) + " s");
}

}  // namespace

// The arguments are the frame rates. One iteration is fixed in these three because a single take
// already lasts seconds, and the library would otherwise choose the count.
BENCHMARK(BM_MovieWriterBesideFfmpeg)->Arg(30)->Arg(60)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_MovieWriterPresets)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_MovieWriterKilled)->Unit(benchmark::kSecond)->Iterations(1);
