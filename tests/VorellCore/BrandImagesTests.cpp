#include "tests/Support/CaseName.h"
#include "tests/Support/TemporaryFolder.h"
#include "VorellCore/Icons/BrandImages.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Phrases/InterfaceLanguage.h"

#include <QImage>
#include <QPainter>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

using namespace Vorell;

namespace {

// The pivot of the open scissors, in pixels of a size × size image (unit (0.5, 0.43), y up).
QPoint pivot(int size) {
  return {size / 2, static_cast<int>(size * (1 - 0.43))};
}

struct StatusCase {
  const char* name;
  int size;
  double ratio;
  PanelShade panel;
  int pixels;
  int ink;  // the grey level of the mark
};

class StatusIcon : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusIcon, IsTheOpaqueMarkInThePanelsInk) {
  const StatusCase& row = GetParam();
  const QImage icon = statusIcon(0, row.size, row.panel, row.ratio);
  ASSERT_EQ(icon.size(), QSize(row.pixels, row.pixels));
  EXPECT_DOUBLE_EQ(icon.devicePixelRatio(), row.ratio);
  EXPECT_EQ(icon.text(QStringLiteral("Description")), QStringLiteral("Vorell"));
  // Strength 2 draws every half fully opaque, so the pivot is solid ink.
  const QRgb centre = icon.pixel(pivot(row.pixels));
  EXPECT_EQ(qAlpha(centre), 255);
  EXPECT_EQ(qRed(centre), row.ink);
  // The corners stay clear.
  EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(icon.pixel(row.pixels - 1, 0)), 0);
}

INSTANTIATE_TEST_SUITE_P(SizesAndPanels, StatusIcon,
                         ::testing::Values(StatusCase{"tray_light", 20, 1, PanelShade::light, 20, 0},
                                           StatusCase{"tray_dark", 20, 1, PanelShade::dark, 20, 255},
                                           StatusCase{"tray_dark_doubled", 20, 2, PanelShade::dark, 40, 255},
                                           StatusCase{"large_light", 64, 1.5, PanelShade::light, 96, 0}),
                         VorellTest::CaseName{});

TEST(BrandMark, StrengthOneDrawsEachHalfAtSixTenths) {
  QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    paintBrandMark(0, painter, QColor(0, 0, 0), QRectF(0, 0, 200, 200), 1, 1, 0);
  }
  // The first blade alone, well away from the pivot: 0.6 of full cover.
  const QPoint bladeTip(static_cast<int>(200 * (0.5 + 0.35 * 0.292)),
                        static_cast<int>(200 * (1 - 0.43 - 0.35 * 0.956)));
  EXPECT_NEAR(qAlpha(image.pixel(bladeTip)), 153, 2);
  // At the pivot the two halves overlap: 1 − 0.4² = 0.84.
  EXPECT_NEAR(qAlpha(image.pixel(pivot(200))), 214, 2);
}

TEST(BrandMark, KeepsTheWidthAndLowerLeftOfAWideOrTallRectangle) {
  QImage square(100, 100, QImage::Format_ARGB32_Premultiplied);
  QImage tall(100, 160, QImage::Format_ARGB32_Premultiplied);
  square.fill(Qt::transparent);
  tall.fill(Qt::transparent);
  {
    QPainter a(&square);
    paintBrandMark(0, a, QColor(0, 0, 0), QRectF(0, 0, 100, 100), 2, 1, 0);
    QPainter b(&tall);
    paintBrandMark(0, b, QColor(0, 0, 0), QRectF(0, 0, 100, 160), 2, 1, 0);
  }
  // The tall image is the square one moved 60 pixels down, with nothing above.
  EXPECT_EQ(tall.copy(0, 60, 100, 100), square);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 100; ++x) ASSERT_EQ(qAlpha(tall.pixel(x, y)), 0);
}

struct FixedCase {
  const char* name;
  std::uint8_t style;
  double pivotX, pivotY;  // unit square, y up
  double discX, discY;    // a point of the pivot's disc outside its hole
};

class FixedMark : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FixedMark, PunchesItsPivotAndLeavesThePainterAsItWas) {
  const FixedCase& row = GetParam();
  QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  const QTransform before = painter.transform();
  paintBrandMark(row.style, painter, QColor(0, 0, 0), QRectF(0, 0, 400, 400), 1, 1, 0);
  EXPECT_EQ(painter.transform(), before);
  painter.end();
  auto at = [](double u, double v) { return QPoint(static_cast<int>(400 * u), static_cast<int>(400 * (1 - v))); };
  // The hole (radius 0.04) is empty; the disc around it is drawn at 0.56.
  EXPECT_EQ(qAlpha(image.pixel(at(row.pivotX, row.pivotY))), 0);
  EXPECT_NEAR(qAlpha(image.pixel(at(row.discX, row.discY))), 143, 3);
}

INSTANTIATE_TEST_SUITE_P(Styles, FixedMark,
                         ::testing::Values(FixedCase{"upright", 1, 0.5, 0.45, 0.5, 0.37},
                                           // Turned by −22 degrees and scaled by 0.92 about the centre.
                                           FixedCase{"turned", 2, 0.48277, 0.45735, 0.48277 - 0.02757,
                                                     0.45735 - 0.06824}),
                         VorellTest::CaseName{});

TEST(AppIcon, PlateShadowAndColours) {
  const std::vector<QColor> colors{QColor(255, 0, 0), QColor(0, 0, 255)};
  const std::optional<QImage> icon = appIconBitmap(0, 1024, colors);
  ASSERT_TRUE(icon.has_value());
  ASSERT_EQ(icon->size(), QSize(1024, 1024));
  // The plate spans 100 to 924; its top edge is the first colour, its bottom the last.
  EXPECT_EQ(qAlpha(icon->pixel(512, 101)), 255);
  EXPECT_GT(qRed(icon->pixel(300, 102)), 240);
  EXPECT_GT(qBlue(icon->pixel(300, 921)), 240);
  // Outside the plate: clear above, the soft shadow below.
  EXPECT_EQ(qAlpha(icon->pixel(512, 60)), 0);
  const int below = qAlpha(icon->pixel(512, 930));
  EXPECT_GT(below, 10);
  EXPECT_LT(below, 77);
  EXPECT_EQ(qAlpha(icon->pixel(2, 2)), 0);
  // The white mark at the pivot, inside the plate inset by a tenth.
  const QRgb mark = icon->pixel(512, static_cast<int>(100 + 82.4 + 659.2 * (1 - 0.43)));
  EXPECT_GT(qGreen(mark), 150);
}

TEST(AppIcon, NothingWithoutColoursOrPixels) {
  EXPECT_FALSE(appIconBitmap(0, 256, {}).has_value());
  EXPECT_FALSE(appIconBitmap(0, 0, {QColor(1, 2, 3)}).has_value());
  const std::optional<QImage> single = appIconBitmap(0, 64, {QColor(0, 160, 0)});
  ASSERT_TRUE(single.has_value());
  EXPECT_EQ(single->pixel(15, 32), qRgb(0, 160, 0));
}

// The icon theme's scalable icon, drawn by the SVG library the desktop reads icons with, is the
// bitmap of the same size: the plate's colours top to bottom, its shadow and the mark.
TEST(AppIcon, TheScalableIconDrawsAsTheBitmap) {
  const std::vector<QColor>& colors = iconThemes().front().colors;
  VorellTest::TemporaryFolder folder;
  const std::optional<std::string> svg = appIconSvg(0, colors);
  ASSERT_TRUE(svg.has_value());
  VorellTest::writeFile(folder / "icon.svg", *svg);

  QProcess render;
  render.start(
      QStringLiteral("rsvg-convert"),
      {QStringLiteral("-w"), QStringLiteral("256"), QStringLiteral("-h"), QStringLiteral("256"), QStringLiteral("-o"),
       QString::fromStdString((folder / "icon.png").string()), QString::fromStdString((folder / "icon.svg").string())});
  render.waitForFinished(-1);

  ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
  const QImage drawn = QImage(QString::fromStdString((folder / "icon.png").string()))
                           .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const std::optional<QImage> bitmap = appIconBitmap(0, 256, colors);
  ASSERT_TRUE(bitmap.has_value());
  ASSERT_EQ(drawn.size(), bitmap->size());
  // Edges are smoothed a little differently by the two renderers; nothing else may differ.
  double total = 0;
  int far = 0;
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const QRgb a = drawn.pixel(x, y);
      const QRgb b = bitmap->pixel(x, y);
      const int difference = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                       std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
      total += difference;
      if (difference > 24) ++far;
    }
  }
  EXPECT_LT(total / (256 * 256), 1.5);
  EXPECT_LT(far, 256 * 256 / 200) << "pixels further than 24 levels from the bitmap";
}

TEST(AppIcon, NoScalableIconWithoutColours) {
  EXPECT_FALSE(appIconSvg(0, {}).has_value());
}

TEST(CountdownIcon, DescribesTheSecondsAndDrawsThem) {
  setAppInterfaceLanguage(InterfaceLanguage::english);
  const QImage icon = countdownIcon(5, 20, PanelShade::light);
  EXPECT_EQ(icon.text(QStringLiteral("Description")), QStringLiteral("The screen freezes in 5 s"));
  int inked = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) inked += qAlpha(icon.pixel(x, y)) > 128 ? 1 : 0;
  EXPECT_GT(inked, 20);
  EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
}

TEST(CountdownIcon, SpeaksTheInterfaceLanguageChosenForTheDrawing) {
  setAppInterfaceLanguage(InterfaceLanguage::english);
  const InterfaceLanguageOverride japanese(InterfaceLanguage::japanese);

  const QImage icon = countdownIcon(3, 20, PanelShade::dark);

  EXPECT_EQ(icon.text(QStringLiteral("Description")),
            QString::fromStdString(phrase("3 秒後畫面定格", "The screen freezes in 3 s", InterfaceLanguage::japanese)));
  EXPECT_NE(icon.text(QStringLiteral("Description")), QStringLiteral("The screen freezes in 3 s"));
}

TEST(RedrawnImage, NoneWithoutAnImageElseCentredWithItsDescription) {
  EXPECT_FALSE(redrawnImage(std::nullopt, 20).has_value());
  QImage dot(4, 4, QImage::Format_ARGB32_Premultiplied);
  dot.fill(QColor(0, 0, 0));
  dot.setText(QStringLiteral("Description"), QStringLiteral("Recording"));
  const std::optional<QImage> icon = redrawnImage(dot, 20);
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->text(QStringLiteral("Description")), QStringLiteral("Recording"));
  EXPECT_EQ(qAlpha(icon->pixel(8, 8)), 255);
  EXPECT_EQ(qAlpha(icon->pixel(11, 11)), 255);
  EXPECT_EQ(qAlpha(icon->pixel(7, 8)), 0);
  EXPECT_EQ(qAlpha(icon->pixel(12, 12)), 0);
}

}  // namespace
