#include "VorellPlatform/Capture/CurrentDisplays.h"
#include "VorellPlatform/Capture/ScreenGrabber.h"
#include "VorellPlatform/Capture/X11Display.h"

#include "tests/Support/PaintCounter.h"
#include "tests/Support/PlainPicture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <variant>

using VorellPlatform::ScreenGrabber;
using VorellPlatform::X11Display;

namespace {

// Grabs need an X server; run under xvfb-run with the screen size to measure
// (for example -screen 0 1920x1080x24 or -screen 0 3840x2160x24).
std::shared_ptr<X11Display> benchDisplay(benchmark::State& state) {
  static auto display = X11Display::open();
  if (!display) state.SkipWithError("no X display");
  return display;
}

QRect rootArea(const X11Display& display, int width, int height) {
  const auto* screen = display.screen();
  return QRect(0, 0, std::min<int>(width, screen->width_in_pixels), std::min<int>(height, screen->height_in_pixels));
}

void grabArea(benchmark::State& state, ScreenGrabber::Method method, int width, int height) {
  auto display = benchDisplay(state);
  if (!display) return;
  ScreenGrabber grabber(display);
  if (method == ScreenGrabber::Method::sharedMemory && !grabber.offersSharedMemory()) {
    state.SkipWithError("no shared memory");
    return;
  }
  const QRect area = rootArea(*display, width, height);
  // One grab before the clock runs: the first makes the shared segment and touches its pages.
  if (!grabber.grabRoot(area, method)) {
    state.SkipWithError("the grab failed");
    return;
  }
  for (auto _ : state) {
    auto picture = grabber.grabRoot(area, method);
    if (!picture || picture->size() != area.size()) {
      state.SkipWithError("the grab failed");
      return;
    }
    benchmark::DoNotOptimize(picture);
  }
  state.SetLabel(std::to_string(area.width()) + "x" + std::to_string(area.height()));
  state.SetBytesProcessed(state.iterations() * area.width() * area.height() * 4);
}

void BM_Grab1080pSharedMemory(benchmark::State& state) {
  grabArea(state, ScreenGrabber::Method::sharedMemory, 1920, 1080);
}
void BM_Grab1080pPlainImage(benchmark::State& state) {
  grabArea(state, ScreenGrabber::Method::plainImage, 1920, 1080);
}
void BM_GrabScreenSharedMemory(benchmark::State& state) {
  grabArea(state, ScreenGrabber::Method::sharedMemory, 32767, 32767);
}
void BM_GrabScreenPlainImage(benchmark::State& state) {
  grabArea(state, ScreenGrabber::Method::plainImage, 32767, 32767);
}

// The whole road of a screen capture: find the display, grab it, make PNG bytes. The screen
// shows a picture of flat areas and lines, as a desktop does, not a black root to encode; the
// last PNG is read back and must show it.
void BM_ScreenToPngBytes(benchmark::State& state) {
  auto display = benchDisplay(state);
  if (!display) return;
  ScreenGrabber grabber(display);
  const auto displays = VorellPlatform::currentDisplays();
  // The benchmarks take the X display whenever there is one, so the window below shows on it.
  if (displays.empty()) {
    state.SkipWithError("no displays");
    return;
  }
  const QRect screen = rootArea(*display, 32767, 32767);
  const QImage shown = VorellTest::patternPicture(screen.size());
  VorellTest::PlainPicture backdrop(shown);
  backdrop.setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
  backdrop.setGeometry(screen);
  VorellTest::PaintCounter paints(&backdrop);
  backdrop.show();
  QElapsedTimer waited;
  waited.start();
  while (paints.count == 0 && waited.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  QByteArray bytes;
  for (auto _ : state) {
    auto taken = grabber.take(Vorell::CaptureTarget::display(displays.front().id), displays, true, {}, {});
    const auto* shot = std::get_if<Vorell::Screenshot>(&taken);
    if (!shot) {
      state.SkipWithError("grab failed");
      return;
    }
    auto png = Vorell::Screenshot::pngData(shot->image, shot->scale);
    if (const auto* encoded = std::get_if<QByteArray>(&png)) bytes = *encoded;
    benchmark::DoNotOptimize(png);
  }
  const QImage read = QImage::fromData(bytes, "PNG").convertToFormat(QImage::Format_RGB32);
  // One display at scale 1 under Xvfb: its frame is its pixels.
  const QRect first = displays.front().frame.toAlignedRect();
  bool same = read.size() == first.size();
  for (const QPoint at :
       {QPoint(first.width() / 4, first.height() / 4), QPoint(first.width() * 3 / 4, first.height() / 3),
        QPoint(first.width() / 3, first.height() * 3 / 4)}) {
    same = same && read.pixel(at) == shown.pixel(at + first.topLeft());
  }
  if (!same) state.SkipWithError("the PNG does not show the screen");
}

// The same road through ImageMagick, for comparison.
void BM_ImportWindowRootToPng(benchmark::State& state) {
  if (!benchDisplay(state)) return;
  const QString import = QStandardPaths::findExecutable(QStringLiteral("import"));
  if (import.isEmpty()) {
    state.SkipWithError("ImageMagick's import is not installed");
    return;
  }
  for (auto _ : state) {
    QProcess process;
    process.start(import, {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
    const bool finished = process.waitForFinished(60000);
    auto bytes = process.readAllStandardOutput();
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || bytes.isEmpty()) {
      state.SkipWithError("import failed");
      return;
    }
    benchmark::DoNotOptimize(bytes);
  }
}

}  // namespace

BENCHMARK(BM_Grab1080pSharedMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Grab1080pPlainImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrabScreenSharedMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrabScreenPlainImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenToPngBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportWindowRootToPng)->Unit(benchmark::kMillisecond)->Iterations(5);
