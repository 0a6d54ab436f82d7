/*
 * Checks which window a point selects from a list ordered front to back. A row supplies the list,
 * an owner to leave out, whether menus are offered, and the point; the test makes one call and
 * compares the id it gets, or the absence of a window, with the row. Most rows put one special
 * window in front of a plain one, so the id shows whether the front window was taken or passed
 * over.
 */
#include "VorellCore/Capture/WindowHitTester.h"
#include "tests/Support/CaseName.h"
#include "tests/Support/GeometryPrinting.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace Vorell;

namespace {

// The id comes first because the rows tell windows apart by it. The owner precedes alpha, so a row
// that sets alpha must also give the layer and owner.
WindowSnapshot window(std::uint32_t id, QRectF frame, int layer = 0, std::int32_t owner = 100, double alpha = 1.0) {
  return WindowSnapshot{id, frame, layer, owner, alpha};
}

// Behind everything in each case: window 1, large and ordinary.
const WindowSnapshot back = window(1, QRectF(0, 0, 800, 600));

struct HitCase {
  const char* name;
  std::vector<WindowSnapshot> frontToBack;
  // An empty value leaves no owner out. A set value matters just for windows with that owner: 42
  // removes the front window owned by 42, while 7 does not.
  std::optional<std::int32_t> excludedOwner;
  bool offersMenus;
  QPointF point;
  // The id of the window that should be picked, or empty when none qualifies.
  std::optional<std::uint32_t> expected;
  friend void PrintTo(const HitCase& row, std::ostream* out) { *out << row.name; }
};

class WindowUnderPointTest : public ::testing::TestWithParam<HitCase> {};

TEST_P(WindowUnderPointTest, PicksTheFirstEligibleWindow) {
  const auto& row = GetParam();

  const auto found = windowUnderPoint(row.frontToBack, row.excludedOwner, row.offersMenus, row.point);

  // This has to be an ASSERT: it ends the test on a mismatch, so the expected id below is never
  // read from an empty optional.
  ASSERT_EQ(found.has_value(), row.expected.has_value());
  if (found) {
    EXPECT_EQ(found->id, *row.expected);
  }
}

// Size is limited on both axes: 39 wide or 39.5 high is passed over, 40 by 40 is picked. Alpha 0
// is passed over, 0.01 is enough. Layer 101 needs menus to be offered, and layer 25 is refused
// even then. The left and top edges belong to a window but the right edge does not: x = 100 misses
// a frame from 0 to 100. QRectF::contains counts that edge as inside, so it alone would not pass
// this row.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowUnderPointTest,
    ::testing::Values(
        HitCase{"noWindows", {}, std::nullopt, false, QPointF(5, 5), std::nullopt},
        HitCase{"frontMostWins", {window(2, QRectF(0, 0, 100, 100)), back}, std::nullopt, false, QPointF(5, 5), 2},
        HitCase{
            "pointOutsideFront", {window(2, QRectF(0, 0, 100, 100)), back}, std::nullopt, false, QPointF(150, 5), 1},
        HitCase{
            "narrowWindowPassedOver", {window(2, QRectF(0, 0, 39, 100)), back}, std::nullopt, false, QPointF(5, 5), 1},
        HitCase{
            "lowWindowPassedOver", {window(2, QRectF(0, 0, 100, 39.5)), back}, std::nullopt, false, QPointF(5, 5), 1},
        HitCase{"exactlyFortyIsPicked", {window(2, QRectF(0, 0, 40, 40)), back}, std::nullopt, false, QPointF(5, 5), 2},
        HitCase{"transparentPassedOver",
                {window(2, QRectF(0, 0, 100, 100), 0, 100, 0.0), back},
                std::nullopt,
                false,
                QPointF(5, 5),
                1},
        HitCase{"faintIsPicked",
                {window(2, QRectF(0, 0, 100, 100), 0, 100, 0.01), back},
                std::nullopt,
                false,
                QPointF(5, 5),
                2},
        HitCase{
            "menuWhenOffered", {window(2, QRectF(0, 0, 100, 100), 101), back}, std::nullopt, true, QPointF(5, 5), 2},
        HitCase{"menuWhenNotOffered",
                {window(2, QRectF(0, 0, 100, 100), 101), back},
                std::nullopt,
                false,
                QPointF(5, 5),
                1},
        HitCase{"otherLayerEvenWithMenus",
                {window(2, QRectF(0, 0, 100, 100), 25), back},
                std::nullopt,
                true,
                QPointF(5, 5),
                1},
        HitCase{"leftOutOwnerInFront", {window(2, QRectF(0, 0, 100, 100), 0, 42), back}, 42, false, QPointF(5, 5), 1},
        HitCase{
            "noOwnerLeftOut", {window(2, QRectF(0, 0, 100, 100), 0, 42), back}, std::nullopt, false, QPointF(5, 5), 2},
        HitCase{"otherOwnerLeftOut", {window(2, QRectF(0, 0, 100, 100), 0, 42), back}, 7, false, QPointF(5, 5), 2},
        HitCase{
            "rightEdgeIsOutside", {window(2, QRectF(0, 0, 100, 100)), back}, std::nullopt, false, QPointF(100, 5), 1},
        HitCase{
            "leftEdgeIsInside", {window(2, QRectF(10, 10, 100, 100)), back}, std::nullopt, false, QPointF(10, 10), 2},
        HitCase{
            "negativeSpace", {window(2, QRectF(-500, -300, 200, 200))}, std::nullopt, false, QPointF(-400, -200), 2},
        HitCase{
            "nothingQualifies", {window(2, QRectF(0, 0, 10, 10))}, std::nullopt, false, QPointF(5, 5), std::nullopt}),
    VorellTest::CaseName());

}  // namespace
