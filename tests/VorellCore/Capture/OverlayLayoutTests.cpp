/*
 * Feeds an OverlayState, a view size, a scale, a picture flag and a measured text size to
 * OverlayLayout::compute and compares the returned rectangles with tables of expected values. One
 * table covers the dimming bands and the outline, a second the magnifier and readout beside the
 * pointer, and a single test the guides and the enlarged screen. The remaining tests check the
 * texts from OverlayReadout and the equality of OverlayState. The tests share nothing but
 * constants, so they can run in any order.
 */
#include "VorellCore/Capture/OverlayLayout.h"
#include "VorellCore/Capture/OverlayReadout.h"
#include "tests/Support/CaseName.h"
#include "tests/Support/GeometryPrinting.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

using namespace Vorell;
using Outline = OverlayLayout::Outline;

namespace {

const QSizeF view(1440, 900);
// Passed as the text size wherever a state has no readout, since compute takes a size even then.
const QSizeF noText(0, 0);

// Exact comparison: QRectF's own == forgives small differences.
void expectRect(const QRectF& actual, const QRectF& expected, const char* what) {
  // A non-fatal check, so one run reports every rectangle that is off. Several calls share a test
  // body, and the label tells which of them failed.
  EXPECT_TRUE(actual.x() == expected.x() && actual.y() == expected.y() && actual.width() == expected.width() &&
              actual.height() == expected.height())
      << what << ": got " << ::testing::PrintToString(actual) << ", wanted " << ::testing::PrintToString(expected);
}

// The bands around the clear area do not overlap: those above and below span the full view width,
// while those at the sides are only as tall as the clear area. For the selection (100, 200, 300,
// 400) in a 1440 by 900 view, the lower band starts at 200 + 400 = 600 and is 900 - 600 = 300
// tall, and the right one starts at 100 + 300 = 400 and is 1440 - 400 = 1040 wide.
struct DimmingCase {
  const char* name;
  std::optional<QRectF> selection;
  std::optional<QRectF> hoveredWindow;
  // In the order above, below, left, right. With nothing to keep clear, the first band takes the
  // whole view and the others are null rectangles. A clear area touching an edge still gives a
  // band there, with zero width or height but an exact position.
  std::array<QRectF, 4> dimming;
  Outline outline;
  QRectF outlineFrame;
  // GoogleTest finds this overload by argument-dependent lookup and prints the row's name instead
  // of dumping its bytes.
  friend void PrintTo(const DimmingCase& row, std::ostream* out) { *out << row.name; }
};

class OverlayDimmingTest : public ::testing::TestWithParam<DimmingCase> {};

TEST_P(OverlayDimmingTest, LeavesTheClearAreaUndimmedAndOutlined) {
  const auto& row = GetParam();
  // Pointer and readout keep their defaults, so the guides, magnifier and readout must stay hidden
  // although a picture is available. When a row sets both a selection and a hovered window, the
  // selection decides the bands and the outline.
  OverlayState state;
  state.selection = row.selection;
  state.hoveredWindow = row.hoveredWindow;

  const auto layout = OverlayLayout::compute(state, view, 2, true, noText);

  expectRect(layout.dimming[0], row.dimming[0], "above");
  expectRect(layout.dimming[1], row.dimming[1], "below");
  expectRect(layout.dimming[2], row.dimming[2], "left");
  expectRect(layout.dimming[3], row.dimming[3], "right");
  EXPECT_EQ(layout.outline, row.outline);
  expectRect(layout.outlineFrame, row.outlineFrame, "outline");
  EXPECT_FALSE(layout.showsGuides);
  EXPECT_FALSE(layout.showsMagnifier);
  EXPECT_FALSE(layout.showsReadout);
}

INSTANTIATE_TEST_SUITE_P(Table, OverlayDimmingTest,
                         ::testing::Values(DimmingCase{"emptyStateDimsEverything",
                                                       std::nullopt,
                                                       std::nullopt,
                                                       {QRectF(0, 0, 1440, 900), QRectF(), QRectF(), QRectF()},
                                                       Outline::hidden,
                                                       QRectF()},
                                           DimmingCase{"selectionInTheMiddle",
                                                       QRectF(100, 200, 300, 400),
                                                       std::nullopt,
                                                       {QRectF(0, 0, 1440, 200), QRectF(0, 600, 1440, 300),
                                                        QRectF(0, 200, 100, 400), QRectF(400, 200, 1040, 400)},
                                                       Outline::selection,
                                                       QRectF(100, 200, 300, 400)},
                                           DimmingCase{"selectionAtTopLeftCorner",
                                                       QRectF(0, 0, 100.5, 50),
                                                       std::nullopt,
                                                       {QRectF(0, 0, 1440, 0), QRectF(0, 50, 1440, 850),
                                                        QRectF(0, 0, 0, 50), QRectF(100.5, 0, 1339.5, 50)},
                                                       Outline::selection,
                                                       QRectF(0, 0, 100.5, 50)},
                                           DimmingCase{"selectionCoversTheView",
                                                       QRectF(0, 0, 1440, 900),
                                                       std::nullopt,
                                                       {QRectF(0, 0, 1440, 0), QRectF(0, 900, 1440, 0),
                                                        QRectF(0, 0, 0, 900), QRectF(1440, 0, 0, 900)},
                                                       Outline::selection,
                                                       QRectF(0, 0, 1440, 900)},
                                           DimmingCase{"hoveredWindowIsOutlinedAsAWindow",
                                                       std::nullopt,
                                                       QRectF(10, 20, 30, 40),
                                                       {QRectF(0, 0, 1440, 20), QRectF(0, 60, 1440, 840),
                                                        QRectF(0, 20, 10, 40), QRectF(40, 20, 1400, 40)},
                                                       Outline::hoveredWindow,
                                                       QRectF(10, 20, 30, 40)},
                                           DimmingCase{"selectionWinsOverHoveredWindow",
                                                       QRectF(100, 200, 300, 400),
                                                       QRectF(10, 20, 30, 40),
                                                       {QRectF(0, 0, 1440, 200), QRectF(0, 600, 1440, 300),
                                                        QRectF(0, 200, 100, 400), QRectF(400, 200, 1040, 400)},
                                                       Outline::selection,
                                                       QRectF(100, 200, 300, 400)}),
                         VorellTest::CaseName());

// Placement rules behind the rows: the panel starts 20 points right of and below the pointer and
// keeps 4 points from the view's edge. With the pointer at x = 1288 the magnifier spans 1308 to
// 1436, which just fits in 1440. At x = 1340 it would end at 1488, so it flips to 1340 - 20 - 128
// = 1192. If flipping would pass the near edge, as in the 100 by 100 view, it stops at 4.
struct PanelCase {
  const char* name;
  QSizeF size;
  double scale;
  // Counts only inside the view, and the right edge is already outside: x = 1440 or y = -0.5 hides
  // guides, magnifier and readout together.
  QPointF pointer;
  bool hasSelection;
  bool wantsMagnifier;
  bool hasPicture;
  std::optional<QSizeF> readoutText;  // none: no readout
  // False while a selection exists, though the readout may still be shown then.
  bool showsGuides;
  // None means hidden, either because it was not wanted or because there is no picture;
  // magnifierTarget is then not compared.
  std::optional<QRectF> magnifier;
  // In the magnifier's own coordinates, so it stays at (64, 64) wherever the panel goes. Its side
  // is 8 points at scale 1 and 4 at scale 2; at scale 3, 8 / 3 would be under 4, so it is held at
  // 4.
  QRectF magnifierTarget;
  // Sits 6 points below the magnifier, or takes its place when that is hidden. Both flip as one
  // panel: 128 + 6 + 24 = 158 points do not fit below a pointer at y = 800, so the panel starts at
  // 800 - 20 - 158 = 622 and the box at 622 + 128 + 6 = 756.
  std::optional<QRectF> readoutBox;
  // Relative to the box. The text size is rounded up, 40.2 by 15.5 to 41 by 16, and padded by 8 at
  // the sides and 4 above and below, giving a box of 57 by 24. Under a magnifier the box is at
  // least 128 wide and the text is centred: (128 - 41) / 2 = 43.5.
  QRectF readoutTextFrame;
  friend void PrintTo(const PanelCase& row, std::ostream* out) { *out << row.name; }
};

class OverlayPanelTest : public ::testing::TestWithParam<PanelCase> {};

TEST_P(OverlayPanelTest, PlacesMagnifierAndReadoutBesideThePointer) {
  const auto& row = GetParam();
  OverlayState state;
  state.pointer = row.pointer;
  state.showsMagnifier = row.wantsMagnifier;
  // The selection's place does not matter to these rows; its presence alone turns the guides off.
  if (row.hasSelection) state.selection = QRectF(300, 300, 200, 100);
  // The wording has no bearing on the expected sizes, because the measured size is handed to
  // compute separately.
  if (row.readoutText) state.readout = QStringLiteral("readout");

  const auto layout =
      OverlayLayout::compute(state, row.size, row.scale, row.hasPicture, row.readoutText.value_or(noText));

  EXPECT_EQ(layout.showsGuides, row.showsGuides);
  // Visibility is compared first. The rectangles are checked only when the row expects the part,
  // so a hidden part's leftover geometry is no part of the contract.
  EXPECT_EQ(layout.showsMagnifier, row.magnifier.has_value());
  if (row.magnifier) {
    expectRect(layout.magnifier, *row.magnifier, "magnifier");
    expectRect(layout.magnifierTarget, row.magnifierTarget, "target");
  }
  EXPECT_EQ(layout.showsReadout, row.readoutBox.has_value());
  if (row.readoutBox) {
    expectRect(layout.readoutBox, *row.readoutBox, "readout box");
    expectRect(layout.readoutText, row.readoutTextFrame, "readout text");
  }
}

// One row per line: the columns read as the table they are.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, OverlayPanelTest,
    ::testing::Values(
        PanelCase{"magnifierBelowRightOfPointer", view, 2, {10, 10}, false, true, true, std::nullopt, true,
                  QRectF(30, 30, 128, 128), QRectF(64, 64, 4, 4), std::nullopt, QRectF()},
        PanelCase{"targetIsEightPointsAtScaleOne", view, 1, {10, 10}, false, true, true, std::nullopt, true,
                  QRectF(30, 30, 128, 128), QRectF(64, 64, 8, 8), std::nullopt, QRectF()},
        PanelCase{"targetNeverBelowFourPoints", view, 3, {10, 10}, false, true, true, std::nullopt, true,
                  QRectF(30, 30, 128, 128), QRectF(64, 64, 4, 4), std::nullopt, QRectF()},
        PanelCase{"flipsLeftNearRightEdge", view, 2, {1340, 10}, false, true, true, std::nullopt, true,
                  QRectF(1192, 30, 128, 128), QRectF(64, 64, 4, 4), std::nullopt, QRectF()},
        PanelCase{"stillFitsJustBeforeTheEdge", view, 2, {1288, 10}, false, true, true, std::nullopt, true,
                  QRectF(1308, 30, 128, 128), QRectF(64, 64, 4, 4), std::nullopt, QRectF()},
        PanelCase{"shortReadoutLinesUpWithMagnifier", view, 2, {10, 10}, false, true, true, QSizeF(40.2, 15.5), true,
                  QRectF(30, 30, 128, 128), QRectF(64, 64, 4, 4), QRectF(30, 164, 128, 24), QRectF(43.5, 4, 41, 16)},
        PanelCase{"longReadoutWidensTheBox", view, 2, {10, 10}, false, true, true, QSizeF(130, 16), true,
                  QRectF(30, 30, 128, 128), QRectF(64, 64, 4, 4), QRectF(30, 164, 146, 24), QRectF(8, 4, 130, 16)},
        PanelCase{"readoutAloneWithoutMagnifier", view, 2, {10, 10}, false, false, true, QSizeF(40.2, 15.5), true,
                  std::nullopt, QRectF(), QRectF(30, 30, 57, 24), QRectF(8, 4, 41, 16)},
        PanelCase{"magnifierWantedButNoPictureYet", view, 2, {10, 10}, false, true, false, QSizeF(40, 16), true,
                  std::nullopt, QRectF(), QRectF(30, 30, 56, 24), QRectF(8, 4, 40, 16)},
        PanelCase{"flipsAboveNearBottomWithWholePanel", view, 2, {700, 800}, false, true, true, QSizeF(40, 16), true,
                  QRectF(720, 622, 128, 128), QRectF(64, 64, 4, 4), QRectF(720, 756, 128, 24), QRectF(44, 4, 40, 16)},
        PanelCase{"neverPastTheNearEdge", QSizeF(100, 100), 1, {50, 50}, false, true, true, std::nullopt, true,
                  QRectF(4, 4, 128, 128), QRectF(64, 64, 8, 8), std::nullopt, QRectF()},
        PanelCase{"noGuidesWhileDragging", view, 2, {10, 10}, true, false, true, QSizeF(60, 16), false, std::nullopt,
                  QRectF(), QRectF(30, 30, 76, 24), QRectF(8, 4, 60, 16)},
        PanelCase{"pointerOnRightEdgeDoesNotCount", view, 2, {1440, 10}, false, true, true, QSizeF(40, 16), false,
                  std::nullopt, QRectF(), std::nullopt, QRectF()},
        PanelCase{"pointerAboveTheViewDoesNotCount", view, 2, {10, -0.5}, false, true, true, QSizeF(40, 16), false,
                  std::nullopt, QRectF(), std::nullopt, QRectF()}),
    VorellTest::CaseName());
// clang-format on

TEST(OverlayLayoutTest, GuidesCrossTheViewInDarkBandsAndTheScreenIsEnlargedAroundThePointer) {
  OverlayState state;
  // The half point in x shows that the guides start at the exact pointer position and are not
  // snapped to whole points.
  state.pointer = QPointF(120.5, 48);
  state.showsMagnifier = true;

  const auto layout = OverlayLayout::compute(state, view, 2, true, noText);

  // A casing is 3 points thick and starts 1 point before its guide, leaving 1 point on either
  // side: 47 to 50 around the guide at 48 to 49.
  expectRect(layout.horizontalCasing, QRectF(0, 47, 1440, 3), "horizontal casing");
  expectRect(layout.horizontalGuide, QRectF(0, 48, 1440, 1), "horizontal guide");
  expectRect(layout.verticalCasing, QRectF(119.5, 0, 3, 900), "vertical casing");
  expectRect(layout.verticalGuide, QRectF(120.5, 0, 1, 900), "vertical guide");
  // The view is enlarged 8 times, 1440 * 8 = 11520 by 900 * 8 = 7200, and shifted so that the
  // pointer lands on (64, 64) of the magnifier: 120.5 * 8 = 964 and 48 * 8 = 384 are taken off.
  expectRect(layout.magnifiedScreen, QRectF(64 - 964, 64 - 384, 11520, 7200), "enlarged screen");
  expectRect(layout.magnifierHorizontal, QRectF(0, 64, 128, 1), "magnifier horizontal");
  expectRect(layout.magnifierVertical, QRectF(64, 0, 1, 128), "magnifier vertical");
}

// The position is scaled first and cut afterwards: 120.7 * 2 = 241.4 gives 241, where cutting
// first would give 240. At scale 1, 48.9 gives 48, so nothing is rounded up. Thousands get no
// separator.
struct ReadoutCase {
  const char* name;
  QPointF pointer;
  double scale;
  const char* expected;
  friend void PrintTo(const ReadoutCase& row, std::ostream* out) { *out << row.name; }
};

class PointerReadoutTest : public ::testing::TestWithParam<ReadoutCase> {};

TEST_P(PointerReadoutTest, CutsPixelsTowardZero) {
  const auto& row = GetParam();

  EXPECT_EQ(OverlayReadout::pointerPosition(row.pointer, row.scale), QString::fromUtf8(row.expected));
}

INSTANTIATE_TEST_SUITE_P(Table, PointerReadoutTest,
                         ::testing::Values(ReadoutCase{"scaleTwo", {120.7, 48.2}, 2, "241, 96"},
                                           ReadoutCase{"scaleOne", {120.7, 48.9}, 1, "120, 48"},
                                           ReadoutCase{"origin", {0, 0}, 2, "0, 0"},
                                           ReadoutCase{"largeNumbersWithoutGrouping", {5000, 2000}, 2, "10000, 4000"}),
                         VorellTest::CaseName());

TEST(OverlayReadoutTest, SelectionSizeUsesTheMultiplicationSign) {
  // The sign is spelled as its two UTF-8 bytes, so the expected text does not depend on the source
  // encoding. The space after it also ends the hex escape, which would otherwise swallow the
  // digits that follow.
  EXPECT_EQ(OverlayReadout::selectionSize({1280, 720}), QString::fromUtf8("1280 \xC3\x97 720"));
}

TEST(OverlayStateTest, EqualityIsExact) {
  OverlayState first;
  first.selection = QRectF(0, 0, 10, 10);
  OverlayState second = first;
  // The copy differs in the height alone, by a billionth of a point, and that must be enough to
  // make the states unequal.
  second.selection = QRectF(0, 0, 10, 10.000000001);

  EXPECT_EQ(first, first);
  EXPECT_FALSE(first == second);
}

}  // namespace
