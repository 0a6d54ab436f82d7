// The recording frame's cost per drag step at 4K, against the selection overlay's per pointer
// move in the same run: both over a still picture of the screen (no compositing manager), the
// views' changes painted into their windows as the windowing system would show them. Counts the
// process's processor time, so work on other threads is not hidden. Fails the run when a drag
// step costs more than a pointer move:
//   xvfb-run -a -s "-screen 0 3840x2160x24" build-tests/bench/VorellBenchmarks
//     --benchmark_filter=RecordingFrameDrag
#include "VorellApp/Capture/OverlayView.h"
#include "VorellApp/Recording/RecordingFrameView.h"
#include "tests/Support/BenchmarkGoal.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <string>

namespace {

constexpr QSize fourK(3840, 2160);
// Steps timed for each figure compared; enough to even out the main loop's own noise.
constexpr int overlayMoves = 300;

double processorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

QImage stillPicture() {
  QImage picture(fourK, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < picture.width(); ++x) line[x] = qRgb(x & 255, y & 255, (x + y) & 255);
  }
  return picture;
}

void send(QWidget* view, QEvent::Type type, const QPointF& at, Qt::MouseButtons buttons) {
  QMouseEvent event(type, at, view->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(view, &event);
}

// The selection overlay's processor seconds per pointer move, over a window and beside it in
// turn as in the overlay's own benchmark.
double overlaySecondsPerMove(const QImage& picture) {
  const Vorell::Display display{1, QRectF(QPointF(0, 0), QSizeF(fourK)), 1};
  const std::vector<Vorell::WindowSnapshot> windows{{7, QRectF(200, 150, 900, 600), 0, 42, 1}};
  auto view = std::make_unique<Vorell::OverlayView>(display, windows, -1, nullptr, true, false, nullptr);
  view->picture().showFrozen(picture);
  view->show();
  QCoreApplication::processEvents();
  if (!view->isVisible()) return 0;
  const auto moveTo = [&](int step) {
    send(view.get(), QEvent::MouseMove, QPointF(100 + (step * 7) % 1200, 100 + (step * 5) % 700), Qt::NoButton);
    QCoreApplication::processEvents();
  };
  for (int step = 0; step < 20; ++step) moveTo(step);
  const double start = processorSeconds();
  for (int step = 0; step < overlayMoves; ++step) moveTo(step);
  return (processorSeconds() - start) / overlayMoves;
}

void BM_RecordingFrameDrag(benchmark::State& state) {
  const QImage picture = stillPicture();
  const double perMove = overlaySecondsPerMove(picture);
  if (perMove <= 0) {
    state.SkipWithError("the overlay did not show");
    return;
  }

  const QRectF start(1280, 720, 1280, 720);
  Vorell::RecordingFrameView view(QSizeF(fourK), start, false);
  view.setStill(picture);
  view.show();
  QCoreApplication::processEvents();
  if (!view.isVisible()) {
    state.SkipWithError("the frame did not show");
    return;
  }
  const QPointF grip = start.center();
  send(&view, QEvent::MouseButtonPress, grip, Qt::LeftButton);
  // The pointer goes where the overlay's went, the area with it.
  const auto dragTo = [&](int step) {
    send(&view, QEvent::MouseMove, grip + QPointF((step * 7) % 1200 - 600, (step * 5) % 700 - 350), Qt::LeftButton);
    QCoreApplication::processEvents();
  };
  for (int step = 0; step < 20; ++step) dragTo(step);
  const double before = processorSeconds();
  for (int step = 0; step < overlayMoves; ++step) dragTo(step);
  const double perStep = (processorSeconds() - before) / overlayMoves;
  int step = 0;
  for (auto _ : state) dragTo(step++);
  send(&view, QEvent::MouseButtonRelease, grip, Qt::NoButton);
  if (view.region().size() != start.size()) state.SkipWithError("the drag changed the area's size");

  state.counters["frameStepMs"] = perStep * 1e3;
  state.counters["overlayMoveMs"] = perMove * 1e3;
  state.SetLabel("3840x2160, drag step / pointer move " + std::to_string(perStep / perMove));
  if (perStep > perMove) {
    VorellTest::missGoal(state, "a drag step took " + std::to_string(perStep * 1e3) +
                                    " ms of processor time, a pointer move " + std::to_string(perMove * 1e3) + " ms");
  }
}

}  // namespace

BENCHMARK(BM_RecordingFrameDrag)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
