/*
 * Checks the arithmetic behind a movie's settings: the video bit rate, the encoder speed for the
 * cores at hand, sound bit rates and channels, and where a piece of sound lands on its track.
 * Three tables feed one parameterized test each, and each row prints as its name. Several rows sit
 * on or next to a limit, so a changed rounding, comparison or overflow rule shows up as a named
 * row.
 */
#include "VorellCore/Recording/MovieFormat.h"
#include "VorellCore/Recording/SoundPlacement.h"
#include "tests/Support/CaseName.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace Vorell;

namespace {

struct BitRateCase {
  const char* name;
  PixelSize size;
  int frameRate;
  std::int64_t bitsPerSecond;
  friend void PrintTo(const BitRateCase& row, std::ostream* out) { *out << row.name; }
};

class VideoBitRateTest : public ::testing::TestWithParam<BitRateCase> {};

TEST_P(VideoBitRateTest, IsFourBitsAPixelAtThirtyFramesWithAFloor) {
  const auto& row = GetParam();

  EXPECT_EQ(MovieFormat::videoBitRate(row.size, row.frameRate), row.bitsPerSecond);
}

// Serves both as a huge input and as the result expected when the true rate does not fit: the rate
// stops at the largest value instead of wrapping round.
constexpr std::int64_t int64Largest = std::numeric_limits<std::int64_t>::max();

// 640 x 480 x 4 gives 1,228,800 at 30 frames; half of that at 15 is 614,400, so the floor of
// 1,000,000 applies. 1000 x 1000 x 4 x 31 / 30 is 4,133,333.3 and loses its fraction.
INSTANTIATE_TEST_SUITE_P(
    Table, VideoBitRateTest,
    ::testing::Values(BitRateCase{"vgaAt15GetsTheFloor", {640, 480}, 15, 1'000'000},
                      BitRateCase{"vgaAt30", {640, 480}, 30, 1'228'800},
                      BitRateCase{"smallAt60GetsTheFloor", {320, 240}, 60, 1'000'000},
                      BitRateCase{"fullHdAt30", {1920, 1080}, 30, 8'294'400},
                      BitRateCase{"fullHdAt60", {1920, 1080}, 60, 16'588'800},
                      BitRateCase{"divisionTruncated", {1000, 1000}, 31, 4'133'333},
                      // Past 32 bits, as a typed size can be.
                      BitRateCase{"beyondThirtyTwoBits", {100'000, 100'000}, 60, 80'000'000'000},
                      BitRateCase{"pixelsBeyondSixtyFourBits", {int64Largest, 4}, 30, int64Largest},
                      BitRateCase{"productBeyondSixtyFourBits", {4'000'000'000, 1'000'000'000}, 60, int64Largest},
                      BitRateCase{"noSize", {0, 1080}, 30, 1'000'000}),
    VorellTest::CaseName{});

struct SpeedCase {
  const char* name;
  PixelSize size;
  int frameRate;
  int usableCores;
  MovieFormat::EncoderSpeed speed;
  friend void PrintTo(const SpeedCase& row, std::ostream* out) { *out << row.name; }
};

class EncoderSpeedTest : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(EncoderSpeedTest, TurnsFastOncePixelsForEachCoreAreBeyondTheStandardSpeeds) {
  const auto& row = GetParam();

  EXPECT_EQ(MovieFormat::encoderSpeed(row.size, row.frameRate, row.usableCores), row.speed);
}

using enum MovieFormat::EncoderSpeed;

// Full HD at 60 frames is 124,416,000 pixels a second: 62.2 million for each of two cores is
// beyond the budget, 31.1 million for each of four is within it. Zero cores count as one, so 1280
// x 720 at 60 puts 55.3 million on that core.
INSTANTIATE_TEST_SUITE_P(
    Table, EncoderSpeedTest,
    ::testing::Values(SpeedCase{"fullHdAt30OnTwoCores", {1920, 1080}, 30, 2, standard},
                      SpeedCase{"fullHdAt60OnTwoCores", {1920, 1080}, 60, 2, fast},
                      SpeedCase{"fullHdAt60OnFourCores", {1920, 1080}, 60, 4, standard},
                      SpeedCase{"fullHdAt30OnOneCore", {1920, 1080}, 30, 1, fast},
                      SpeedCase{"qhdAt30OnTwoCores", {2560, 1440}, 30, 2, fast},
                      // 40,000,000 pixels a second for each of two cores exactly, and one row more.
                      SpeedCase{"atTheBudget", {2000, 1000}, 40, 2, standard},
                      SpeedCase{"justBeyondTheBudget", {2000, 1001}, 40, 2, fast},
                      SpeedCase{"noCoresCountsOne", {1280, 720}, 60, 0, fast},
                      SpeedCase{"beyondSixtyFourBits", {int64Largest, 2}, 60, 8, fast},
                      SpeedCase{"noSize", {0, 1080}, 60, 1, standard}),
    VorellTest::CaseName{});

TEST(MovieFormatTest, SoundTracksFollowTheirChannels) {
  EXPECT_EQ(MovieFormat::soundBitRate(1), 96'000);
  EXPECT_EQ(MovieFormat::soundBitRate(2), 160'000);
  // The count is held between 1 and 2: none becomes one, and six become two.
  EXPECT_EQ(MovieFormat::microphoneChannels(0), 1);
  EXPECT_EQ(MovieFormat::microphoneChannels(1), 1);
  EXPECT_EQ(MovieFormat::microphoneChannels(2), 2);
  EXPECT_EQ(MovieFormat::microphoneChannels(6), 2);
}

// next is the sample position where the track would carry on, start the position the piece claims.
// The placement holds the gap to leave before the piece, then the samples to cut from its front.
struct PlacementCase {
  const char* name;
  std::int64_t next, start, length;
  SoundPlacement::Placement placement;
  friend void PrintTo(const PlacementCase& row, std::ostream* out) { *out << row.name; }
};

class SoundPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(SoundPlacementTest, CountsOnWithinTheToleranceAndMovesPiecesBeyondIt) {
  const auto& row = GetParam();

  EXPECT_EQ(SoundPlacement::place(row.next, row.start, row.length), row.placement);
}

// The tolerance is 960 samples, itself included: 960 late changes nothing, 961 late leaves the
// whole gap of 961. A piece 8,000 behind loses only the 480 samples it has.
INSTANTIATE_TEST_SUITE_P(Table, SoundPlacementTest,
                         ::testing::Values(PlacementCase{"inStep", 48'000, 48'000, 480, {0, 0}},
                                           PlacementCase{"lateWithinTolerance", 48'000, 48'960, 480, {0, 0}},
                                           PlacementCase{"earlyWithinTolerance", 48'000, 47'040, 480, {0, 0}},
                                           PlacementCase{"afterAGap", 48'000, 48'961, 480, {961, 0}},
                                           PlacementCase{"firstPieceAfterTheFirstFrame", 0, 2'400, 480, {2'400, 0}},
                                           PlacementCase{"overlapping", 48'000, 47'000, 1'024, {0, 1'000}},
                                           PlacementCase{"whollyBehind", 48'000, 40'000, 480, {0, 480}}),
                         VorellTest::CaseName{});

}  // namespace
