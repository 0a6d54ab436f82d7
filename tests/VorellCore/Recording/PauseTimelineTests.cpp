/*
 * Checks the clock that leaves pauses out of a recording. pause() opens a pause, resume() closes
 * it and adds its length to pausedTotal; elapsed() and recordedTime() take pauses off a given
 * time. An open pause gives no recorded time from its first moment on.
 */
#include "VorellCore/Recording/PauseTimeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Vorell;

namespace {

// Pause at 10, resume at 14, pause again at 20.
PauseTimeline pausedTwice() {
  PauseTimeline timeline;
  timeline.pause(10);
  timeline.resume(14);
  timeline.pause(20);
  return timeline;
}

TEST(PauseTimelineTest, LeavesOutEveryPauseFromTheRecordedTime) {
  const auto timeline = pausedTwice();

  // 30 less the ended pause of 4 and the 10 since the open pause began at 20 leaves 16.
  EXPECT_DOUBLE_EQ(timeline.elapsed(30, 0), 16);
  EXPECT_EQ(timeline.recordedTime(19), 15);
  EXPECT_EQ(timeline.recordedTime(25), std::nullopt);
  EXPECT_EQ(timeline.recordedTime(20), std::nullopt) << "the first moment of a pause is in it";
  EXPECT_EQ(timeline.recordedTime(12), 8) << "a time inside an ended pause is mapped, not dropped";
  EXPECT_DOUBLE_EQ(timeline.elapsed(18, 0), 14) << "between the pauses the clock runs";
  EXPECT_DOUBLE_EQ(timeline.elapsed(5, 10), 0) << "now before the start";
}

TEST(PauseTimelineTest, KeepsTheFirstStartOfAPauseAndIgnoresAResumeWithoutOne) {
  PauseTimeline timeline;
  timeline.resume(3);
  EXPECT_EQ(timeline, PauseTimeline{});

  timeline.pause(10);
  timeline.pause(12);
  EXPECT_EQ(timeline.pausedSince, 10);

  timeline.resume(15);
  EXPECT_DOUBLE_EQ(timeline.pausedTotal, 5);
  EXPECT_FALSE(timeline.isPaused());
}

TEST(PauseTimelineTest, APauseThatWouldComeOutNegativeOrNotANumberAddsNothing) {
  PauseTimeline backwards;
  backwards.pause(10);
  backwards.resume(8);

  PauseTimeline notANumber;
  notANumber.pause(10);
  notANumber.resume(std::numeric_limits<double>::quiet_NaN());

  // The pause has to end as well as add nothing, or the timeline would not equal a fresh one.
  EXPECT_EQ(backwards, PauseTimeline{});
  EXPECT_EQ(notANumber, PauseTimeline{});
  EXPECT_DOUBLE_EQ(PauseTimeline{}.elapsed(std::numeric_limits<double>::quiet_NaN(), 0), 0);
}

}  // namespace
