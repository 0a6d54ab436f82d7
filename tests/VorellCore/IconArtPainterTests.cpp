/*
 * Paints small icons into an image and reads single pixels to check how layers of fills, strokes
 * and cuts come out. paint wraps paintIconArt with defaults for a 48-point image, and at turns
 * canvas units into pixels, so a test is mostly one call followed by a few probes. The canvas
 * measures 24 units a side, and the probes sit on pixels wholly inside or outside a shape, so
 * smoothed edges do not matter.
 */
#include "VorellCore/Icons/IconArtPainter.h"
#include "VorellCore/Icons/IconPath.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Vorell;

namespace {

// Paints the art over an opaque or transparent background of 48 × 48 points.
QImage paint(const IconArt& art, QColor background = Qt::transparent, std::optional<QColor> color = QColor(Qt::black),
             std::optional<QColor> second = std::nullopt, double lineScale = 1,
             QRectF rectangle = QRectF(0, 0, 48, 48)) {
  QImage image(48, 48, QImage::Format_ARGB32);
  image.fill(background);
  QPainter painter(&image);
  EXPECT_TRUE(paintIconArt(&painter, art, color, second, rectangle, lineScale));
  painter.end();
  return image;
}

// Canvas units to pixel centres of a 48-point image (2 points per unit).
QColor at(const QImage& image, double canvasX, double canvasY) {
  // Truncation picks the pixel that contains the point: 7.25 gives 14, which covers units 7 to
  // 7.5.
  return image.pixelColor(static_cast<int>(canvasX * 2), static_cast<int>(canvasY * 2));
}

const std::string square = "M4 4 H20 V20 H4 Z";

TEST(IconArtPainter, FillsAtTheLayerOpacity) {
  const QImage image = paint({{{square, IconArt::Fill{0.3}}}});

  EXPECT_NEAR(at(image, 12, 12).alpha(), 0.3 * 255, 2);
  EXPECT_EQ(at(image, 12, 12).black(), 255);
  EXPECT_EQ(at(image, 2, 2).alpha(), 0);
}

// With a second colour, a layer's opacity chooses between the two colours: the 0.3 layer comes out
// as full red, while the layer at 1 stays black.
TEST(IconArtPainter, SecondColourTakesTheLightPartsAtItsOwnAlpha) {
  const QImage image = paint({{{square, IconArt::Fill{0.3}}, {circleIconPath(12, 12, 2), IconArt::Fill{1}}}},
                             Qt::transparent, QColor(Qt::black), QColor(255, 0, 0, 255));

  EXPECT_EQ(at(image, 6, 6), QColor(255, 0, 0));
  EXPECT_EQ(at(image, 12, 12), QColor(Qt::black));
}

TEST(IconArtPainter, CanvasUnitIsTwoPointsAtFortyEight) {
  const QImage image = paint({{{"M0 0 H12 V12 H0 Z", IconArt::Fill{1}}}});

  EXPECT_EQ(image.pixelColor(23, 23).alpha(), 255);
  EXPECT_EQ(image.pixelColor(25, 25).alpha(), 0);
}

// Each axis has its own scale: 12 units become 24 points across but only 12 down, so row 11 is
// filled and row 13 is not.
TEST(IconArtPainter, NonSquareRectangleStretches) {
  const QImage image = paint({{{"M0 0 H12 V12 H0 Z", IconArt::Fill{1}}}}, Qt::transparent, QColor(Qt::black),
                             std::nullopt, 1, QRectF(0, 0, 48, 24));

  EXPECT_EQ(image.pixelColor(23, 11).alpha(), 255);
  EXPECT_EQ(image.pixelColor(23, 13).alpha(), 0);
}

// M1 2 3 has an odd count of numbers. Only that layer is lost; the one after it is still drawn and
// the call still returns true.
TEST(IconArtPainter, PathThatDoesNotParseIsSkipped) {
  const QImage image = paint({{{"M0 0 H12 V12 H0 Z", IconArt::Fill{1}},
                               {"M1 2 3", IconArt::Fill{1}},
                               {"M12 12 H24 V24 H12 Z", IconArt::Fill{1}}}});

  EXPECT_EQ(at(image, 6, 6).alpha(), 255);
  EXPECT_EQ(at(image, 18, 18).alpha(), 255);
  EXPECT_EQ(at(image, 18, 6).alpha(), 0);
}

TEST(IconArtPainter, CutWithoutMarginErasesExactlyTheShape) {
  const QImage image = paint({{{square, IconArt::Fill{1}}, {"M8 8 H16 V16 H8 Z", IconArt::Cut{0}}}});

  EXPECT_EQ(at(image, 12, 12).alpha(), 0);
  EXPECT_EQ(at(image, 7.25, 12).alpha(), 255);
}

// The margin of 1.2 units moves the erased edge from 8 to 6.8, so the pixel from 7 to 7.5 is gone
// and the one from 6 to 6.5 stays.
TEST(IconArtPainter, CutMarginErasesARimAroundTheShape) {
  const QImage image = paint({{{square, IconArt::Fill{1}}, {"M8 8 H16 V16 H8 Z", IconArt::Cut{1.2}}}});

  EXPECT_EQ(at(image, 7.25, 12).alpha(), 0);
  EXPECT_EQ(at(image, 6.25, 12).alpha(), 255);
}

// The cut is 4 units wide, from 10 to 14. It opens the icon's own layers only, so the white
// background shows in the gap.
TEST(IconArtPainter, CutLineNeverErasesWhatLayUnderTheIcon) {
  const QImage image = paint({{{square, IconArt::Fill{1}}, {"M2 12 H22", IconArt::CutLine{4}}}}, QColor(Qt::white));

  EXPECT_EQ(at(image, 12, 12), QColor(Qt::white));
  EXPECT_EQ(at(image, 12, 6), QColor(Qt::black));
}

// The stroke covers 11 to 13, and 10 to 14 when doubled, so the pixel from 13.5 to 14 changes. The
// cut keeps 11 to 13 even at scale 2.
TEST(IconArtPainter, LineScaleWidensStrokesButNotCuts) {
  const IconArt art{{{"M2 12 H22", IconArt::Stroke{2, 1}}}};
  const IconArt cutArt{{{square, IconArt::Fill{1}}, {"M2 12 H22", IconArt::CutLine{2}}}};

  const QImage single = paint(art);
  const QImage doubled = paint(art, Qt::transparent, QColor(Qt::black), std::nullopt, 2);
  const QImage cutDoubled = paint(cutArt, Qt::transparent, QColor(Qt::black), std::nullopt, 2);

  EXPECT_EQ(at(single, 12, 13.5).alpha(), 0);
  EXPECT_EQ(at(doubled, 12, 13.5).alpha(), 255);
  EXPECT_EQ(at(cutDoubled, 12, 13.5).alpha(), 255);
  EXPECT_EQ(at(cutDoubled, 12, 12).alpha(), 0);
}

TEST(IconArtPainter, StrokesHaveRoundCaps) {
  const QImage image = paint({{{"M6 12 H18", IconArt::Stroke{4, 1}}}});

  // The cap is a half circle of radius 2 around (6, 12). Flat ends would leave the first pixel
  // empty, and square ends would fill the second.
  EXPECT_EQ(at(image, 4.5, 12).alpha(), 255);
  EXPECT_EQ(at(image, 4.2, 10.2).alpha(), 0);
}

TEST(IconArtPainter, DefaultColourIsBlack) {
  const QImage image = paint({{{square, IconArt::Fill{1}}}}, Qt::white, std::nullopt);

  EXPECT_EQ(at(image, 12, 12), QColor(Qt::black));
}

TEST(IconArtPainter, PartsOutsideTheCanvasAreStillDrawn) {
  QImage image(96, 96, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);

  paintIconArt(&painter, {{{"M-4 -4 H0 V0 H-4 Z", IconArt::Fill{1}}}}, QColor(Qt::black), std::nullopt,
               QRectF(24, 24, 48, 48));
  painter.end();

  // Unit -4 lands on 24 - 4 × 2 = 16, so the square covers pixels 16 to 23.
  EXPECT_EQ(image.pixelColor(20, 20).alpha(), 255);
}

// Such a rectangle is no error: the call returns true and paints nothing. The false result belongs
// to a missing or inactive painter.
TEST(IconArtPainter, EmptyOrUnboundedRectanglesDrawNothing) {
  const double infinite = std::numeric_limits<double>::infinity();
  for (const QRectF& rectangle :
       {QRectF(0, 0, 0, 10), QRectF(0, 0, -5, 10), QRectF(0, 0, std::nan(""), 10), QRectF(0, 0, infinite, 10)}) {
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);

    EXPECT_TRUE(paintIconArt(&painter, {{{square, IconArt::Fill{1}}}}, std::nullopt, std::nullopt, rectangle));
    painter.end();

    EXPECT_EQ(image.pixelColor(4, 4).alpha(), 0);
  }
}

TEST(IconArtPainter, WithoutAnActivePainterNothingIsDrawn) {
  QPainter inactive;

  EXPECT_FALSE(paintIconArt(nullptr, {{{square, IconArt::Fill{1}}}}, std::nullopt, std::nullopt, QRectF(0, 0, 8, 8)));
  EXPECT_FALSE(paintIconArt(&inactive, {{{square, IconArt::Fill{1}}}}, std::nullopt, std::nullopt, QRectF(0, 0, 8, 8)));
}

}  // namespace
