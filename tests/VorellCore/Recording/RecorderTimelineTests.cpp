/*
 * Drives a RecorderTimeline by hand with frames, sound and pauses at chosen capture times in
 * seconds, and reads what it passes on to a sink that keeps everything. The first frame written
 * becomes movie time zero; later times lose that start and the pauses between, and are then
 * counted in each track's own ticks. Where sound is awaited, the start is held back for it, though
 * not without limit. finishRecording closes a take and returns its length in nanoseconds, or
 * nothing when no frame was taken.
 */
#include "VorellCore/Recording/RecorderTimeline.h"

#include <gtest/gtest.h>

#include <QColor>

#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace Vorell;
using Status = RecorderTimeline::FrameStatus;

namespace {

// A movie writer that keeps what it is given: video in microseconds, sound in samples at 1 kHz,
// so that times read plainly.
class KeptSamples : public MovieSink {
public:
  // One record serves both kinds: a frame leaves sound at 0 and a piece of sound leaves colour at
  // 0, which the equality below compares too.
  struct Appended {
    MovieTrack track;
    std::int64_t ticks;
    QRgb colour;  // of a frame's first pixel
    std::size_t sound;
    bool operator==(const Appended&) const = default;
  };

  bool writing = true;
  std::set<MovieTrack> tracks{MovieTrack::screen, MovieTrack::systemAudio, MovieTrack::microphone};
  // A track put in here reports that it is not ready, as a writer with a full queue would;
  // emptying the set lets it take samples again.
  std::set<MovieTrack> full;
  std::vector<Appended> appended;

  bool isWriting() const override { return writing; }
  bool hasTrack(MovieTrack track) const override { return tracks.contains(track); }
  bool isReady(MovieTrack track) const override { return !full.contains(track); }
  std::int64_t ticksPerSecond(MovieTrack track) const override {
    return track == MovieTrack::screen ? 1'000'000 : 1'000;
  }
  int channels(MovieTrack) const override { return 1; }
  bool appendFrame(const QImage& frame, std::int64_t ticks) override {
    appended.push_back({MovieTrack::screen, ticks, frame.pixel(0, 0), 0});
    return true;
  }
  bool appendSound(MovieTrack track, std::span<const float> samples, std::int64_t ticks) override {
    appended.push_back({track, ticks, 0, samples.size()});
    return true;
  }

  // The frames appended, as "seconds:colour" with the colour's first letter.
  std::string frames() const {
    std::string text;
    for (const auto& sample : appended) {
      if (sample.track != MovieTrack::screen) continue;
      if (!text.empty()) text += ' ';
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%g", static_cast<double>(sample.ticks) / 1e6);
      text += seconds;
      text += ':';
      // Whatever is neither pure red nor pure blue reads as g, so tests should keep to the three
      // colours of the fixture.
      text += sample.colour == qRgb(255, 0, 0) ? 'r' : sample.colour == qRgb(0, 0, 255) ? 'b' : 'g';
    }
    return text;
  }
};

QImage plainFrame(QRgb colour) {
  QImage image(2, 2, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

class RecorderTimelineTest : public ::testing::Test {
protected:
  // Declared before the timeline, which is built on it: members are constructed in this order and
  // destroyed in reverse.
  KeptSamples sink;
  RecorderTimeline timeline{sink};
  const QImage red = plainFrame(qRgb(255, 0, 0));
  const QImage blue = plainFrame(qRgb(0, 0, 255));
  const QImage green = plainFrame(qRgb(0, 255, 0));
  const std::vector<float> tenSamples = std::vector<float>(10, 0.5f);
};

TEST_F(RecorderTimelineTest, AFrameKeepsItsCaptureTimeLessThePausesAndTheFirstFrame) {
  timeline.screenSample(red, Status::complete, 5);
  timeline.applyPause(true, 10);
  timeline.screenSample(blue, Status::complete, 12);
  timeline.applyPause(false, 14);
  // 16 less the first frame's 5 and the pause of 4 puts green at 7.
  timeline.screenSample(green, Status::complete, 16);

  // The frame of the pause is written at the resume, at the same movie time as the pause's start.
  EXPECT_EQ(sink.frames(), "0:r 5:b 7:g");
  EXPECT_EQ(timeline.firstFrameTime(), 5);
}

TEST_F(RecorderTimelineTest, StopWhilePausedEndsAtThePausesStartWithTheFrameSeenThen) {
  timeline.screenSample(red, Status::complete, 5);
  timeline.screenSample(blue, Status::complete, 6);
  timeline.applyPause(true, 10);
  timeline.screenSample(green, Status::complete, 11);

  // The stop at 30 counts for nothing: the movie ends at 10 - 5 = 5 seconds, and blue is repeated
  // there because green came inside the pause.
  const auto end = timeline.finishRecording(30);

  EXPECT_EQ(end, 5'000'000'000);
  EXPECT_EQ(sink.frames(), "0:r 1:b 5:b");
}

TEST_F(RecorderTimelineTest, AStillScreenIsHeldUntilStopAndWrittenAgainEverySecond) {
  timeline.screenSample(red, Status::complete, 100);
  // The ticks end at 102.75, so repeats fall due at 101 and 102 but not at 103; the last frame, at
  // 3.1, comes from the stop itself.
  for (double at = 100.25; at < 102.9; at += 0.25) timeline.screenSample(QImage(), Status::idle, at);

  const auto end = timeline.finishRecording(103.1);

  EXPECT_EQ(sink.frames(), "0:r 1:r 2:r 3.1:r");
  EXPECT_EQ(end, 3'100'000'000);
}

TEST_F(RecorderTimelineTest, AnIdleScreenWritesTheNewestPictureOnceWhenItWasNotWritten) {
  timeline.screenSample(red, Status::complete, 1);
  sink.full.insert(MovieTrack::screen);
  timeline.screenSample(blue, Status::complete, 1.5);
  sink.full.clear();

  // Blue is written at this tick's time, 0.6, not at its capture time of 0.5. The next tick finds
  // it written less than a second ago and adds nothing.
  timeline.screenSample(QImage(), Status::idle, 1.6);
  timeline.screenSample(QImage(), Status::idle, 1.7);

  EXPECT_EQ(sink.frames(), "0:r 0.6:b");
  // A frame left out for a full queue is a lost frame, and the take's log counts it.
  EXPECT_EQ(timeline.notReadyCount(MovieTrack::screen), 1u);
  EXPECT_EQ(timeline.notReadyCount(MovieTrack::systemAudio), 0u);
}

TEST_F(RecorderTimelineTest, PausingWritesThePictureLastSeenUnlessItIsWritten) {
  timeline.screenSample(red, Status::complete, 1);
  sink.full.insert(MovieTrack::screen);
  timeline.screenSample(blue, Status::complete, 2);
  sink.full.clear();

  timeline.applyPause(true, 3);
  timeline.applyPause(false, 4);
  // Blue went in at the first pause, at 3 - 1 = 2 seconds, so this second pause has nothing new to
  // write.
  timeline.applyPause(true, 5);

  EXPECT_EQ(sink.frames(), "0:r 2:b");
}

TEST_F(RecorderTimelineTest, ASecondSampleAtTheSameTickOrEarlierIsDropped) {
  timeline.screenSample(red, Status::complete, 1);
  timeline.screenSample(blue, Status::complete, 1.0000002);  // the same microsecond
  timeline.screenSample(green, Status::complete, 0.5);
  timeline.soundSample(MovieTrack::systemAudio, tenSamples, 2);
  timeline.soundSample(MovieTrack::systemAudio, tenSamples, 2.0004);  // the same millisecond
  timeline.soundSample(MovieTrack::microphone, tenSamples, 2.0004);   // another track

  EXPECT_EQ(sink.frames(), "0:r");
  ASSERT_EQ(sink.appended.size(), 3u);
  EXPECT_EQ(sink.appended[1], (KeptSamples::Appended{MovieTrack::systemAudio, 1000, 0, 10}));
  EXPECT_EQ(sink.appended[2], (KeptSamples::Appended{MovieTrack::microphone, 1000, 0, 10}));
}

TEST_F(RecorderTimelineTest, SoundBeforeTheFirstFrameAndDuringAPauseIsLeftOut) {
  timeline.soundSample(MovieTrack::systemAudio, tenSamples, 1);
  timeline.screenSample(red, Status::complete, 2);
  timeline.applyPause(true, 3);
  timeline.soundSample(MovieTrack::microphone, tenSamples, 3.5);
  timeline.soundSample(MovieTrack::microphone, tenSamples, 2.9);  // captured before the pause
  timeline.applyPause(false, 4);
  timeline.soundSample(MovieTrack::microphone, tenSamples, 4.25);

  ASSERT_EQ(sink.appended.size(), 3u);
  // 2.9 - 2 is 0.9 s; the next piece also loses the pause, 4.25 - 2 - 1 = 1.25 s. Entry 0 is the
  // red frame.
  EXPECT_EQ(sink.appended[1].ticks, 900);
  EXPECT_EQ(sink.appended[2].ticks, 1250);
}

TEST_F(RecorderTimelineTest, FramesThatSayNothingNewAreIgnored) {
  for (const auto status : {Status::blank, Status::suspended, Status::started, Status::stopped}) {
    timeline.screenSample(red, status, 1);
  }
  // A complete frame without a picture, and one whose time is not a number, must not become the
  // movie's start.
  timeline.screenSample(QImage(), Status::complete, 1);
  timeline.screenSample(red, Status::complete, std::numeric_limits<double>::quiet_NaN());

  EXPECT_TRUE(sink.appended.empty());
  EXPECT_EQ(timeline.finishRecording(5), std::nullopt) << "nothing recorded";
}

TEST_F(RecorderTimelineTest, AWriterThatStoppedTakesNothingButTheEndIsStillTold) {
  timeline.screenSample(red, Status::complete, 1);
  sink.writing = false;
  timeline.screenSample(blue, Status::complete, 2);

  const auto end = timeline.finishRecording(4);

  EXPECT_EQ(sink.frames(), "0:r");
  EXPECT_EQ(end, 3'000'000'000);
}

TEST_F(RecorderTimelineTest, TheEndIsNeverBeforeTheLastFrame) {
  timeline.screenSample(red, Status::complete, 1);
  timeline.screenSample(blue, Status::complete, 3);

  // The stop at 2 lies before blue at 3, so the end moves up to blue's movie time, 3 - 1 = 2
  // seconds.
  const auto end = timeline.finishRecording(2);

  EXPECT_EQ(end, 2'000'000'000);
  EXPECT_EQ(sink.frames(), "0:r 2:b") << "the held frame at the end is dropped: the video is already there";
}

// ---- The start waits for the sound; the end is the stop's moment ----

// The first sample each sound track was given, as (ticks, samples); none for a track without.
std::optional<std::pair<std::int64_t, std::size_t>> firstSound(const KeptSamples& sink, MovieTrack track) {
  for (const auto& sample : sink.appended) {
    if (sample.track == track) return std::pair{sample.ticks, sample.sound};
  }
  return std::nullopt;
}

TEST_F(RecorderTimelineTest, TheMovieBeginsWithTheFirstFrameCapturedOnceEveryTrackHasSound) {
  // Tracks to wait for are named before the first frame; in tests that name none, the first
  // complete frame begins the movie.
  timeline.awaitSound(MovieTrack::systemAudio);
  timeline.awaitSound(MovieTrack::microphone);
  const std::vector<float> fifth(200, 0.5f);  // 0.2 s at 1 kHz

  timeline.screenSample(red, Status::complete, 1.0);
  timeline.screenSample(blue, Status::complete, 1.1);
  timeline.soundSample(MovieTrack::systemAudio, fifth, 1.05);
  timeline.screenSample(red, Status::complete, 1.2);
  // The microphone's first sound, heard at 1.25, comes after the frame of 1.3 was read.
  timeline.screenSample(blue, Status::complete, 1.3);
  timeline.soundSample(MovieTrack::microphone, fifth, 1.25);
  // Runs from 1.25 to 1.45. The frame that starts the movie is at 1.4, so 150 of the 200 samples
  // are cut and 50 remain.
  timeline.soundSample(MovieTrack::systemAudio, fifth, 1.25);
  timeline.screenSample(green, Status::complete, 1.4);

  EXPECT_EQ(sink.frames(), "0:g");
  EXPECT_EQ(timeline.firstFrameTime(), 1.4);
  // Counted from the first frame offered, at 1.0, to the one that began the movie, at 1.4; -1
  // makes a missing wait fail.
  EXPECT_NEAR(timeline.soundWait().value_or(-1), 0.4, 1e-9);
  EXPECT_FALSE(timeline.startedWithoutSound());
  // Each track begins at the first frame, with the sound heard then: the pieces reaching past
  // it are cut there.
  EXPECT_EQ(firstSound(sink, MovieTrack::systemAudio), (std::pair<std::int64_t, std::size_t>{0, 50}));
  EXPECT_EQ(firstSound(sink, MovieTrack::microphone), (std::pair<std::int64_t, std::size_t>{0, 50}));
}

TEST_F(RecorderTimelineTest, AStillScreenBeginsAtTheFirstTickAfterTheSoundCame) {
  timeline.awaitSound(MovieTrack::systemAudio);
  timeline.screenSample(red, Status::complete, 1.0);
  timeline.screenSample(QImage(), Status::idle, 1.1);
  timeline.soundSample(MovieTrack::systemAudio, tenSamples, 1.15);
  // An idle tick brings no picture, so the movie opens with the red one held since 1.0, timed at
  // this tick.
  timeline.screenSample(QImage(), Status::idle, 1.2);

  EXPECT_EQ(sink.frames(), "0:r");
  EXPECT_EQ(timeline.firstFrameTime(), 1.2);
}

// A new stream's first pieces are stamped by measures of its latency that are still settling:
// the picture waits for a piece whose time has settled.
TEST_F(RecorderTimelineTest, TheStartWaitsForSoundWhoseTimeHasSettled) {
  timeline.awaitSound(MovieTrack::systemAudio);
  // false marks the piece's time as not settled, so red at 1.0 finds no sound it may start on.
  timeline.soundSample(MovieTrack::systemAudio, tenSamples, 0.9, false);
  timeline.screenSample(red, Status::complete, 1.0);
  timeline.soundSample(MovieTrack::systemAudio, tenSamples, 1.05, true);
  timeline.screenSample(blue, Status::complete, 1.1);

  EXPECT_EQ(sink.frames(), "0:b");
  EXPECT_EQ(timeline.firstFrameTime(), 1.1);
}

struct SilentSourceCase {
  const char* name;
  bool toldItStopped;
  const char* frames;
  bool withoutSound;
};

// TestWithParam would bring in a second ::testing::Test base, so the row comes through
// WithParamInterface beside the shared fixture.
class SilentSourceTest : public RecorderTimelineTest, public ::testing::WithParamInterface<SilentSourceCase> {};

TEST_P(SilentSourceTest, ASourceThatGivesNothingHoldsThePictureBackNoLongerThanTheWait) {
  const auto& row = GetParam();
  timeline.awaitSound(MovieTrack::systemAudio);
  timeline.awaitSound(MovieTrack::microphone);
  if (row.toldItStopped) timeline.stopAwaitingSound(MovieTrack::microphone);
  timeline.soundSample(MovieTrack::systemAudio, tenSamples, 0.9);
  for (double at = 1; at < 6; at += 0.5) timeline.screenSample(at < 3 ? red : blue, Status::complete, at);

  EXPECT_EQ(sink.frames(), std::string(row.frames));
  EXPECT_EQ(timeline.startedWithoutSound(), row.withoutSound);
}

// Frames come at 1, 1.5 and so on to 5.5, blue from 3. Never heard, the microphone holds the start
// until 4, three seconds after the first frame, which leaves four blue frames. Once the timeline
// is told that it stopped, the movie begins at 1 and keeps all ten.
INSTANTIATE_TEST_SUITE_P(Sources, SilentSourceTest,
                         ::testing::Values(SilentSourceCase{"neverHeard", false, "0:b 0.5:b 1:b 1.5:b", true},
                                           SilentSourceCase{"toldItStopped", true,
                                                            "0:r 0.5:r 1:r 1.5:r 2:b 2.5:b 3:b 3.5:b 4:b 4.5:b",
                                                            false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecorderTimelineTest, NothingCapturedAfterTheStopsMomentGoesInHoweverLateItIsHandled) {
  const std::vector<float> tenth(100, 0.5f);
  timeline.screenSample(red, Status::complete, 1);
  timeline.screenSample(blue, Status::complete, 2);
  // From here the stop's moment rules, not the 3.8 given to finishRecording: the end is 2.5 - 1 =
  // 1.5 seconds.
  timeline.stopAt(2.5);
  // Read after the stop was asked for, handed over before the stop was handled.
  timeline.screenSample(green, Status::complete, 2.6);
  timeline.screenSample(QImage(), Status::idle, 3.7);
  // Heard before the stop, handed over after it.
  timeline.soundSample(MovieTrack::systemAudio, tenth, 2.4);
  timeline.soundSample(MovieTrack::systemAudio, tenth, 2.55);

  const auto end = timeline.finishRecording(3.8);

  EXPECT_EQ(end, 1'500'000'000);
  EXPECT_EQ(sink.frames(), "0:r 1:b 1.5:b") << "the picture seen at the stop is held until it";
  ASSERT_EQ(firstSound(sink, MovieTrack::systemAudio), (std::pair<std::int64_t, std::size_t>{1400, 100}));
  EXPECT_EQ(sink.appended.back().track, MovieTrack::screen);
}

// Key frames as the writer decides them: a frame a second or more after the last key frame.
std::vector<double> keyFrameSeconds(const KeptSamples& sink) {
  std::vector<double> keys;
  for (const auto& sample : sink.appended) {
    const double at = static_cast<double>(sample.ticks) / 1e6;
    // The small allowance keeps a gap of one second from being missed through rounding in the
    // doubles.
    if (sample.track == MovieTrack::screen && (keys.empty() || at - keys.back() >= 1.0 - 1e-9)) keys.push_back(at);
  }
  return keys;
}

TEST_F(RecorderTimelineTest, AKeyFrameComesAtTheFirstTickASecondAfterTheLastWhateverTheScreenDoes) {
  // The screen changes a little less often than once a second, read at 30 ticks a second.
  constexpr double tick = 1.0 / 30;
  for (int index = 0; index < 300; ++index) {
    const double at = 10 + index * tick;
    // A change every 29 ticks, 0.967 s, falls just short of the second a key frame needs. If
    // repeats were counted from the newest frame, none would come before the next change and key
    // frames would lie 58 ticks, nearly two seconds, apart.
    const bool changes = index % 29 == 0;
    timeline.screenSample(changes ? (index / 29 % 2 ? red : blue) : QImage(), changes ? Status::complete : Status::idle,
                          at);
  }

  const auto keys = keyFrameSeconds(sink);
  ASSERT_GE(keys.size(), 9u);
  for (std::size_t index = 1; index < keys.size(); ++index) {
    EXPECT_LE(keys[index] - keys[index - 1], 1.0 + tick + 1e-6) << "between key frames at " << keys[index - 1];
  }
}

TEST(RecorderTimelineTicksTest, RoundsToTheNearestTickBothWays) {
  EXPECT_EQ(RecorderTimeline::ticks(1'000'000'000, 90'000), 90'000);
  // A tick at 90,000 a second is 11,111.1 ns and half of one is 5,555.6, so 5,555 rounds down and
  // 5,556 rounds up.
  EXPECT_EQ(RecorderTimeline::ticks(5'555, 90'000), 0);
  EXPECT_EQ(RecorderTimeline::ticks(5'556, 90'000), 1);
  EXPECT_EQ(RecorderTimeline::ticks(20'833, 48'000), 1);
  EXPECT_EQ(RecorderTimeline::nanoseconds(1, 90'000), 11'111);
  // Rounding to whole nanoseconds is off by half a nanosecond at most, far less than half a tick,
  // so a tick comes back unchanged, even an hour in.
  for (const std::int64_t tick : {0LL, 1LL, 89'999LL, 3'600LL * 90'000 + 7}) {
    EXPECT_EQ(RecorderTimeline::ticks(RecorderTimeline::nanoseconds(tick, 90'000), 90'000), tick);
  }
}

}  // namespace
