/*
 * Pins down the arithmetic behind the timeline's drawing and dragging: snapping the playhead,
 * writing times, spreading pins, sharing a strip among frames and spacing ruler ticks. Each
 * function is called with plain numbers and keeps nothing between calls, so the rows are
 * independent of one another. Empty, zero and negative input is part of the contract and gives a
 * defined result, not an error.
 */
#include "VorellCore/Video/Filmstrip.h"
#include "VorellCore/Video/PinLayout.h"
#include "VorellCore/Video/Playhead.h"
#include "VorellCore/Video/Ruler.h"
#include "VorellCore/Video/VideoClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace Vorell;

namespace {

TEST(PlayheadTest, SnapsWithinToleranceAndEarlierCandidatesWinTies) {
  struct Row {
    double value;
    std::vector<double> candidates;
    double tolerance;
    double expected;
  };
  // Tolerance does not limit the ends: -2 and 12 lie 2 away from 0 and 10, far over 0.5, and still
  // come back to them. Between the ends it does: 4.8 is 0.2 from 5 and snaps, 4.6 is 0.4 away and
  // stays. For 5 with 4 and 6 equally near, the one listed first wins.
  const Row cases[] = {
      {3.0, {}, 1, 3.0},           {-2, {0, 10}, 0.5, 0},    {12, {0, 10}, 0.5, 10},   {4.8, {0, 10, 5}, 0.3, 5},
      {4.6, {0, 10, 5}, 0.3, 4.6}, {5, {0, 10, 4, 6}, 2, 4}, {5, {0, 10, 6, 4}, 2, 6}, {0, {0, 10, 0}, 1, 0},
  };

  for (const Row& row : cases) {
    EXPECT_DOUBLE_EQ(Playhead::snap(row.value, row.candidates, row.tolerance), row.expected) << row.value;
  }
}

TEST(VideoClockTest, WholeSecondsTakeTheShapeOfTheReference) {
  struct Row {
    std::int64_t seconds;
    double reference;
    const char* expected;
  };
  // The reference, not the time, decides whether hours are shown, so labels of one video keep one
  // shape: 3725 s reads 62:05 against 3000 s but 1:02:05 against 7200 s. Hours begin at a
  // reference of exactly 3600.
  const Row cases[] = {
      {125, 300, "2:05"}, {3725, 3000, "62:05"}, {5, 3600, "0:00:05"}, {-3, 60, "0:00"}, {3725, 7200, "1:02:05"},
  };

  for (const Row& row : cases) EXPECT_EQ(VideoClock::text(row.seconds, row.reference), row.expected);
}

TEST(VideoClockTest, TenthsRoundHalvesAwayFromZero) {
  struct Row {
    double time;
    double reference;
    const char* expected;
  };
  // Rounding comes before splitting into minutes, or 59.96 would read 0:60.0. The reference is
  // rounded too: 3599.96 becomes 3600.0 and brings in the hours, 3599.94 stays below.
  const Row cases[] = {
      {59.96, 120, "1:00.0"},        {0, 3599.96, "0:00:00.0"},    {-1, 10, "0:00.0"},        {0.25, 10, "0:00.3"},
      {3599.94, 3599.94, "59:59.9"}, {3725.46, 7200, "1:02:05.5"}, {7200, 7200, "2:00:00.0"},
  };

  for (const Row& row : cases) EXPECT_EQ(VideoClock::textWithTenths(row.time, row.reference), row.expected);
}

TEST(PinLayoutTest, CrowdsSpreadAroundTheirMeanAndOthersStay) {
  struct Row {
    std::vector<double> centres;
    std::optional<PinLayout::Bounds> bounds;
    std::vector<double> expected;
  };
  // Pins 16 wide with a gap of 2 need centres 18 apart. 100 and 105 have the mean 102.5 and move
  // to 9 either side of it. Bounds apply to centres after spreading and shift the crowd as a
  // whole: 499 and 500 spread to 490.5 and 508.5, then move back by 8.5 to end at 500.
  const Row cases[] = {
      {{}, std::nullopt, {}},
      {{100, 105}, std::nullopt, {93.5, 111.5}},
      {{100, 200}, std::nullopt, {100, 200}},
      {{10, 20, 30}, std::nullopt, {2, 20, 38}},
      // The third pin joins only once the first two have spread towards it.
      {{100, 105, 125}, std::nullopt, {92, 110, 128}},
      {{100, 105, 200}, std::nullopt, {93.5, 111.5, 200}},
      {{30}, PinLayout::Bounds{46, 500}, {46}},
      {{499, 500}, PinLayout::Bounds{46, 500}, {482, 500}},
      {{40, 60}, PinLayout::Bounds{46, 500}, {46, 64}},
      // Too many to fit: the upper bound wins and the first pins fall below the lower one.
      {{50, 50, 50}, PinLayout::Bounds{46, 60}, {24, 42, 60}},
  };

  for (const Row& row : cases) {
    const auto positions = PinLayout::spread(row.centres, 16, 2, row.bounds);

    // Stops here on a mismatch, since the loop below indexes the expected list by the result's
    // size.
    ASSERT_EQ(positions.size(), row.expected.size());
    for (std::size_t index = 0; index < positions.size(); ++index) {
      EXPECT_DOUBLE_EQ(positions[index], row.expected[index]) << index;
    }
  }
}

TEST(FilmstripTest, FramesCoverTheStripAtTheirNaturalWidthUpToSixty) {
  struct Row {
    double width;
    double height;
    double aspect;
    int count;
    double tileWidth;
  };
  // A frame 26 high at 16:9 is about 46.2 wide, so 300 takes 6.5 of them, rounded up to 7, and the
  // last one runs past the strip. At the cap of 60 the tiles widen instead, to 10000 / 60.
  const Row cases[] = {
      {300, 26, 16.0 / 9, 7, 26 * 16.0 / 9},
      {10000, 26, 16.0 / 9, 60, 10000.0 / 60},
      {0, 26, 1.5, 0, 0},
      {300, 26, 0, 0, 0},
      {300, -1, 1.5, 0, 0},
      {39, 26, 1.5, 1, 39},
  };

  for (const Row& row : cases) {
    EXPECT_EQ(Filmstrip::frameCount(row.width, row.height, row.aspect), row.count) << row.width;
    EXPECT_DOUBLE_EQ(Filmstrip::tileWidth(row.width, row.height, row.aspect), row.tileWidth) << row.width;
  }
}

TEST(FilmstripTest, FramesAreTakenFromTheMiddleOfTheirShare) {
  // Four frames share 10 s in parts of 2.5 s, and the first is taken 1.25 s in.
  EXPECT_EQ(Filmstrip::frameTimes(4, 10), (std::vector<double>{1.25, 3.75, 6.25, 8.75}));
  EXPECT_TRUE(Filmstrip::frameTimes(0, 10).empty());
  EXPECT_TRUE(Filmstrip::frameTimes(3, 0).empty());
}

TEST(RulerTest, TicksAreTheFirstStepFarEnoughApart) {
  struct Row {
    double length;
    double width;
    double expected;
  };
  // Ticks must lie at least 56 apart. With 60 s on a width of 600, a step of 10 s gives 100, while
  // 5 s would give only 50. Without length or width the step is 0, which a caller must not divide
  // by or loop with.
  const Row cases[] = {
      {60, 600, 10}, {0, 600, 0}, {60, 0, 0}, {36000, 100, 36000}, {5, 600, 1}, {3600, 600, 600},
  };

  for (const Row& row : cases) EXPECT_EQ(Ruler::tickStep(row.length, row.width, 56), row.expected) << row.length;
}

}  // namespace
