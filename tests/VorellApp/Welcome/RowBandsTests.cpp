#include "VorellApp/Welcome/RowBands.h"
#include "VorellApp/Interface/PixelCanvas.h"
#include "tests/VorellApp/Welcome/WelcomeRendering.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QThread>

#include <gtest/gtest.h>

#include <sched.h>

#include <mutex>
#include <algorithm>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

using Vorell::PixelCanvas;
using Vorell::RowBands;

namespace {

// A picture with detail everywhere, to be laid turned and scaled.
QImage stripes() {
  QImage picture(QSize(90, 70), QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  QLinearGradient gradient(QPointF(0, 0), QPointF(90, 70));
  gradient.setColorAt(0, QColor(240, 90, 30));
  gradient.setColorAt(1, QColor(40, 60, 220, 180));
  painter.fillRect(picture.rect(), gradient);
  for (int x = 0; x < 90; x += 9) painter.fillRect(QRect(x, 0, 3, 70), QColor(255, 255, 255, 220));
  return picture;
}

// A scene in view points through the painter's transform to its pixels: paths, strokes, a turned
// picture, a faded fill. Everything crosses the middle rows, where the bands meet.
void paintScene(QPainter& painter, const QTransform& toPainter) {
  static const QImage picture = stripes();
  painter.setTransform(toPainter);
  painter.fillRect(QRectF(0, 0, 400, 300), QColor(250, 240, 230));
  QPainterPath blob;
  blob.addEllipse(QRectF(40.5, 90.25, 240, 120));
  painter.fillPath(blob, QColor(30, 140, 90, 200));
  painter.setPen(QPen(QColor(200, 20, 120), 3.5, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(10, 290), QPointF(390, 12));
  painter.setTransform(QTransform().rotate(17) * QTransform::fromScale(1.3, 1.3) * QTransform::fromTranslate(150, 100) *
                       toPainter);
  painter.drawImage(QPointF(), picture);
  painter.setTransform(toPainter);
  painter.setOpacity(0.35);
  painter.fillRect(QRectF(100.5, 20, 250, 270), QColor(20, 20, 60));
}

QImage backdropOf(QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(12, 34, 56));
  return image;
}

// Painted in two bands at once, a scene at either density is what one painter draws over the
// whole picture, seams and all; and nothing lands outside the part of the picture asked for.
TEST(RowBandsTest, BandsPaintWhatOnePainterPaints) {
  for (const double scale : {1.0, 2.0}) {
    // Large enough at either density to be worth two bands.
    const QSizeF view(400, 300);
    const QSize pixels = (view * scale).toSize() + QSize(20, 16);
    const QTransform fromView = QTransform::fromScale(scale, scale) * QTransform::fromTranslate(10, 8);
    QImage expected = backdropOf(pixels);
    {
      QPainter painter(&expected);
      painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
      painter.setClipRect(QRect(QPoint(10, 8), (view * scale).toSize()));
      paintScene(painter, fromView);
    }
    QImage banded = backdropOf(pixels);
    RowBands bands;
    std::optional<PixelCanvas> canvas = PixelCanvas::of(banded, fromView, view);
    ASSERT_TRUE(canvas);
    bands.paint(*canvas, QPainter::Antialiasing | QPainter::SmoothPixmapTransform,
                [](RowBands::Band& band) { paintScene(band.painter, band.toPainter); });

    EXPECT_EQ(bands.lastBandCount(), QThread::idealThreadCount() > 1 ? 2 : 1) << scale;
    EXPECT_LE(VorellTest::differenceBetween(expected, banded).largest, 1) << scale;
  }
}

// The bands keep to the canvas's clip: a view painting part of a picture leaves its neighbours'
// pixels alone, though the scene reaches over them.
TEST(RowBandsTest, BandsKeepToTheCanvasClip) {
  QImage banded = backdropOf(QSize(700, 500));
  const QRect part(50, 40, 600, 400);
  const QRect asked(50, 40, 600, 300);
  RowBands bands;
  std::optional<PixelCanvas> canvas =
      PixelCanvas::of(banded, QTransform::fromTranslate(part.left(), part.top()), QSizeF(part.size()));
  ASSERT_TRUE(canvas);
  bands.paint(canvas->limitedTo(asked), QPainter::Antialiasing, [](RowBands::Band& band) {
    band.painter.setTransform(band.toPainter);
    band.painter.fillRect(QRectF(-100, -100, 900, 700), QColor(200, 210, 220));
    paintScene(band.painter, QTransform::fromTranslate(-60, -50) * band.toPainter);
  });

  int outside = 0;
  int inside = 0;
  for (int y = 0; y < banded.height(); ++y) {
    for (int x = 0; x < banded.width(); ++x) {
      const bool changed = banded.pixel(x, y) != QColor(12, 34, 56).rgb();
      (asked.contains(x, y) ? inside : outside) += changed ? 1 : 0;
    }
  }
  EXPECT_EQ(bands.lastBandCount(), QThread::idealThreadCount() > 1 ? 2 : 1);
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(inside, asked.width() * asked.height());
}

// The bands a clip is cut into: together they make the clip, share no pixel, lie top to bottom, and
// two of them paint on two threads.
TEST(RowBandsTest, CutsTheClipIntoBandsThatShareNoPixel) {
  struct Case {
    const char* name;
    QRegion clip;
    int bands;
  };
  const Case cases[] = {
      {"a large rectangle, in two halves", QRegion(10, 5, 500, 300), 2},
      {"two pieces with a gap, cut across both", QRegion(0, 0, 300, 150) + QRegion(300, 250, 300, 150), 2},
      {"too few pixels to be worth handing over", QRegion(20, 20, 100, 100), 1},
      {"nothing", QRegion(), 0},
  };
  for (const Case& row : cases) {
    QImage image = backdropOf(QSize(600, 400));
    std::optional<PixelCanvas> canvas;
    {
      QPainter painter(&image);
      painter.setClipRegion(row.clip);
      canvas = PixelCanvas::of(painter, QSizeF(600, 400));
    }
    ASSERT_TRUE(canvas) << row.name;
    std::mutex mutex;
    std::vector<std::pair<QRegion, std::thread::id>> painted;
    RowBands bands;
    bands.paint(*canvas, {}, [&](RowBands::Band& band) {
      std::lock_guard lock(mutex);
      painted.emplace_back(band.canvas.clip(), std::this_thread::get_id());
    });

    const int expected = QThread::idealThreadCount() > 1 ? row.bands : std::min(row.bands, 1);
    ASSERT_EQ(static_cast<int>(painted.size()), expected) << row.name;
    EXPECT_EQ(bands.lastBandCount(), expected) << row.name;
    std::sort(painted.begin(), painted.end(),
              [](const auto& a, const auto& b) { return a.first.boundingRect().top() < b.first.boundingRect().top(); });
    QRegion all;
    for (std::size_t index = 0; index < painted.size(); ++index) {
      EXPECT_TRUE((all & painted[index].first).isEmpty()) << row.name << " band " << index;
      if (index > 0) {
        EXPECT_GT(painted[index].first.boundingRect().top(), painted[index - 1].first.boundingRect().bottom())
            << row.name;
        EXPECT_NE(painted[index].second, painted[index - 1].second) << row.name;
      }
      all += painted[index].first;
    }
    EXPECT_EQ(all, row.clip) << row.name;
  }
}

// Given one processor, the caller paints every row itself: a helper would only wait its turn.
TEST(RowBandsTest, OneProcessorPaintsOnTheCallingThread) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int processor = 0; processor < CPU_SETSIZE; ++processor) {
    if (CPU_ISSET(processor, &before)) {
      CPU_SET(processor, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  QImage image = backdropOf(QSize(600, 400));
  std::optional<PixelCanvas> canvas = PixelCanvas::of(image, QTransform(), QSizeF(600, 400));
  std::vector<std::thread::id> painted;
  RowBands bands;
  if (canvas) bands.paint(*canvas, {}, [&](RowBands::Band&) { painted.push_back(std::this_thread::get_id()); });
  sched_setaffinity(0, sizeof before, &before);

  ASSERT_TRUE(canvas);
  EXPECT_EQ(painted, std::vector<std::thread::id>{std::this_thread::get_id()});
  EXPECT_EQ(bands.lastBandCount(), 1);
}

}  // namespace
