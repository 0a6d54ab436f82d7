#include "VorellPlatform/Recording/MovieWriter.h"

#include "VorellCore/Recording/RecorderTimeline.h"
#include "VorellPlatform/Media/MovieProbe.h"
#include "tests/Support/KilledChild.h"
#include "tests/Support/MovieSamples.h"
#include "tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace Vorell;
using VorellPlatform::MovieFileCalls;
using VorellPlatform::MovieProbe;
using VorellPlatform::MovieWriter;
using VorellTest::TemporaryFolder;
namespace fs = std::filesystem;

namespace {

constexpr double crashFrameSeconds = 1.0 / 30;

// The child's work: a take of changing frames and two sound tracks, twenty times faster than
// real time, telling the parent "begun" once the file is made and then the movie time of every
// whole second appended. Never returns.
[[noreturn]] void recordUntilKilled(const fs::path& path, int report) {
  MovieWriter::Settings settings;
  settings.path = path;
  settings.stagingPath = path.parent_path() / ("." + path.filename().string() + ".part");
  settings.size = PixelSize{160, 120};
  settings.frameRate = 30;
  settings.systemAudio = true;
  settings.microphoneChannels = 1;
  auto begun = MovieWriter::begin(std::move(settings));
  if (!std::holds_alternative<std::unique_ptr<MovieWriter>>(begun)) ::_exit(3);
  auto& writer = *std::get<std::unique_ptr<MovieWriter>>(begun);
  RecorderTimeline timeline(writer);
  VorellTest::tellParent(report, "begun");
  const auto started = std::chrono::steady_clock::now();
  for (int index = 0;; ++index) {
    const double host = index * crashFrameSeconds;
    std::this_thread::sleep_until(started + std::chrono::duration<double>(host / 20));
    writer.waitUntilReady(MovieTrack::screen, std::chrono::seconds(10));
    timeline.screenSample(VorellTest::solidFrame(160, 120, qRgb(index * 7 % 256, index * 13 % 256, 128)),
                          RecorderTimeline::FrameStatus::complete, host);
    timeline.soundSample(MovieTrack::systemAudio, VorellTest::tone(440, index * 1600, 1600, 2), host);
    timeline.soundSample(MovieTrack::microphone, VorellTest::tone(1000, index * 1600, 1600, 1), host);
    if (index % 30 == 0) VorellTest::tellParent(report, std::to_string(index / 30));
  }
}

TEST(MovieWriterCrashTest, AWriterKilledAtAnyMomentLeavesNothingOrAFileThatPlaysToItsEnd) {
  TemporaryFolder folder;
  std::mt19937 random(20260405);
  std::uniform_int_distribution<int> delayMicroseconds(0, 200'000);

  for (int kill = 0; kill < 24; ++kill) {
    const auto path = folder / ("take-" + std::to_string(kill) + ".mp4");
    VorellTest::KilledChild child([&](int report) { recordUntilKilled(path, report); });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.waitForLine()) << "the child made no file";  // "begun"
    ::usleep(static_cast<useconds_t>(delayMicroseconds(random)));
    const int status = child.kill();
    const auto told = child.lastNumber();
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself with " << WEXITSTATUS(status);

    // Before its first second is on disk the take has no file under its name at all.
    if (!fs::exists(path)) {
      EXPECT_LT(told, 2) << "kill " << kill << ": a take two seconds long has its name";
      continue;
    }
    auto opened = MovieProbe::open(path);
    ASSERT_TRUE(std::holds_alternative<MovieProbe>(opened)) << "kill " << kill << ": " << std::get<std::string>(opened);
    auto& probe = std::get<MovieProbe>(opened);
    const auto decoding = probe.decodeToEnd();

    EXPECT_EQ(decoding.errors, 0) << "kill " << kill;
    EXPECT_EQ(decoding.stop, "") << "kill " << kill;
    ASSERT_EQ(probe.tracks().size(), 3u) << "kill " << kill;
    // Every second up to the one before the last told is kept: the queue holds less than a second.
    if (told > 0) {
      EXPECT_GE(probe.tracks()[0].endSeconds, told - 1 - 1e-3) << "kill " << kill << ", second " << told;
    }
  }
}

// Every write the writer makes, in order, so that the file can be built as it stood at any
// moment: what a process killed then would have left.
class RecordedWrites : public MovieFileCalls {
public:
  struct Write {
    std::int64_t offset;
    std::string bytes;
  };

  long pwrite(int descriptor, const void* buffer, std::size_t count, std::int64_t offset) const override {
    writes.push_back({offset, std::string(static_cast<const char*>(buffer), count)});
    return MovieFileCalls::pwrite(descriptor, buffer, count, offset);
  }

  // The file after the first `budget` bytes written, the last write cut where the budget ends.
  void rebuild(const fs::path& path, std::int64_t budget) const {
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
    for (const auto& write : writes) {
      if (budget <= 0) break;
      const auto length = std::min<std::int64_t>(budget, static_cast<std::int64_t>(write.bytes.size()));
      file.seekp(write.offset);
      file.write(write.bytes.data(), length);
      budget -= length;
    }
  }

  std::int64_t total() const {
    std::int64_t sum = 0;
    for (const auto& write : writes) sum += static_cast<std::int64_t>(write.bytes.size());
    return sum;
  }

  mutable std::vector<Write> writes;
};

TEST(MovieWriterCrashTest, AFileCutOffAtAnyByteOfItsWritingPlaysToWhereItEnds) {
  TemporaryFolder folder;
  RecordedWrites disk;
  MovieWriter::Settings settings;
  settings.path = folder / "whole.mp4";
  settings.size = PixelSize{160, 120};
  settings.frameRate = 30;
  settings.systemAudio = true;
  settings.calls = &disk;
  auto begun = MovieWriter::begin(std::move(settings));
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<MovieWriter>>(begun));
  auto& writer = *std::get<std::unique_ptr<MovieWriter>>(begun);
  RecorderTimeline timeline(writer);
  std::mt19937 random(3);
  for (int index = 0; index < 120; ++index) {
    QImage frame(160, 120, QImage::Format_RGB32);
    frame.fill(qRgb(index * 7 % 256, 90, 40));
    // Noise in a band, so that the fragments span several writes.
    for (int y = 40; y < 80; ++y) {
      for (int x = 0; x < 160; ++x) frame.setPixel(x, y, random() | 0xff000000u);
    }
    writer.waitUntilReady(MovieTrack::screen, std::chrono::seconds(10));
    timeline.screenSample(frame, RecorderTimeline::FrameStatus::complete, index * crashFrameSeconds);
    writer.waitUntilReady(MovieTrack::systemAudio, std::chrono::seconds(10));
    timeline.soundSample(MovieTrack::systemAudio, VorellTest::tone(440, index * 1600, 1600, 2),
                         index * crashFrameSeconds);
  }
  ASSERT_TRUE(std::holds_alternative<MovieWriter::Complete>(writer.finish(timeline.finishRecording(4).value_or(0))));
  const auto total = disk.total();
  const auto cut = folder / "cut.mp4";

  // Cut points all along the writing, none on a boundary the writer chose.
  for (std::int64_t budget = 4'001; budget < total; budget += total / 25) {
    disk.rebuild(cut, budget);

    auto opened = MovieProbe::open(cut);
    if (!std::holds_alternative<MovieProbe>(opened)) {
      EXPECT_LT(budget, 8'000) << "only a file cut within its header may fail to open";
      continue;
    }
    const auto decoding = std::get<MovieProbe>(opened).decodeToEnd();
    EXPECT_EQ(decoding.errors, 0) << "cut after " << budget << " of " << total << " bytes";
    EXPECT_EQ(decoding.stop, "") << "cut after " << budget << " of " << total << " bytes";
  }
}

}  // namespace
