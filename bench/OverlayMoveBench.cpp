// The overlay's cost per pointer move: one display's view at 4K over a frozen picture,
// the pointer moved and the view's changes painted into its window's backing store, as
// the windowing system would show them. Counts the process's processor time, so work
// done on other threads is not hidden. The program's displays take Qt's own scale, so
// the rows at scale 2 show the program's case only when Qt scales by 2 as well:
//   QT_SCALE_FACTOR=2 xvfb-run -a -s "-screen 0 3840x2160x24" build/bench/VorellBenchmarks
//     --benchmark_filter=OverlayPointerMove/3840/2160/2
#include "VorellApp/Capture/OverlayView.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void pointerMoves(benchmark::State& state, bool wholeViewEachMove) {
  const QSize pixels(int(state.range(0)), int(state.range(1)));
  const double scale = double(state.range(2));
  const Vorell::Display display{1, QRectF(0, 0, pixels.width() / scale, pixels.height() / scale), scale};
  const std::vector<Vorell::WindowSnapshot> windows{{7, QRectF(200, 150, 900, 600), 0, 42, 1}};
  auto view = std::make_unique<Vorell::OverlayView>(display, windows, -1, nullptr, true, false, nullptr);
  QImage picture(pixels, QImage::Format_RGB32);
  picture.fill(QColor(90, 140, 200));
  view->picture().showFrozen(picture);
  view->setAttribute(Qt::WA_DontShowOnScreen, false);
  view->show();
  QCoreApplication::processEvents();
  if (!view->isVisible()) {
    state.SkipWithError("the view did not show");
    return;
  }
  int step = 0;
  std::int64_t drawn = 0;
  for (auto _ : state) {
    // Over the window and beside it in turn, so the outline comes and goes as it does
    // while a user looks for something to click.
    const QPointF at(100 + (step * 7) % 1200, 100 + (step * 5) % 700);
    ++step;
    QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.get(), &move);
    if (wholeViewEachMove) view->update();
    QCoreApplication::processEvents();
    drawn += view->pointer().has_value() ? 1 : 0;
  }
  if (drawn != state.iterations()) state.SkipWithError("the view lost the pointer");
  state.SetLabel(std::to_string(pixels.width()) + "x" + std::to_string(pixels.height()) + " at scale " +
                 std::to_string(int(scale)));
}

void BM_OverlayPointerMove(benchmark::State& state) {
  pointerMoves(state, false);
}

// The same moves with the whole view drawn again each time, as the overlay once did:
// the figure the changed-area drawing is measured against.
void BM_OverlayPointerMoveWholeView(benchmark::State& state) {
  pointerMoves(state, true);
}

}  // namespace

BENCHMARK(BM_OverlayPointerMove)
    ->Args({1920, 1080, 1})
    ->Args({3840, 2160, 1})
    ->Args({3840, 2160, 2})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlayPointerMoveWholeView)
    ->Args({3840, 2160, 1})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
