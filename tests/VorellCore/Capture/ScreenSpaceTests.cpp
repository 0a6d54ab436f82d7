/*
 * Builds ScreenSpace from monitors given in root pixels and checks its conversions into global
 * points, bottom-left window space and the desktop space, mostly in both directions. Global points
 * have their origin at the primary's top-left corner. A display's corner keeps its pixel distance
 * from there, while its size and anything inside it are divided by its own scale. Most tests share
 * the constant mixed, whose three scales make a wrongly chosen monitor show up in the numbers.
 */
#include "VorellCore/Capture/ScreenSpace.h"
#include "tests/Support/CaseName.h"
#include "tests/Support/GeometryPrinting.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Vorell;

namespace {

// Root pixels: a 4K monitor at scale 2 on the left, the primary 1920x1080 at scale 1
// to its right and lower, and a 1280x1024 at scale 1.5 above the primary. The server
// lists the primary second.
const std::vector<Monitor> mixed{
    {11, QRect(0, 0, 3840, 2160), 2.0, false},
    {12, QRect(3840, 1080, 1920, 1080), 1.0, true},
    {13, QRect(3840, -24, 1280, 1024), 1.5, false},
};

TEST(ScreenSpaceTest, PutsThePrimaryFirstAtTheOrigin) {
  // The primary moves to the front and the other two keep their order. Monitor 11 starts 3840
  // pixels left of and 1080 above the primary's corner, and these distances are not divided by its
  // scale; its size is, 3840 / 2 = 1920 by 2160 / 2 = 1080.
  const ScreenSpace space(mixed);

  const std::vector<Display> expected{
      {12, QRectF(0, 0, 1920, 1080), 1.0},
      {11, QRectF(-3840, -1080, 1920, 1080), 2.0},
      {13, QRectF(0, -1104, 1280.0 / 1.5, 1024.0 / 1.5), 1.5},
  };
  EXPECT_EQ(space.displays(), expected);
  EXPECT_EQ(space.primaryHeight(), 1080);
}

TEST(ScreenSpaceTest, WithoutMonitorsThereAreNoDisplays) {
  const ScreenSpace space({});

  EXPECT_TRUE(space.displays().empty());
  EXPECT_EQ(space.primaryHeight(), 0);
}

TEST(ScreenSpaceTest, NonPositiveScaleCountsAsOne) {
  // Sizes are divided by the scale, so a zero has to be replaced before it is used.
  const ScreenSpace space({{1, QRect(0, 0, 800, 600), 0.0, true}});

  EXPECT_EQ(space.displays().front().scale, 1.0);
  EXPECT_EQ(space.displays().front().frame, QRectF(0, 0, 800, 600));
}

// The region is in points from its display's own corner. It is multiplied by the scale and added
// to the monitor's root corner: at scale 1.5, (2, 2) gives 3840 + 3 = 3843 and -24 + 3 = -21.
// Halves round away from zero, and the size is rounded by itself: 0.25 * 2 = 0.5 becomes 1, and
// 100.25 * 2 = 200.5 becomes 201.
struct RegionCase {
  const char* name;
  std::uint32_t displayID;
  QRectF local;
  QRect rootPixels;
  friend void PrintTo(const RegionCase& row, std::ostream* out) { *out << row.name; }
};

class RegionPixelsTest : public ::testing::TestWithParam<RegionCase> {};

TEST_P(RegionPixelsTest, PlacesADisplayRegionOnTheRoot) {
  const ScreenSpace space(mixed);
  const auto& row = GetParam();
  const Display* display = nullptr;
  // Looked up by id, because the displays are not in the order of the monitors passed in.
  for (const auto& candidate : space.displays()) {
    if (candidate.id == row.displayID) display = &candidate;
  }
  // Fatal, since the pointer is dereferenced right after.
  ASSERT_NE(display, nullptr);

  EXPECT_EQ(space.rootPixels(*display, row.local), row.rootPixels);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RegionPixelsTest,
    ::testing::Values(RegionCase{"primaryOneToOne", 12, QRectF(10, 20, 30, 40), QRect(3850, 1100, 30, 40)},
                      RegionCase{"retinaDoubles", 11, QRectF(10, 20, 30, 40), QRect(20, 40, 60, 80)},
                      RegionCase{"retinaHalfRoundsAway", 11, QRectF(0.25, 0.25, 100.25, 1), QRect(1, 1, 201, 2)},
                      RegionCase{"oneAndAHalf", 13, QRectF(2, 2, 10, 10), QRect(3843, -21, 15, 15)},
                      RegionCase{"wholeHiDpiDisplay", 11, QRectF(0, 0, 1920, 1080), QRect(0, 0, 3840, 2160)}),
    VorellTest::CaseName());

TEST(ScreenSpaceTest, RegionOfAnUnknownDisplayIsEmpty) {
  const ScreenSpace space(mixed);

  // The id decides, not the frame: this display's rectangle is valid, but no monitor carries its
  // id.
  EXPECT_TRUE(space.rootPixels(Display{99, QRectF(0, 0, 10, 10), 1}, QRectF(0, 0, 5, 5)).isEmpty());
}

// The offset inside the monitor is divided by its scale and added to the display's corner. On
// monitor 11, (100, 200) gives 100 / 2 - 3840 = -3790 and 200 / 2 - 1080 = -980.
struct WindowCase {
  const char* name;
  QRect rootPixels;
  QRectF global;
  friend void PrintTo(const WindowCase& row, std::ostream* out) { *out << row.name; }
};

class WindowSpaceTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowSpaceTest, TurnsRootPixelsIntoGlobalPointsAndBack) {
  const ScreenSpace space(mixed);
  const auto& row = GetParam();

  EXPECT_EQ(space.globalRect(row.rootPixels), row.global);
  EXPECT_EQ(space.rootRect(row.global), row.rootPixels);
  EXPECT_EQ(space.rootPoint(row.global.topLeft()), QPointF(row.rootPixels.topLeft()));
  // The centre passes through a whole pixel, so this holds only for rows whose centre falls on
  // one. On monitor 13 the centre (52, -1002) is root pixel (3918, 129); a new row with an odd
  // pixel size would not come back equal.
  EXPECT_EQ(space.globalPoint(space.rootPoint(row.global.center()).toPoint()), row.global.center());
}

INSTANTIATE_TEST_SUITE_P(
    Table, WindowSpaceTest,
    ::testing::Values(WindowCase{"onPrimary", QRect(3900, 1200, 400, 300), QRectF(60, 120, 400, 300)},
                      WindowCase{"onHiDpi", QRect(100, 200, 800, 600), QRectF(-3790, -980, 400, 300)},
                      WindowCase{"onOneAndAHalf", QRect(3843, -21, 150, 300), QRectF(2, -1102, 100, 200)},
                      WindowCase{"primaryTopLeftCorner", QRect(3840, 1080, 10, 10), QRectF(0, 0, 10, 10)}),
    VorellTest::CaseName());

TEST(ScreenSpaceTest, PointsOffEveryMonitorKeepPixelDistances) {
  const ScreenSpace space(mixed);

  // This pixel lies beyond the primary, which ends at (5760, 2160). It is measured from the
  // primary's corner: 6000 - 3840 = 2160 and 3000 - 1080 = 1920.
  EXPECT_EQ(space.globalPoint(QPoint(6000, 3000)), QPointF(2160, 1920));
  EXPECT_EQ(space.rootPoint(QPointF(2160, 1920)), QPointF(6000, 3000));
}

TEST(ScreenSpaceTest, BottomLeftWindowSpaceFlipsAgainstThePrimaryAndBack) {
  const ScreenSpace space(mixed);
  const QRectF global(60, 120, 400, 300);

  const QRectF bottomLeft = space.bottomLeftRect(global);

  // The y axis points up from the primary's bottom edge, and the rectangle is named by its lower
  // corner: 1080 - 120 - 300 = 660.
  EXPECT_EQ(bottomLeft, QRectF(60, 660, 400, 300));
  EXPECT_EQ(space.globalRectFromBottomLeft(bottomLeft), global);
  // A display above the primary lies at positive y in the window space.
  EXPECT_EQ(space.bottomLeftRect(space.displays()[2].frame).y(), 1080 + 1104 - 1024.0 / 1.5);
}

}  // namespace

// The layouts vary where the primary lies, its place in the list and its scale, since the global
// origin depends on it while the desktop space does not.
struct LayoutCase {
  const char* name;
  std::vector<Monitor> monitors;
  friend void PrintTo(const LayoutCase& row, std::ostream* out) { *out << row.name; }
};

class DesktopSpaceTest : public ::testing::TestWithParam<LayoutCase> {};

// Qt puts a screen's top-left corner at its root position and divides only its size by
// its scale; every display must land there, whichever monitor is the primary.
TEST_P(DesktopSpaceTest, EveryDisplayLandsOnItsMonitorInTheDesktopSpace) {
  const ScreenSpace space(GetParam().monitors);

  // The loop pairs both lists by index, so they must be equally long; it also relies on monitors()
  // having the same order as displays().
  ASSERT_EQ(space.displays().size(), space.monitors().size());
  for (std::size_t index = 0; index < space.displays().size(); ++index) {
    const Monitor& monitor = space.monitors()[index];
    const Display& display = space.displays()[index];
    // In the layout with the scaled primary, for example, the third monitor stays at (3840, 0) and
    // its 1920 by 1080 pixels become 1280 by 720 points.
    const QRectF onMonitor(QPointF(monitor.pixels.topLeft()), QSizeF(monitor.pixels.size()) / monitor.scale);
    SCOPED_TRACE(monitor.id);

    EXPECT_EQ(space.desktopRect(display.frame), onMonitor);
    EXPECT_EQ(space.globalFromDesktop(onMonitor.topLeft()), display.frame.topLeft());
    // A point inside the monitor, reached through the root and through the desktop.
    const QPoint rootPixel = monitor.pixels.topLeft() + QPoint(30, 20);
    // The offset of 30 by 20 pixels is divided by the scale to express it in the desktop space, 20
    // points across at scale 1.5. Both routes must reach the same global point.
    EXPECT_EQ(space.globalFromDesktop(onMonitor.topLeft() + QPointF(30, 20) / monitor.scale),
              space.globalPoint(rootPixel));
  }
  EXPECT_EQ(space.displays().front().frame.topLeft(), QPointF(0, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Table, DesktopSpaceTest,
    ::testing::Values(
        LayoutCase{"primaryOnTheRight",
                   {{1, QRect(0, 0, 960, 1080), 1.0, false}, {2, QRect(960, 0, 960, 1080), 1.0, true}}},
        LayoutCase{"primaryBelow",
                   {{1, QRect(0, 0, 1920, 1080), 1.0, false}, {2, QRect(0, 1080, 1920, 1080), 1.0, true}}},
        LayoutCase{"primaryBelowAndRightOfAScaledOne",
                   {{1, QRect(0, 0, 3840, 2160), 2.0, false}, {2, QRect(3840, 2160, 1280, 1024), 1.0, true}}},
        LayoutCase{"primaryScaledBetweenTwo",
                   {{1, QRect(0, 200, 1280, 1024), 1.0, false},
                    {2, QRect(1280, 0, 2560, 1440), 2.0, true},
                    {3, QRect(3840, 0, 1920, 1080), 1.5, false}}},
        LayoutCase{"mixedScalesAroundThePrimary", mixed}),
    VorellTest::CaseName());
