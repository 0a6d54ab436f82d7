#include "VorellCore/Marks/Annotation.h"
#include "VorellCore/Marks/AnnotationRenderer.h"

#include <QImage>
#include <QPainter>
#include <QString>

#include <benchmark/benchmark.h>

#include <vector>

using namespace Vorell;

namespace {

// A 5K screen's picture at two pixels per point: 2560 × 1440 points.
constexpr double scale = 2;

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

std::vector<SharedAnnotation> largeBlurs() {
  std::vector<SharedAnnotation> marks;
  for (int i = 0; i < 10; ++i)
    marks.emplace_back(Annotation(Annotation::Blur{{i * 120.0, i * 60.0, 1200, 800}}, AnnotationStyle{}));
  return marks;
}

void BM_Flatten5KWith100MixedMarks(benchmark::State& state) {
  const QImage& picture = fiveKPicture();
  const std::vector<SharedAnnotation> marks = mixedMarks();
  for (auto _ : state) benchmark::DoNotOptimize(AnnotationRenderer::render(picture, marks, std::nullopt, scale));
}
BENCHMARK(BM_Flatten5KWith100MixedMarks)->Unit(benchmark::kMillisecond);

void BM_Flatten5KWith10LargeBlurs(benchmark::State& state) {
  const QImage& picture = fiveKPicture();
  const std::vector<SharedAnnotation> marks = largeBlurs();
  for (auto _ : state) benchmark::DoNotOptimize(AnnotationRenderer::render(picture, marks, std::nullopt, scale));
}
BENCHMARK(BM_Flatten5KWith10LargeBlurs)->Unit(benchmark::kMillisecond);

void BM_Pixellate5K(benchmark::State& state) {
  const QImage& picture = fiveKPicture();
  for (auto _ : state) benchmark::DoNotOptimize(AnnotationRenderer::pixelated(picture, scale));
}
BENCHMARK(BM_Pixellate5K)->Unit(benchmark::kMillisecond);

}  // namespace
