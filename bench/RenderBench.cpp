/*
 * Times flattening marks into a 5120 × 2880 picture and pixellating that picture, then checks
 * pixels of the last result, so a fast but wrong renderer is reported. Every benchmark reads one
 * shared source picture. The two flattening benchmarks differ only in their marks and in the
 * points they hand to a common loop, which compares those points with a pixellated copy of the
 * bare picture. The pixellation benchmark works out one cell's average itself, because that copy
 * comes from the renderer under test.
 */
#include "VorellCore/Marks/Annotation.h"
#include "VorellCore/Marks/AnnotationRenderer.h"

#include "tests/Support/BenchmarkGoal.h"

#include <QImage>
#include <QPainter>
#include <QString>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Vorell;

namespace {

// A 5K screen's picture at two pixels per point: 2560 × 1440 points.
constexpr double scale = 2;

// Built on the first call and kept for the run. Callers fetch it before their timed loops, so
// painting it is not counted.
const QImage& fiveKPicture() {
  static const QImage picture = [] {
    QImage image(5120, 2880, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x) line[x] = qRgb(x % 256, y % 256, (x + y) % 256);
    }
    return image;
  }();
  return picture;
}

// Marks stand in a grid of ten columns, 250 points apart, and ten rows, 140 apart. The kind
// follows i % 9 and the dash i % 4; as 9 and 4 share no factor, each kind comes both dashed and
// solid. Mark 4 is a dashed blur at (1020, 10).
std::vector<SharedAnnotation> mixedMarks() {
  std::vector<SharedAnnotation> marks;
  for (int i = 0; i < 100; ++i) {
    const double x = (i % 10) * 250.0 + 20;
    const double y = (i / 10) * 140.0 + 10;
    AnnotationStyle style;
    style.isDashed = i % 4 == 0;
    Annotation::Shape shape;
    switch (i % 9) {
      case 0:
        shape = Annotation::Arrow{{x, y}, {x + 200, y + 100}};
        break;
      case 1:
        shape = Annotation::Rectangle{{x, y, 200, 110}};
        break;
      case 2:
        shape = Annotation::Ellipse{{x, y, 200, 110}};
        break;
      case 3:
        shape = Annotation::Text{{x, y}, QStringLiteral("Marked text %1").arg(i)};
        break;
      case 4:
        shape = Annotation::Blur{{x, y, 200, 110}};
        break;
      case 5:
        shape = Annotation::Block{{x, y, 200, 110}};
        break;
      case 6: {
        std::vector<PicturePoint> points;
        for (int k = 0; k < 50; ++k) points.push_back({x + k * 4.0, y + (k % 7) * 12.0});
        shape = Annotation::Pen{points};
        break;
      }
      case 7:
        shape = Annotation::Highlight{{x, y, 200, 40}};
        break;
      default:
        shape = Annotation::Step{{x + 20, y + 20}};
        break;
    }
    marks.emplace_back(Annotation(shape, style));
  }
  return marks;
}

// Each blur is shifted by (120, 60) from the one before, so neighbours overlap heavily; the last
// ends at (2280, 1340), inside the 2560 × 1440 points.
std::vector<SharedAnnotation> largeBlurs() {
  std::vector<SharedAnnotation> marks;
  for (int i = 0; i < 10; ++i)
    marks.emplace_back(Annotation(Annotation::Blur{{i * 120.0, i * 60.0, 1200, 800}}, AnnotationStyle{}));
  return marks;
}

// Whether two pixels are alike within a step of rounding.
bool alike(QRgb one, QRgb other) {
  return std::abs(qRed(one) - qRed(other)) <= 1 && std::abs(qGreen(one) - qGreen(other)) <= 1 &&
         std::abs(qBlue(one) - qBlue(other)) <= 1;
}

// What a flattened picture must show: its size, the picture untouched where no mark lies, and
// inside each blur (picture points) the picture's pixellated copy. Empty when it does.
std::string flattenedWrongly(const QImage& flat, const std::vector<PicturePoint>& insideBlurs) {
  const QImage& picture = fiveKPicture();
  if (flat.size() != picture.size()) return "the flattened picture is not the picture's size";
  // This is point (2555, 1435), which must stay clear of the marks: the last mixed mark, an arrow,
  // ends at (2470, 1370).
  const QPoint untouched(picture.width() - 10, picture.height() - 10);
  if (!alike(flat.pixel(untouched), picture.pixel(untouched))) return "a pixel no mark covers changed";
  const QImage hidden = AnnotationRenderer::pixelated(picture, scale);
  for (const PicturePoint& point : insideBlurs) {
    const QPoint pixel(int(point.x * scale), int(point.y * scale));
    // A point only serves if the picture there differs from its cell's average by more than one
    // level. Pixel (2240, 130) has red 192, while its cell spans 184 to 207 and averages 195.5.
    if (!alike(flat.pixel(pixel), hidden.pixel(pixel)) || alike(flat.pixel(pixel), picture.pixel(pixel))) {
      return "a blur does not hide the picture";
    }
  }
  return {};
}

void flatten(benchmark::State& state, const std::vector<SharedAnnotation>& marks,
             const std::vector<PicturePoint>& insideBlurs) {
  const QImage& picture = fiveKPicture();
  QImage flat;
  for (auto _ : state) {
    flat = AnnotationRenderer::render(picture, marks, std::nullopt, scale);
    // constBits() reads without detaching; bits() could copy a shared image inside the timed loop.
    benchmark::DoNotOptimize(flat.constBits());
  }
  if (const std::string wrong = flattenedWrongly(flat, insideBlurs); !wrong.empty()) VorellTest::missGoal(state, wrong);
}

// The middle of the first blur of the mixed marks (the fifth mark).
void BM_Flatten5KWith100MixedMarks(benchmark::State& state) {
  flatten(state, mixedMarks(), {{1020 + 100, 10 + 55}});
}
BENCHMARK(BM_Flatten5KWith100MixedMarks)->Unit(benchmark::kMillisecond);

void BM_Flatten5KWith10LargeBlurs(benchmark::State& state) {
  // The first point lies under six overlapping blurs, which must look like a single one; the
  // second, (2180, 1240), lies under the last blur alone.
  flatten(state, largeBlurs(), {{600, 400}, {9 * 120.0 + 1100, 9 * 60.0 + 700}});
}
BENCHMARK(BM_Flatten5KWith10LargeBlurs)->Unit(benchmark::kMillisecond);

// Checked against the average of one cell worked out here: at two pixels a point the cells
// are 24 pixels wide, the first at the left edge and the last row at the bottom edge.
void BM_Pixellate5K(benchmark::State& state) {
  const QImage& picture = fiveKPicture();
  QImage hidden;
  for (auto _ : state) {
    hidden = AnnotationRenderer::pixelated(picture, scale);
    benchmark::DoNotOptimize(hidden.constBits());
  }
  constexpr int cell = 24;
  const int top = picture.height() - cell;
  long sums[3] = {};
  for (int y = top; y < picture.height(); ++y) {
    for (int x = 0; x < cell; ++x) {
      const QRgb pixel = picture.pixel(x, y);
      sums[0] += qRed(pixel);
      sums[1] += qGreen(pixel);
      sums[2] += qBlue(pixel);
    }
  }
  const QRgb average =
      qRgb(int(std::lround(double(sums[0]) / (cell * cell))), int(std::lround(double(sums[1]) / (cell * cell))),
           int(std::lround(double(sums[2]) / (cell * cell))));
  bool even = hidden.size() == picture.size();
  for (int y = top; y < picture.height() && even; ++y) {
    for (int x = 0; x < cell && even; ++x) even = alike(hidden.pixel(x, y), average);
  }
  // The pixel at x = 24 must already belong to the next cell: red averages 11.5 in the first and
  // 35.5 in the second. It is read only when the size matched.
  if (!even || alike(hidden.pixel(cell, top), average)) {
    VorellTest::missGoal(state, "a cell of the pixellated picture is not the average of its pixels");
  }
}
BENCHMARK(BM_Pixellate5K)->Unit(benchmark::kMillisecond);

}  // namespace
