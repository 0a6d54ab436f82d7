/*
 * Times three uses of a video recording: proving its content, opening a session of it, and
 * rendering a thumbnail. The benchmarks share one recording, made with ffmpeg the first time one
 * of them asks for it, and each skips itself when that failed. The proof and the thumbnail are
 * timed in turn with an outside program doing comparable work, and miss their goal when slower.
 * The session benchmark instead drives the Qt event loop itself and limits how much processor time
 * may pass between two ticks of a timer.
 */
#include "VorellCore/Document/CaptureContentProof.h"
#include "VorellCore/Video/VideoEditStore.h"
#include "VorellPlatform/Media/VideoSession.h"
#include "VorellPlatform/Media/VideoThumbnail.h"
#include "tests/Support/BenchmarkGoal.h"
#include "tests/Support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace Vorell;
using VorellPlatform::VideoSession;
using VorellTest::missGoal;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The processor time the calling thread has used.
double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

bool run(const std::string& command) {
  // Waits for the command to end, so a time taken around this call also holds the start of the
  // shell and of the program.
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A ten-second 1080p recording made by ffmpeg, followed by a free box that brings the file to
// `VORELL_BENCH_RECORDING_BYTES` (2 GB unless set): the size of a long recording, which a
// player skips and the content proof reads whole.
class LargeRecording {
public:
  LargeRecording() {
    media = folder / "recording.mp4";
    clip = folder / "clip.mp4";
    const std::string make =
        "ffmpeg -nostdin -y -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=10 "
        "-c:v libx264 -preset veryfast -pix_fmt yuv420p -movflags +faststart '" +
        clip.string() + "'";
    // Returning here leaves `made` false, which is what the benchmarks test before they touch the
    // files.
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty() || !run(make)) return;
    const char* wanted = std::getenv("VORELL_BENCH_RECORDING_BYTES");
    // Text that does not start with a number reads as 0, which gives the smallest box below.
    const std::uint64_t total = wanted ? std::strtoull(wanted, nullptr, 10) : 2'000'000'000ULL;
    fs::copy_file(clip, media);
    // The size of the whole box, its 16-byte header included. A clip of 5,000,000 bytes and a
    // total of 2,000,000,000 give 1,995,000,000; a total no larger than the clip plus 16 gives 16,
    // a header with nothing after it.
    const std::uint64_t padding = total > fs::file_size(clip) + 16 ? total - fs::file_size(clip) : 16;
    // Appends to the copy, so `clip` stays small for the thumbnail benchmark.
    std::ofstream out(media, std::ios::binary | std::ios::app);
    // A box with a 64-bit size: size 1, the type, then the size itself.
    const unsigned char head[16] = {0,
                                    0,
                                    0,
                                    1,
                                    'f',
                                    'r',
                                    'e',
                                    'e',
                                    static_cast<unsigned char>(padding >> 56),
                                    static_cast<unsigned char>(padding >> 48),
                                    static_cast<unsigned char>(padding >> 40),
                                    static_cast<unsigned char>(padding >> 32),
                                    static_cast<unsigned char>(padding >> 24),
                                    static_cast<unsigned char>(padding >> 16),
                                    static_cast<unsigned char>(padding >> 8),
                                    static_cast<unsigned char>(padding)};
    out.write(reinterpret_cast<const char*>(head), sizeof head);
    std::vector<char> block(1 << 20);
    // The seed must not be zero, since shifts and exclusive-ors of zero give zero for ever. Being
    // fixed, it yields the same bytes on every run.
    std::uint32_t state = 2463534242u;
    // Counting starts at 16 because the header is already part of `padding`.
    for (std::uint64_t written = 16; written < padding; written += block.size()) {
      for (char& byte : block) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state);
      }
      // The last block is cut to what is left. With a padding of 1,048,600 the first pass writes
      // 1,048,576 bytes and the second only 8.
      out.write(block.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(block.size(), padding - written)));
    }
    made = out.good();
  }
  VorellTest::TemporaryFolder folder;
  fs::path media;
  fs::path clip;
  bool made = false;
};

const LargeRecording& recording() {
  // Built on the first call and kept until the program ends, so a failed attempt is not repeated
  // either. Callers ask for it before their timing loop, which keeps the making out of the
  // measured time.
  static const LargeRecording made;
  return made;
}

// The content proof of the whole recording against sha256sum of the same file, read alike
// (the file stays in the page cache between the two).
void BM_VideoContentProofAgainstSha256sum(benchmark::State& state) {
  const auto& file = recording();
  if (!file.made) {
    state.SkipWithError("the recording could not be made (is ffmpeg installed?)");
    return;
  }
  const auto expected = CaptureSourceState::read(file.media, {}, 0);
  double proofSeconds = 0, sumSeconds = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    const auto proof = CaptureContentProof::make(file.media, expected);
    proofSeconds = secondsSince(start);
    if (!proof) {
      state.SkipWithError("no proof was made");
      return;
    }
    start = Clock::now();
    const bool summed = run("sha256sum '" + file.media.string() + "'");
    sumSeconds = secondsSince(start);
    if (!summed) {
      state.SkipWithError("sha256sum failed");
      return;
    }
    // Only the proof counts as the iteration's time; the sha256sum run appears just in the
    // counters and the goal.
    state.SetIterationTime(proofSeconds);
  }
  state.counters["proofSeconds"] = proofSeconds;
  state.counters["sha256sumSeconds"] = sumSeconds;
  state.counters["bytes"] = static_cast<double>(fs::file_size(file.media));
  // Both figures are overwritten on each pass, so the goal compares those of the last one, when
  // earlier reads have had a chance to fill the page cache.
  if (proofSeconds > sumSeconds) missGoal(state, "the content proof took longer than sha256sum");
}
BENCHMARK(BM_VideoContentProofAgainstSha256sum)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

// The longest the main thread is held while a session of the recording opens, loads and is
// proven: the gap between two turns of its event loop.
void BM_VideoSessionMainThreadHold(benchmark::State& state) {
  const auto& file = recording();
  if (!file.made) {
    state.SkipWithError("the recording could not be made (is ffmpeg installed?)");
    return;
  }
  double longest = 0, longestWork = 0, total = 0;
  for (auto _ : state) {
    // The callbacks below hold these locals by reference, so the iteration must not leave this
    // scope before `finished` is set.
    std::shared_ptr<VideoSession> session;
    bool finished = false;
    std::optional<std::string> failure;
    QElapsedTimer turn;
    double workSince = threadSeconds();
    QTimer ticker;
    // An interval of zero makes the timer fire on each turn of the loop, so its ticks mark the
    // turns.
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      longest = std::max(longest, turn.nsecsElapsed() / 1e6);
      turn.restart();
      const double now = threadSeconds();
      // A gap of 40 ms in which the thread used 3 ms of processor time raises `longest` to 40 but
      // this only to 3.
      longestWork = std::max(longestWork, (now - workSince) * 1000);
      workSince = now;
    });
    const auto start = Clock::now();
    turn.start();
    ticker.start();
    // Opening is queued rather than called directly, so it runs inside the event loop and its cost
    // falls between ticks.
    QTimer::singleShot(0, [&] {
      auto opened = VideoSession::open(HeldCaptureFiles(file.media));
      if (!std::holds_alternative<std::shared_ptr<VideoSession>>(opened)) {
        failure = "it does not open";
        // Each way out, failed or not, must set `finished`, or the loop that processes events
        // would never end.
        finished = true;
        return;
      }
      session = std::get<std::shared_ptr<VideoSession>>(opened);
      session->loadTracks([&](std::optional<VideoSession::Error> error) {
        if (error) {
          failure = VideoSession::errorText(*error);
          finished = true;
          return;
        }
        // Proving starts only once the tracks have loaded without an error.
        session->proveIfNeeded([&](std::optional<VideoSession::Error> proofError) {
          if (proofError) failure = VideoSession::errorText(*proofError);
          finished = true;
        });
      });
    });
    while (!finished) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ticker.stop();
    workSince = threadSeconds();
    total = secondsSince(start);
    if (failure) {
      state.SkipWithError(("the session failed: " + *failure).c_str());
      return;
    }
    if (!session->isProven() || !session->hasPicture()) {
      state.SkipWithError("the session was not loaded and proven");
      return;
    }
  }
  state.counters["longestGapMs"] = longest;
  state.counters["longestWorkMs"] = longestWork;
  state.counters["openLoadProveSeconds"] = total;
  // The gap between two turns of the loop also counts the time the system gave the thread none
  // (on a busy machine); the work between two turns is what the session holds it for.
  if (longestWork > 16) {
    missGoal(state, "the main thread worked " + std::to_string(longestWork) + " ms without a turn of its loop");
  }
}
BENCHMARK(BM_VideoSessionMainThreadHold)->Unit(benchmark::kMillisecond)->Iterations(1);

// A video thumbnail with its first two seconds cut against ffmpeg taking the same frame.
void BM_VideoThumbnailAgainstFfmpeg(benchmark::State& state) {
  const auto& file = recording();
  if (!file.made) {
    state.SkipWithError("the recording could not be made (is ffmpeg installed?)");
    return;
  }
  const fs::path video = file.clip;
  const fs::path picture = file.folder / "frame.png";
  // The temporary stream closes at the end of this statement, so the edit is on disk before the
  // first render.
  std::ofstream(VideoEditStore::sidecarURL(video)) << *VideoEditStore::encode(VideoEdit{{{0, 2}}, false});
  double ours = 0, theirs = 0;
  int rounds = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    const auto thumbnail = VorellPlatform::VideoThumbnail::render(video, 260, 2);
    const double own = secondsSince(start);
    // 520 is the 260 asked for times the 2 passed with it, and matches the width ffmpeg scales to.
    if (!thumbnail || thumbnail->width() != 520) {
      state.SkipWithError("no thumbnail of 520 pixels was made");
      return;
    }
    start = Clock::now();
    // Seeking to 2 seconds lands on the first moment the cut leaves. `-y` lets each round
    // overwrite the picture of the one before.
    const bool taken = run("ffmpeg -nostdin -y -ss 2 -i '" + video.string() + "' -frames:v 1 -vf scale=520:-1 '" +
                           picture.string() + "'");
    const double other = secondsSince(start);
    if (!taken) {
      state.SkipWithError("ffmpeg failed");
      return;
    }
    // Added only after both have succeeded, so the two sums cover the same rounds and can be
    // compared without dividing.
    ours += own;
    theirs += other;
    ++rounds;
    state.SetIterationTime(own);
  }
  state.counters["thumbnailMs"] = ours / rounds * 1000;
  state.counters["ffmpegMs"] = theirs / rounds * 1000;
  if (ours > theirs) missGoal(state, "the thumbnail took longer than ffmpeg -frames:v 1");
}
BENCHMARK(BM_VideoThumbnailAgainstFfmpeg)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace
