#include "tests/Support/CaseName.h"
#include "VorellCore/Placement/CommandPanelPlacement.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

using namespace Vorell;

namespace {

// A screen of 1000 x 800 in placement space (y upward) whose top 30 points hold the panel
// with the tray; the sheet is 420 x 300 with its glass 44 points inside.
const QRectF usable(0, 0, 1000, 770);
const QSizeF sheet(420, 300);

struct PanelCase {
  const char* name;
  QRectF icon;
  std::optional<QRectF> screen;
  QPointF expected;
  friend void PrintTo(const PanelCase& row, std::ostream* out) { *out << row.name; }
};

class CommandPanelPlacementTest : public ::testing::TestWithParam<PanelCase> {};

TEST_P(CommandPanelPlacementTest, HangsTheGlassUnderTheIconInsideTheScreen) {
  const PanelCase& row = GetParam();

  const QPointF origin = commandPanelOrigin(row.icon, sheet, row.screen);

  EXPECT_DOUBLE_EQ(origin.x(), row.expected.x());
  EXPECT_DOUBLE_EQ(origin.y(), row.expected.y());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandPanelPlacementTest,
    ::testing::Values(
        // Centred under the icon; the glass top 4 points under the icon's lower edge (772).
        PanelCase{"centredUnderTheIcon", QRectF(490, 772, 20, 24), usable, QPointF(290, 512)},
        PanelCase{"noScreenKeepsTheRawPlace", QRectF(990, 772, 20, 24), std::nullopt, QPointF(790, 512)},
        // Near the right edge the glass stays 4 points inside: x = 1000 − 420 + 40.
        PanelCase{"rightEdgeKeepsTheGlassInside", QRectF(975, 772, 20, 24), usable, QPointF(620, 512)},
        PanelCase{"leftEdgeKeepsTheGlassInside", QRectF(0, 772, 20, 24), usable, QPointF(-40, 512)},
        // A screen narrower than the glass: the right bound wins.
        PanelCase{"narrowScreenRightWins", QRectF(100, 772, 20, 24), QRectF(0, 0, 200, 770), QPointF(-180, 512)},
        // A tray at the bottom: the glass opens above the icon, 4 points over its top (24).
        PanelCase{"bottomTrayOpensAbove", QRectF(490, 0, 20, 24), QRectF(0, 24, 1000, 776), QPointF(290, -16)}),
    VorellTest::CaseName());

}  // namespace

namespace {

// A click on an icon whose place the tray does not tell, on a 1920 x 1080 screen (y downward)
// with the host's panel, 40 points thick, on one edge.
struct ClickCase {
  const char* name;
  QPointF click;
  QRectF available;
  QRectF expected;
  friend void PrintTo(const ClickCase& row, std::ostream* out) { *out << row.name; }
};

class ClickedIconFrameTest : public ::testing::TestWithParam<ClickCase> {};

TEST_P(ClickedIconFrameTest, ReachesFromTheClickToTheEdgeOfTheAvailableArea) {
  const ClickCase& row = GetParam();

  EXPECT_EQ(clickedIconFrame(row.click, QSizeF(22, 22), row.available), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClickedIconFrameTest,
    ::testing::Values(ClickCase{"bottomPanelReachesUpToTheArea", QPointF(1800, 1060), QRectF(0, 0, 1920, 1040),
                                QRectF(1789, 1040, 22, 31)},
                      ClickCase{"topPanelReachesDownToTheArea", QPointF(1800, 20), QRectF(0, 40, 1920, 1040),
                                QRectF(1789, 9, 22, 31)},
                      ClickCase{"leftPanelReachesRightToTheArea", QPointF(20, 500), QRectF(40, 0, 1880, 1080),
                                QRectF(9, 489, 31, 22)},
                      ClickCase{"rightPanelReachesLeftToTheArea", QPointF(1900, 500), QRectF(0, 0, 1880, 1080),
                                QRectF(1880, 489, 31, 22)},
                      // A host whose panel keeps no room (it hides itself) leaves nothing to reach for.
                      ClickCase{"clickInsideTheAreaKeepsTheIconSize", QPointF(1800, 1060), QRectF(0, 0, 1920, 1080),
                                QRectF(1789, 1049, 22, 22)},
                      ClickCase{"noAreaKeepsTheIconSize", QPointF(1800, 1060), QRectF(), QRectF(1789, 1049, 22, 22)}),
    VorellTest::CaseName());

}  // namespace
