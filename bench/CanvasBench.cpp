/*
 * Times how long the canvas takes to draw into an off-screen image the size of the view. Both
 * benchmarks build a fake document with a patterned picture and 200 marks, wrap it in a canvas
 * model and paint once before timing, so the loop measures repaints only. One repaints an
 * unchanged canvas at two picture sizes and two zooms; the other feeds a growing pen stroke
 * through press, drag and release and times each drag with its repaint. The pyramid and the screen
 * image live across iterations, so work kept from the first paint is reused.
 */
#include "VorellCore/Canvas/CanvasModel.h"
#include "VorellCore/Canvas/CanvasPainter.h"
#include "VorellCore/Canvas/PicturePyramid.h"
#include "tests/Support/FakeCanvasDocument.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

using namespace Vorell;

namespace {

// A screen of 1920 × 1080 points shows the canvas.
constexpr int viewWidth = 1920;
constexpr int viewHeight = 1080;

std::shared_ptr<VorellTest::FakeCanvasDocument> documentWithMarks(int width, int height) {
  auto document = std::make_shared<VorellTest::FakeCanvasDocument>(
      PictureSize{static_cast<double>(width), static_cast<double>(height)});
  QImage picture(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    // qRgb sets alpha to 255, which Format_RGB32 expects in its unused byte.
    for (int x = 0; x < width; ++x) line[x] = qRgb(x % 256, y % 256, (x / 7 + y / 5) % 256);
  }
  document->setPicture(picture);
  PictureEdit edit;
  // 200 marks of every kind spread over the part a 1920 × 1080 view shows at zoom 1.
  for (int i = 0; i < 200; ++i) {
    // Twenty marks a row, ten rows: mark 199 starts at x = 19 * 90 + 20 = 1730, y = 9 * 100 + 20 =
    // 920, and its 80 × 60 box ends at 1810, 980, still inside the view.
    const double x = (i % 20) * 90.0 + 20;
    const double y = (i / 20) * 100.0 + 20;
    Annotation::Shape shape;
    switch (i % 9) {
      case 0:
        shape = Annotation::Arrow{{x, y}, {x + 80, y + 60}};
        break;
      case 1:
        shape = Annotation::Rectangle{{x, y, 80, 60}};
        break;
      case 2:
        shape = Annotation::Ellipse{{x, y, 80, 60}};
        break;
      case 3:
        shape = Annotation::Text{{x, y}, QStringLiteral("Mark %1").arg(i)};
        break;
      case 4:
        shape = Annotation::Blur{{x, y, 80, 60}};
        break;
      case 5:
        shape = Annotation::Block{{x, y, 80, 60}};
        break;
      case 6: {
        std::vector<PicturePoint> points;
        // A zigzag 78 points wide and 48 high: y climbs in steps of 12 and falls back after every
        // fifth point.
        for (int k = 0; k < 40; ++k) points.push_back({x + k * 2.0, y + (k % 5) * 12.0});
        shape = Annotation::Pen{points};
        break;
      }
      case 7:
        shape = Annotation::Highlight{{x, y, 80, 30}};
        break;
      default:
        shape = Annotation::Step{{x + 20, y + 20}};
        break;
    }
    edit.annotations.emplace_back(Annotation(shape, AnnotationStyle::standard()));
  }
  document->setEdit(edit);
  return document;
}

// The magnification that fits the whole picture into the view.
double fitting(int width, int height) {
  // The smaller ratio wins so neither side overflows: 3840 × 2160 gives 0.5, 15360 × 8640 gives
  // 0.125.
  return std::min(static_cast<double>(viewWidth) / width, static_cast<double>(viewHeight) / height);
}

void paintOnce(const CanvasModel& canvas, PicturePyramid& pyramid, QImage& screen, double magnification) {
  QPainter painter(&screen);
  // The view's size in picture points: at magnification 0.5 it spans 3840 × 2160.
  const QRectF exposed(0, 0, viewWidth / magnification, viewHeight / magnification);
  CanvasPainter::paintCanvas(canvas, pyramid, painter, exposed, magnification, 1, std::nullopt);
}

void BM_CanvasPaint(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = width * 9 / 16;
  const bool fit = state.range(1) != 0;
  auto document = documentWithMarks(width, height);
  CanvasModel canvas(document);
  PicturePyramid pyramid;
  const double magnification = fit ? fitting(width, height) : 1;
  QImage screen(viewWidth, viewHeight, QImage::Format_ARGB32_Premultiplied);
  // The first paint takes the picture and makes the smaller copies; the screen repaints after it.
  paintOnce(canvas, pyramid, screen, magnification);
  for (auto _ : state) {
    paintOnce(canvas, pyramid, screen, magnification);
    benchmark::DoNotOptimize(screen.constBits());
  }
  // One take is the untimed first paint's; a second would mean that its cost had slipped into the
  // measured repaints.
  if (pyramid.takes() != 1) state.SkipWithError("the picture was taken more than once");
  state.counters["level"] = static_cast<double>(pyramid.levelFor(magnification));
}
// 4K and 16K pictures, at zoom 1 and fitted into the view.
BENCHMARK(BM_CanvasPaint)
    ->Args({3840, 0})
    ->Args({3840, 1})
    ->Args({15360, 0})
    ->Args({15360, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// One pointer drag event of a pen stroke and the repaint it asks for, as one frame.
void BM_PenStrokeFrames(benchmark::State& state) {
  auto document = documentWithMarks(3840, 2160);
  CanvasModel canvas(document);
  canvas.setTool(CanvasTool::pen);
  PicturePyramid pyramid;
  QImage screen(viewWidth, viewHeight, QImage::Format_ARGB32_Premultiplied);
  paintOnce(canvas, pyramid, screen, 1);
  CanvasModel::Pointer pointer;
  pointer.point = {100, 500};
  canvas.press(pointer);
  std::vector<double> frames;
  int step = 0;
  for (auto _ : state) {
    ++step;
    // Over 1000 steps x runs from 100.8 to 900 and y swings between 300 and 700, so the stroke
    // stays in view.
    pointer.point = {100 + step * 0.8, 500 + 200 * std::sin(step / 40.0)};
    const auto start = std::chrono::steady_clock::now();
    canvas.dragTo(pointer);
    paintOnce(canvas, pyramid, screen, 1);
    // The clock is read before push_back runs, so growth of the vector stays out of the frame's
    // figure.
    frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  canvas.release(pointer);
  // The 200 prepared marks plus this one stroke.
  if (document->currentEdit().annotations.size() != 201) state.SkipWithError("the stroke was not kept");
  std::sort(frames.begin(), frames.end());
  // With 1000 frames the index is 0.99 * 999 = 989.01, cut to 989, which leaves ten slower frames
  // above it.
  state.counters["p99_ms"] = frames[static_cast<std::size_t>(0.99 * static_cast<double>(frames.size() - 1))];
  state.counters["points"] =
      static_cast<double>(std::get<Annotation::Pen>(document->currentEdit().annotations.back()->shape()).points.size());
}
// The count is fixed because the stroke gains length with the iterations: another count would time
// a different stroke.
BENCHMARK(BM_PenStrokeFrames)->Iterations(1000)->Unit(benchmark::kMillisecond);

}  // namespace
