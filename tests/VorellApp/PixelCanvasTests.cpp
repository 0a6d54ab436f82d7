#include "VorellApp/Interface/PixelCanvas.h"
#include "tests/VorellApp/Welcome/WelcomeRendering.h"

#include <QImage>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using Vorell::PixelCanvas;

namespace {

// A picture with detail everywhere: colour gradients, hard stripes and see-through parts.
QImage patterned(QSize size) {
  QImage picture(size, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  QLinearGradient gradient(QPointF(0, 0), QPointF(size.width(), size.height()));
  gradient.setColorAt(0, QColor(240, 90, 30));
  gradient.setColorAt(1, QColor(40, 60, 220));
  painter.fillRect(picture.rect(), gradient);
  for (int x = 0; x < size.width(); x += 12)
    painter.fillRect(QRect(x, 0, 3, size.height()), QColor(255, 255, 255, 200));
  painter.setCompositionMode(QPainter::CompositionMode_Clear);
  painter.fillRect(QRect(size.width() / 3, size.height() / 3, 20, 20), Qt::transparent);
  return picture;
}

QImage backdrop(QSize size, QColor colour = QColor(246, 244, 250)) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(colour);
  return image;
}

// What the engine draws for a turned picture inside a polygon: the reference the canvas must match.
void drawnByEngine(QImage& target, const QImage& picture, const QTransform& pictureToPixels, const QPolygonF& inside,
                   double opacity) {
  QPainter painter(&target);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setOpacity(opacity);
  painter.setPen(Qt::NoPen);
  QBrush brush(picture);
  brush.setTransform(pictureToPixels);
  painter.setBrush(brush);
  painter.drawPolygon(inside);
}

// A turned picture laid into the canvas looks as the engine draws it: the same nearest pixels
// inside, the same smoothed edges, the same fade; turns both ways, a half cut on a slant, and
// moves by fractions of a pixel.
TEST(PixelCanvasTest, TurnedPictureMatchesTheEngine) {
  struct Case {
    std::string name;
    double turnDegrees;
    QPointF move;
    double opacity;
    bool half;
  };
  const std::vector<Case> cases{
      {"still", 0, QPointF(0, 0), 1, false},
      {"turned right", 3, QPointF(10.4, -6.7), 1, false},
      {"turned left", -2.5, QPointF(-4.2, 8.9), 1, false},
      {"faded", 1.5, QPointF(3.3, 2.2), 0.45, false},
      {"cut on a slant", -3, QPointF(-20.6, 11.1), 0.8, true},
  };
  const QImage picture = patterned(QSize(300, 220));
  for (const Case& testCase : cases) {
    const QTransform pictureToPixels =
        QTransform().translate(160, 120).rotate(testCase.turnDegrees).translate(-150, -110) *
        QTransform::fromTranslate(testCase.move.x(), testCase.move.y());
    QPolygonF inside = pictureToPixels.map(QPolygonF(QRectF(picture.rect())));
    if (testCase.half) {
      // The part of the picture above its diagonal.
      inside = pictureToPixels.map(QPolygonF({QPointF(0, 0), QPointF(300, 0), QPointF(0, 220)}));
    }
    QImage expected = backdrop(QSize(320, 240));
    drawnByEngine(expected, picture, pictureToPixels, inside, testCase.opacity);
    QImage laid = backdrop(QSize(320, 240));
    {
      QPainter painter(&laid);
      std::optional<PixelCanvas> canvas = PixelCanvas::of(painter, QSizeF(laid.size()));
      ASSERT_TRUE(canvas) << testCase.name;
      canvas->blendPicture(picture, pictureToPixels.inverted(), inside, testCase.opacity,
                           PixelCanvas::Sampling::nearest);
    }

    const VorellTest::PictureDifference difference = VorellTest::differenceBetween(expected, laid, 24);

    // Only a smoothed edge may differ by more than a step of rounding, and only a little.
    EXPECT_LT(difference.noticeableShare, 0.01) << testCase.name;
    EXPECT_LE(
        VorellTest::differenceBetween(expected.copy(40, 40, 200, 120), laid.copy(40, 40, 200, 120), 2).noticeableShare,
        0.01)
        << testCase.name;
  }
}

// A picture in perspective, smoothed, looks as the engine draws it through the same transform: a
// card leaning either way, tipped back, faded, and one whose far side is narrower than a third of
// its near side.
TEST(PixelCanvasTest, PictureInPerspectiveMatchesTheEngine) {
  struct Case {
    std::string name;
    QPolygonF corners;
    double opacity;
  };
  const std::vector<Case> cases{
      {"leaning left", QPolygonF({QPointF(40, 30), QPointF(260, 44), QPointF(258, 196), QPointF(42, 212)}), 1},
      {"leaning right",
       QPolygonF({QPointF(62.3, 48.1), QPointF(281.6, 20.4), QPointF(279.2, 226.8), QPointF(60.9, 190.2)}), 1},
      {"tipped back and faded",
       QPolygonF({QPointF(80.5, 60.2), QPointF(240.1, 60.7), QPointF(290.4, 200.3), QPointF(30.2, 199.6)}), 0.6},
      {"far side narrow", QPolygonF({QPointF(20, 20), QPointF(300, 100), QPointF(300, 140), QPointF(20, 220)}), 1},
  };
  // With a see-through border, as the stage's layers have around their shadows.
  QImage picture(QSize(202, 152), QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  {
    QPainter painter(&picture);
    painter.drawImage(1, 1, patterned(QSize(200, 150)));
  }
  const QPolygonF flat({QPointF(0, 0), QPointF(picture.width(), 0), QPointF(picture.width(), picture.height()),
                        QPointF(0, picture.height())});
  for (const Case& testCase : cases) {
    QTransform pictureToPixels;
    ASSERT_TRUE(QTransform::quadToQuad(flat, testCase.corners, pictureToPixels)) << testCase.name;
    QImage expected = backdrop(QSize(320, 240));
    {
      QPainter painter(&expected);
      painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
      painter.setOpacity(testCase.opacity);
      painter.setTransform(pictureToPixels);
      painter.drawImage(QPointF(), picture);
    }
    QImage laid = backdrop(QSize(320, 240));
    {
      QPainter painter(&laid);
      std::optional<PixelCanvas> canvas = PixelCanvas::of(painter, QSizeF(laid.size()));
      ASSERT_TRUE(canvas) << testCase.name;
      canvas->blendPicture(picture, pictureToPixels.inverted(), testCase.corners, testCase.opacity,
                           PixelCanvas::Sampling::bilinear);
    }

    // Only rounding may differ, and a little more along the see-through border.
    EXPECT_LT(VorellTest::differenceBetween(expected, laid, 3).noticeableShare, 0.01) << testCase.name;
    EXPECT_LE(VorellTest::differenceBetween(expected, laid, 12).noticeableShare, 0.001) << testCase.name;
    EXPECT_GT(VorellTest::differenceBetween(backdrop(QSize(320, 240)), laid).noticeableShare, 0.2) << testCase.name;
  }
}

// A picture laid pixel for pixel looks as the engine draws it there, see-through parts too; one
// that would not land on whole pixels is refused and nothing is laid.
TEST(PixelCanvasTest, PictureLaidPixelForPixelMatchesTheEngine) {
  struct Case {
    std::string name;
    QRectF viewRect;
    double scale;
    bool lands;
  };
  const std::vector<Case> cases{
      {"at the corner", QRectF(0, 0, 300, 220), 1, true},
      {"moved", QRectF(10, 7, 300, 220), 1, true},
      {"at twice the density", QRectF(4.5, 3, 150, 110), 2, true},
      {"half a pixel off", QRectF(10.5, 7, 300, 220), 1, false},
      {"stretched", QRectF(0, 0, 301, 220), 1, false},
  };
  const QImage picture = patterned(QSize(300, 220));
  ASSERT_FALSE(PixelCanvas::isOpaque(picture));
  QImage opaquePicture = backdrop(picture.size(), Qt::black);
  {
    QPainter painter(&opaquePicture);
    painter.drawImage(0, 0, picture);
  }
  ASSERT_TRUE(PixelCanvas::isOpaque(opaquePicture));
  for (const Case& testCase : cases) {
    for (const QImage* laidPicture : {&picture, static_cast<const QImage*>(&opaquePicture)}) {
      const bool opaque = laidPicture == &opaquePicture;
      const auto canvasOf = [&](double scale) {
        QImage image = backdrop(QSize(320, 240));
        image.setDevicePixelRatio(scale);
        return image;
      };
      QImage expected = canvasOf(testCase.scale);
      {
        QPainter painter(&expected);
        painter.drawImage(testCase.viewRect, *laidPicture);
      }
      QImage laid = canvasOf(testCase.scale);
      bool landed = false;
      {
        QPainter painter(&laid);
        std::optional<PixelCanvas> canvas = PixelCanvas::of(painter, QSizeF(laid.size()) / testCase.scale);
        ASSERT_TRUE(canvas) << testCase.name;
        landed = canvas->layPicture(*laidPicture, testCase.viewRect, opaque);
      }

      ASSERT_EQ(landed, testCase.lands) << testCase.name;
      if (landed) {
        EXPECT_LE(VorellTest::differenceBetween(expected, laid).largest, 1) << testCase.name << opaque;
      } else {
        EXPECT_EQ(laid, canvasOf(testCase.scale)) << testCase.name << opaque;
      }
    }
  }
}

// The cut line's band: the colours of one column, laid along a slanted line, look as the engine
// draws that column stretched along the line with smoothing.
TEST(PixelCanvasTest, BandMatchesTheStretchedColumn) {
  QImage column(1, 24, QImage::Format_ARGB32_Premultiplied);
  std::vector<QRgb> colours;
  for (int row = 0; row < column.height(); ++row) {
    const int alpha = std::max(0, 255 - std::abs(row * 2 + 1 - column.height()) * 20);
    column.setPixel(0, row, qPremultiply(qRgba(255, 255, 255, alpha)));
    colours.push_back(column.pixel(0, row));
  }
  const QColor night(30, 20, 60);
  for (const double angle : {60.0, 122.0, 0.0}) {
    // The column's rows across the line, its one pixel stretched 600 pixels along it.
    const QTransform columnToPixels = QTransform::fromScale(600, 0.75) * QTransform().translate(-300, -9) *
                                      QTransform().rotate(angle) * QTransform::fromTranslate(160.3, 120.6);
    QImage expected = backdrop(QSize(320, 240), night);
    {
      QPainter painter(&expected);
      painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
      painter.setRenderHint(QPainter::Antialiasing, true);
      painter.setTransform(columnToPixels);
      painter.drawImage(QRectF(0, 0, 1, column.height()), column);
    }
    QImage laid = backdrop(QSize(320, 240), night);
    {
      QPainter painter(&laid);
      std::optional<PixelCanvas> canvas = PixelCanvas::of(painter, QSizeF(laid.size()));
      ASSERT_TRUE(canvas);
      canvas->blendBand(colours, columnToPixels.inverted(), 1);
    }

    const VorellTest::PictureDifference difference = VorellTest::differenceBetween(expected, laid, 12);

    EXPECT_LT(difference.noticeableShare, 0.002) << angle;
    EXPECT_GT(VorellTest::differenceBetween(backdrop(QSize(320, 240), night), laid).noticeableShare, 0.02) << angle;
  }
}

// A view painted into part of a picture, or asked for part of itself, lays nothing outside its
// own rectangle or the part asked for: the pixels there belong to its neighbours.
class CoveringView : public QWidget {
public:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    std::optional<PixelCanvas> canvas = PixelCanvas::of(painter, QSizeF(size()));
    if (!canvas) return;
    QImage red(size() * 4, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    // Far larger than the view, and turned, so that a canvas without its limits would overflow.
    const QTransform toPixels = QTransform::fromTranslate(-2 * size().width(), -2 * size().height()) *
                                QTransform().rotate(2) * canvas->fromView();
    canvas->blendPicture(red, toPixels.inverted(), toPixels.map(QPolygonF(QRectF(red.rect()))), 1,
                         PixelCanvas::Sampling::nearest);
    laid = true;
  }
  bool laid = false;
};

TEST(PixelCanvasTest, LaysOnlyInsideTheViewAndThePartAskedFor) {
  QWidget window;
  window.resize(200, 150);
  auto* view = new CoveringView;
  view->setParent(&window);
  view->setGeometry(40, 30, 100, 60);
  for (const double scale : {1.0, 2.0}) {
    QImage image((QSizeF(window.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    // The view's lower right quarter only.
    const QRegion asked(QRect(90, 60, 50, 30));

    window.render(&image, asked.boundingRect().topLeft(), asked, QWidget::DrawChildren);

    ASSERT_TRUE(view->laid);
    int outside = 0;
    int inside = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const bool red = image.pixel(x, y) == qRgb(255, 0, 0);
        const bool wanted = asked.contains(QPoint(static_cast<int>(x / scale), static_cast<int>(y / scale)));
        if (red && !wanted) ++outside;
        if (red && wanted) ++inside;
      }
    }
    EXPECT_EQ(outside, 0) << scale;
    EXPECT_EQ(inside, static_cast<int>(50 * 30 * scale * scale)) << scale;
  }
}

// A picture the canvas cannot write (another pixel format) is left to the engine.
TEST(PixelCanvasTest, OtherPixelFormatsAreLeftToTheEngine) {
  for (const QImage::Format format : {QImage::Format_RGB16, QImage::Format_RGBA8888, QImage::Format_Grayscale8}) {
    QImage image(QSize(40, 30), format);
    QPainter painter(&image);

    EXPECT_FALSE(PixelCanvas::of(painter, QSizeF(40, 30))) << format;
  }
}

// The frame dimmed around a selection looks as the engine fills an even-odd path of the view with
// the selection cut out: edges on whole pixels, on fractions, a selection reaching past the view,
// one thinner than a pixel and none at all, faded.
TEST(PixelCanvasTest, DimmingAroundARectangleMatchesTheEngine) {
  const QColor dim(20, 10, 40, 115);
  const struct {
    const char* name;
    QRectF kept;
    double opacity;
  } cases[] = {
      {"whole pixels", QRectF(40, 30, 100, 60), 1},
      {"fractions", QRectF(40.3, 29.6, 99.45, 60.8), 1},
      {"faded", QRectF(40.3, 29.6, 99.45, 60.8), 0.4},
      {"past the view", QRectF(-20.5, 100.25, 400, 500), 1},
      {"thinner than a pixel", QRectF(60.2, 40.1, 0.5, 80.6), 1},
      {"none", QRectF(), 0.7},
  };
  for (const auto& probe : cases) {
    QImage expected = backdrop(QSize(240, 180));
    {
      QPainter painter(&expected);
      painter.setRenderHint(QPainter::Antialiasing, true);
      painter.setOpacity(probe.opacity);
      QPainterPath dimmed;
      dimmed.setFillRule(Qt::OddEvenFill);
      dimmed.addRect(QRectF(-10, -10, 260, 200));
      if (!probe.kept.isEmpty()) dimmed.addRect(probe.kept);
      painter.fillPath(dimmed, dim);
    }
    QImage laid = backdrop(QSize(240, 180));
    {
      QPainter painter(&laid);
      std::optional<PixelCanvas> canvas = PixelCanvas::of(painter, QSizeF(laid.size()));
      ASSERT_TRUE(canvas);
      canvas->dimOutside(probe.kept, qPremultiply(dim.rgba()), probe.opacity);
    }

    const VorellTest::PictureDifference difference = VorellTest::differenceBetween(expected, laid, 2);

    EXPECT_LE(difference.largest, 3) << probe.name;
    EXPECT_EQ(difference.noticeableShare, 0) << probe.name;
  }
}

}  // namespace
