#include "VorellCore/Recording/DrawPalettePlacement.h"

#include "tests/Support/GeometryPrinting.h"

#include <gtest/gtest.h>

using namespace Vorell;

namespace {

struct PaletteCase {
  const char* name;
  QRectF toolbar;
  QPointF origin;
  std::optional<QRectF> recorded = std::nullopt;
};

class DrawPalettePlacementTest : public ::testing::TestWithParam<PaletteCase> {};

// A 1440 × 875 visible frame (y upwards) and a 400 × 60 palette.
const QRectF visible(0, 0, 1440, 875);
const QSizeF palette(400, 60);

TEST_P(DrawPalettePlacementTest, HangsOverTheToolbarAndStaysOnTheScreen) {
  const PaletteCase& row = GetParam();

  EXPECT_EQ(drawPaletteOrigin(palette, row.toolbar, visible, row.recorded), row.origin);
}

INSTANTIATE_TEST_SUITE_P(
    Toolbars, DrawPalettePlacementTest,
    ::testing::Values(
        // Centred above, its bottom edge 8 points under the toolbar's top edge.
        PaletteCase{"Above", QRectF(500, 100, 300, 50), QPointF(450, 142)},
        // No room above the toolbar at the top of the frame: below, its top 8 points over the toolbar's bottom.
        PaletteCase{"BelowAtTheTop", QRectF(500, 820, 300, 50), QPointF(450, 768)},
        PaletteCase{"KeptFromTheLeftEdge", QRectF(0, 100, 100, 50), QPointF(8, 142)},
        PaletteCase{"KeptFromTheRightEdge", QRectF(1400, 100, 40, 50), QPointF(1032, 142)},
        // A toolbar under the recorded area: the palette hangs below it, out of the video.
        PaletteCase{"BelowAToolbarUnderTheArea", QRectF(500, 100, 300, 50), QPointF(450, 48),
                    QRectF(200, 158, 900, 600)},
        // A toolbar over the area: above it, as without an area.
        PaletteCase{"AboveAToolbarOverTheArea", QRectF(500, 700, 300, 50), QPointF(450, 742),
                    QRectF(200, 60, 900, 632)},
        // No room off the area (it fills the screen): where the rule puts it.
        PaletteCase{"OverAnAreaFillingTheScreen", QRectF(500, 100, 300, 50), QPointF(450, 142),
                    QRectF(0, 0, 1440, 875)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
