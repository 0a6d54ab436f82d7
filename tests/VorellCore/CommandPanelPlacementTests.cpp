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
