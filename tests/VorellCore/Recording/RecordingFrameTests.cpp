/*
 * Checks the geometry of the area to record: preset sizes, the conversion from points to pixels,
 * and placing, moving and resizing the area within one screen. The functions take the current
 * rectangle and return a new one, so no state passes between tests. The screen and the starting
 * area for resizing are shared constants, and the expected numbers of many rows depend on them.
 */
#include "VorellCore/Recording/RecordingFrame.h"
#include "VorellCore/Recording/VideoSize.h"

#include "tests/Support/CaseName.h"
#include "tests/Support/GeometryPrinting.h"

#include <gtest/gtest.h>

#include <optional>

using namespace Vorell;
using Handle = RecordingFrame::Handle;

namespace {

const QRectF screen(0, 0, 1440, 900);
constexpr double wide = 16.0 / 9.0;

TEST(VideoSizeTest, FindsOnlyTheStandardSizesInTheirOrder) {
  const auto presets = VideoSize::presets();

  ASSERT_EQ(presets.size(), 4u);
  EXPECT_EQ(presets[0], (VideoSize{1920, 1080, "1080p"}));
  EXPECT_EQ(presets[3], (VideoSize{320, 240, "240p"}));
  EXPECT_EQ(VideoSize::preset(640, 480), (VideoSize{640, 480, "480p"}));
  // Both sides have to match a preset: a width of 1920 alone is not enough, and 1080 by 1920 is
  // not taken as a turned 1080p.
  EXPECT_EQ(VideoSize::preset(1920, 1200), std::nullopt);
  EXPECT_EQ(VideoSize::preset(1080, 1920), std::nullopt);
}

struct PixelCase {
  const char* name;
  QRectF area;
  double scale;
  PixelSize expected;
};

class FramePixelSizeTest : public ::testing::TestWithParam<PixelCase> {};

TEST_P(FramePixelSizeTest, RoundsEachSideToAnEvenNumberOfAtLeastTwo) {
  const PixelCase& row = GetParam();

  const PixelSize size = RecordingFrame::pixelSize(row.area, row.scale);

  EXPECT_EQ(size.width, row.expected.width);
  EXPECT_EQ(size.height, row.expected.height);
}

// Scaling comes first, then rounding, then the step down to even, then the minimum of two. In the
// first row 100.3 × 2 = 200.6 rounds to 201 and drops to 200. In the last, 0.4 × 2 = 0.8 rounds to
// 1, drops to 0 and is raised to 2.
INSTANTIATE_TEST_SUITE_P(Cases, FramePixelSizeTest,
                         ::testing::Values(PixelCase{"retina", QRectF(7, 9, 100.3, 50.5), 2, {200, 100}},
                                           // 50.5 rounds to 51, then down to 50.
                                           PixelCase{
                                               "halfAwayFromZeroThenEven", QRectF(0, 0, 100.3, 50.5), 1, {100, 50}},
                                           PixelCase{"nothingWide", QRectF(0, 0, 0, 33), 1, {2, 32}},
                                           PixelCase{"oddSideAtTwo", QRectF(0, 0, 33, 0.4), 2, {66, 2}}),
                         VorellTest::CaseName{});

// The size is in pixels, while current and expected are in points, so the size is divided by the
// scale before it is placed. An empty expected value means the size cannot be placed.
struct PlacedCase {
  const char* name;
  PixelSize size;
  double scale;
  QRectF current;
  std::optional<QRectF> expected;
};

class FramePlacedTest : public ::testing::TestWithParam<PlacedCase> {};

TEST_P(FramePlacedTest, CentresTheSizeOnTheAreaAndPushesItInside) {
  const PlacedCase& row = GetParam();

  EXPECT_EQ(RecordingFrame::placed(row.size, row.scale, row.current, screen), row.expected);
}

// In the first row 1920 × 1080 at scale 2 is 960 × 540 points, and centred on (650, 450) it starts
// at (170, 180). In the corner row centring gives (1100, 650), which is pulled back to 1440 − 640
// = 800 and 900 − 480 = 420.
INSTANTIATE_TEST_SUITE_P(
    Cases, FramePlacedTest,
    ::testing::Values(
        PlacedCase{"retinaHalvesTheSize", {1920, 1080}, 2, QRectF(600, 400, 100, 100), QRectF(170, 180, 960, 540)},
        PlacedCase{"widerThanTheScreen", {1920, 1080}, 1, QRectF(600, 400, 100, 100), std::nullopt},
        PlacedCase{"exactlyAsWide", {1440, 100}, 1, QRectF(600, 400, 100, 100), QRectF(0, 400, 1440, 100)},
        PlacedCase{"underTwoPoints", {2, 2}, 2, QRectF(600, 400, 100, 100), std::nullopt},
        // Near the corner the size stays and the area goes back inside.
        PlacedCase{"pushedBackFromTheCorner", {640, 480}, 1, QRectF(1400, 880, 40, 20), QRectF(800, 420, 640, 480)},
        PlacedCase{"notAScale", {640, 480}, 0, QRectF(600, 400, 100, 100), std::nullopt}),
    VorellTest::CaseName{});

TEST(RecordingFrameTest, AMoveStopsFlushWithTheEdgeAtFullSize) {
  const QRectF area(100, 100, 300, 200);

  // The left edge stops at 1440 − 300 = 1140 and the top at 0, and the size stays as it was.
  EXPECT_EQ(RecordingFrame::moved(area, 5000, -400, screen), QRectF(1140, 0, 300, 200));
  EXPECT_EQ(RecordingFrame::moved(area, -20, 30, screen), QRectF(80, 130, 300, 200));
  // Wider than the screen: the far edge wins.
  EXPECT_EQ(RecordingFrame::moved(QRectF(0, 0, 1500, 100), -10, 0, screen), QRectF(-60, 0, 1500, 100));
}

struct ResizeCase {
  const char* name;
  QRectF area;
  Handle handle;
  QPointF pointer;
  // Width divided by height. Empty leaves both sides free, and so does zero.
  std::optional<double> ratio;
  QRectF expected;
};

class FrameResizeTest : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(FrameResizeTest, TakesTheHandlesEdgesToThePointer) {
  const ResizeCase& row = GetParam();

  const QRectF result = RecordingFrame::resized(row.area, row.handle, row.pointer, row.ratio, screen);

  EXPECT_NEAR(result.left(), row.expected.left(), 1e-9);
  EXPECT_NEAR(result.top(), row.expected.top(), 1e-9);
  EXPECT_NEAR(result.width(), row.expected.width(), 1e-9);
  EXPECT_NEAR(result.height(), row.expected.height(), 1e-9);
}

// Its right edge is at 600 and its bottom at 400, the edges that stay put when the top left corner
// is dragged.
const QRectF area(200, 100, 400, 300);

// The edge opposite the handle stays fixed, and the dragged side stops at 32 points or at the
// screen's edge. With a ratio one side sets the other: the right edge at 520 makes the width 320
// and the height 320 × 9 ÷ 16 = 180. In the last row only 900 − 500 = 400 points of height are
// left, so the width is held to 400 × 16 ÷ 9 ≈ 711.1.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameResizeTest,
    ::testing::Values(
        ResizeCase{"topLeftFree", area, Handle::topLeft, {150, 80}, std::nullopt, QRectF(150, 80, 450, 320)},
        ResizeCase{"leftPastTheRightEdge", area, Handle::left, {900, 200}, std::nullopt, QRectF(568, 100, 32, 300)},
        ResizeCase{"rightPastTheLeftEdge", area, Handle::right, {0, 200}, std::nullopt, QRectF(200, 100, 32, 300)},
        ResizeCase{
            "outsideTheScreen", area, Handle::bottomRight, {2000, 5000}, std::nullopt, QRectF(200, 100, 1240, 800)},
        ResizeCase{"ratioZeroIsIgnored", area, Handle::right, {700, 150}, 0.0, QRectF(200, 100, 500, 300)},
        // The minimum binds the side the pointer sets, not the side the ratio gives.
        ResizeCase{"wideRightToTheMinimum", area, Handle::right, {210, 150}, wide, QRectF(200, 100, 32, 18)},
        ResizeCase{"wideRightSetsTheHeightBelow", area, Handle::right, {520, 150}, wide, QRectF(200, 100, 320, 180)},
        ResizeCase{"wideBottomGrowsToTheRight", area, Handle::bottom, {0, 460}, wide, QRectF(200, 100, 640, 360)},
        ResizeCase{"wideTopLeftKeepsTheBottomRight", area, Handle::topLeft, {280, 0}, wide, QRectF(280, 220, 320, 180)},
        // Far beyond the screen: the largest 16:9 area between the corner and the edges.
        ResizeCase{
            "wideBottomRightFarOut", area, Handle::bottomRight, {5000, 5000}, wide, QRectF(200, 100, 1240, 697.5)},
        ResizeCase{"wideBottomRightBoundByTheFloor",
                   QRectF(100, 500, 200, 100),
                   Handle::bottomRight,
                   {1440, 900},
                   wide,
                   QRectF(100, 500, 711.1111111111111, 400)}),
    VorellTest::CaseName{});

TEST(RecordingFrameTest, HandlesSitOnTheCornersAndTheMiddlesInTheirOrder) {
  const QRectF rect(10, 20, 100, 60);
  // Clockwise from the top left corner. The loop runs to the size of allHandles, so a handle added
  // there needs a point here too, or the index runs past this array.
  const QPointF expected[] = {{10, 20}, {60, 20}, {110, 20}, {110, 50}, {110, 80}, {60, 80}, {10, 80}, {10, 50}};

  for (std::size_t index = 0; index < RecordingFrame::allHandles.size(); ++index) {
    EXPECT_EQ(RecordingFrame::handlePoint(RecordingFrame::allHandles[index], rect), expected[index]) << index;
  }
}

}  // namespace
