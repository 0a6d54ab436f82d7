/*
 * Draws small glass controls into images and checks their pixels and palettes under light and dark
 * desktop appearances. The appearance is state shared by the whole process, so the fixture
 * remembers it before each test and puts it back afterwards, which keeps one test's choice from
 * leaking into the next. The two pixel tests set an appearance, draw through renderedOver on a
 * known backdrop and compare the lightness of chosen points. The popup test compares palette
 * colours instead, since the list opens as a view of its own.
 */
#include "VorellApp/Interface/ChoiceMenu.h"
#include "VorellApp/Interface/ColorSwatch.h"
#include "VorellApp/Interface/GlassBuilders.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellCore/Interface/Appearance.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Marks/ColorPalette.h"
#include "tests/Support/CaseName.h"
#include "tests/VorellApp/KitTestSupport.h"

#include <QAbstractItemView>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

using namespace Vorell;

namespace {

class KitLookTest : public ::testing::Test {
protected:
  void SetUp() override { before = desktopAppearance(); }
  void TearDown() override { setDesktopAppearance(before); }
  DesktopAppearance before;
};

// The widget drawn over an even desktop colour.
QImage renderedOver(QWidget* widget, const QColor& desktop) {
  QImage picture(widget->size(), QImage::Format_ARGB32_Premultiplied);
  picture.fill(desktop);
  // Without DrawWindowBackground the widget's own window background stays out, so translucent
  // glass blends with the desktop colour filled in above.
  widget->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
  return picture;
}

struct SwatchCase {
  const char* name;
  const char* code;
  bool dark;
  // GoogleTest finds this by argument lookup and prints the row's name in a failure instead of the
  // raw bytes of the struct.
  friend void PrintTo(const SwatchCase& row, std::ostream* out) { *out << row.name; }
};

class SwatchEdgeTest : public KitLookTest, public ::testing::WithParamInterface<SwatchCase> {};

TEST_P(SwatchEdgeTest, TheDiscKeepsAVisibleEdgeOnTheGlassStrip) {
  setDesktopAppearance({GetParam().dark, false});
  // The swatch starts without a parent. The mapTo call below works only if makeGlassStrip has put
  // it beneath the strip, and the strip then deletes it as its child.
  auto* swatch = new ColorSwatch(*ColorPalette::colorFromHex(GetParam().code), 22);
  std::unique_ptr<GlassPiece> strip(makeGlassStrip({swatch}, 2, 8));
  strip->resize(38, 32);
  strip->show();
  const QColor desktop = GetParam().dark ? QColor(34, 26, 48) : QColor(244, 226, 212);

  const QImage picture = renderedOver(strip.get(), desktop);

  // The disc's left edge (inset 3), its middle and the glass just beside it.
  const QPoint origin = swatch->mapTo(strip.get(), QPoint(0, 0));
  // All three samples lie on row 11, halfway down the 22-pixel swatch, so the row crosses the disc
  // at its widest.
  const int edge = picture.pixelColor(origin + QPoint(3, 11)).lightness();
  const int middle = picture.pixelColor(origin + QPoint(11, 11)).lightness();
  const int glass = picture.pixelColor(origin + QPoint(1, 11)).lightness();
  if (GetParam().dark) {
    // On dark glass the edge must be lighter than both neighbours, so it is measured against the
    // lighter one. With a middle of 33 and glass of 40 the edge needs at least 80.
    EXPECT_GE(edge - std::max(middle, glass), 40) << edge << " " << middle << " " << glass;
  } else {
    // On light glass the order turns round: the edge must be at least 40 darker than the darker
    // neighbour.
    EXPECT_GE(std::min(middle, glass) - edge, 40) << edge << " " << middle << " " << glass;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SwatchEdgeTest,
                         ::testing::Values(SwatchCase{"blackOnDarkGlass", "#000000", true},
                                           SwatchCase{"nearBlackOnDarkGlass", "#212121", true},
                                           SwatchCase{"whiteOnLightGlass", "#FFFFFF", false}),
                         VorellTest::CaseName{});

TEST_F(KitLookTest, TheChoiceMenuDrawsItsOwnFaceAndFollowsTheLook) {
  setDesktopAppearance({false, false});
  ChoiceMenu menu({QStringLiteral("Open the editor"), QStringLiteral("Do nothing")}, 0, [](int) {});
  menu.resize(menu.sizeHint());
  menu.show();
  const QRect title(10, 6, menu.width() - 40, 14);
  // Words are judged by their extreme pixels, since smoothed glyph edges fall between ink and
  // face. The start values 255 and 0 give way to the first pixel read.
  auto extremes = [&](const QImage& picture) {
    int darkest = 255;
    int lightest = 0;
    for (int y = title.top(); y <= title.bottom(); ++y) {
      for (int x = title.left(); x <= title.right(); ++x) {
        darkest = std::min(darkest, picture.pixelColor(x, y).lightness());
        lightest = std::max(lightest, picture.pixelColor(x, y).lightness());
      }
    }
    return std::pair(darkest, lightest);
  };

  const QImage light = renderedOver(&menu, QColor(128, 128, 128));
  // The same menu is drawn again without being rebuilt, so colours fixed at construction would
  // fail the dark checks.
  setDesktopAppearance({true, false});
  const QImage dark = renderedOver(&menu, QColor(128, 128, 128));

  EXPECT_EQ(menu.height(), ChoiceMenu::faceHeight);
  // Column 5 lies left of the title area, which starts at 10, so no letter disturbs the sample.
  // The backdrop's lightness is about 128, which passes neither this limit nor the dark one.
  EXPECT_GT(light.pixelColor(5, 13).lightness(), 200) << "a light face";
  EXPECT_LT(dark.pixelColor(5, 13).lightness(), 110) << "a dark face";
  EXPECT_LT(extremes(light).first, 90) << "dark words on the light face";
  EXPECT_GT(extremes(dark).second, 190) << "light words on the dark face";
  // Corners are rounded: the face's corner pixel shows what lies behind.
  EXPECT_EQ(light.pixelColor(0, 0), QColor(128, 128, 128));
  EXPECT_GE(menu.width(),
            static_cast<int>(QFontMetricsF(menu.font()).horizontalAdvance(QStringLiteral("Open the editor"))));
}

TEST_F(KitLookTest, TheChoiceMenusListTakesThePopoversColoursAsItOpens) {
  ChoiceMenu menu({QStringLiteral("PNG"), QStringLiteral("JPEG")}, 0, [](int) {});
  menu.show();

  // One menu opens under both looks in turn, so a palette set once and kept would fail on the
  // second round.
  for (bool dark : {false, true}) {
    setDesktopAppearance({dark, false});
    menu.showPopup();
    const QPalette colors = menu.view()->palette();
    menu.hidePopup();

    QColor face = hintFillColor().current();
    // QColor equality includes alpha, so this asks for the hint fill's colour in a fully opaque
    // form.
    face.setAlpha(255);
    EXPECT_EQ(colors.color(QPalette::Base), face) << dark;
    EXPECT_EQ(colors.color(QPalette::Text), popoverPrimaryTextColor().current()) << dark;
  }
}

}  // namespace
