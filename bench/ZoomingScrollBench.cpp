/*
 * Times redrawing an editor viewport in software while a very large picture is scrolled or zoomed.
 * Both benchmarks share one view, built on first use and kept with whatever position the last run
 * left, so each sets its magnification before its loop. Each pass moves the view, paints it into a
 * reused image and records the milliseconds, which end up as median and 99th percentile counters.
 */
#include "VorellApp/Editor/PictureFrame.h"
#include "VorellApp/Editor/ZoomingScrollView.h"

#include "tests/Support/PlainPicture.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// A 16K picture (15360 × 8640), large enough to scroll at every zoom measured, framed in an editor-sized scroll view;
// every frame is the viewport drawn anew after one scroll or zoom step, as the screen would show it.
struct BigPicture {
  BigPicture() {
    view.resize(1440, 900);
    view.setDocumentView(
        new Vorell::PictureFrame(new VorellTest::PlainPicture(VorellTest::patternPicture(QSize(15360, 8640)))));
  }
  void drawFrame() {
    screen.fill(Qt::black);
    view.viewport()->render(&screen, QPoint(), QRegion(), QWidget::DrawChildren);
  }
  Vorell::ZoomingScrollView view;
  QImage screen{QSize(1440, 900), QImage::Format_ARGB32_Premultiplied};
};

BigPicture& bigPicture() {
  static BigPicture picture;
  return picture;
}

void reportPercentiles(benchmark::State& state, std::vector<double>& milliseconds) {
  if (milliseconds.empty()) return;
  std::sort(milliseconds.begin(), milliseconds.end());
  const auto at = [&](double share) {
    // The share becomes a truncated index, held to the last sample: of 150 times, 0.99 gives 148.5
    // and reads index 148.
    return milliseconds[std::min(milliseconds.size() - 1, static_cast<std::size_t>(share * milliseconds.size()))];
  };
  state.counters["p50_ms"] = at(0.5);
  state.counters["p99_ms"] = at(0.99);
}

void BM_ScrollFrame16K(benchmark::State& state) {
  BigPicture& picture = bigPicture();
  const double zoom = static_cast<double>(state.range(0)) / 100;
  picture.view.setMagnification(zoom, QPointF(0, 0));
  picture.view.scrollToOrigin(QPointF(0, 0));
  std::vector<double> times;
  double x = 0;
  for (auto _ : state) {
    // Dividing by the zoom keeps the step at 40 once magnified: 160 at 25 %, 5 at 800 %.
    x += 40 / zoom;
    if (x > 15000) x = 0;
    const auto start = std::chrono::steady_clock::now();
    picture.view.scrollToOrigin(QPointF(x, x / 2));
    picture.drawFrame();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  // The frame must have moved with the scroll: its left edge is left of the viewport.
  if (picture.view.clipBounds().x() <= 0) state.SkipWithError("did not scroll");
  reportPercentiles(state, times);
}
BENCHMARK(BM_ScrollFrame16K)->Arg(25)->Arg(100)->Arg(800)->Unit(benchmark::kMillisecond);

void BM_ZoomFrame16K(benchmark::State& state) {
  BigPicture& picture = bigPicture();
  picture.view.setMagnification(1, QPointF(7680, 4320));
  std::vector<double> times;
  double zoom = 0.05;
  for (auto _ : state) {
    zoom *= 1.1;
    // From 0.05, the 54th step of 1.1 would pass 8, so the sweep restarts there.
    if (zoom > 8) zoom = 0.05;
    const auto start = std::chrono::steady_clock::now();
    picture.view.setMagnification(zoom, QPointF(7680, 4320));
    picture.drawFrame();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  // The sweep goes from about 0.96 to 1.06 and never lands on 1, so 1 here means the magnification
  // set before the loop still stands.
  if (picture.view.magnification() == 1) state.SkipWithError("did not zoom");
  reportPercentiles(state, times);
}
BENCHMARK(BM_ZoomFrame16K)->Unit(benchmark::kMillisecond);

}  // namespace
