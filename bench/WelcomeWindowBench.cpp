#include "VorellApp/Welcome/WelcomeWindowController.h"
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellCore/Welcome/WelcomeFilm.h"
#include "tests/Support/BenchmarkGoal.h"
#include "tests/Support/ProcessorTime.h"
#include "tests/Support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QRegion>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using Vorell::WelcomeWindowController;

double percentileOf(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(share * values.size()))];
}

struct WelcomeRun {
  explicit WelcomeRun(bool handClock) {
    WelcomeWindowController::Options options;
    options.reducesMotion = false;
    options.playSound = [] {};
    if (handClock) options.now = [this] { return now; };
    controller = std::make_unique<WelcomeWindowController>(settings, options);
  }
  VorellTest::TemporaryFolder folder;
  Vorell::SettingsStore settings{std::make_shared<Vorell::Defaults>(folder.path(), "app.vorell.Vorell")};
  double now = 100;
  std::unique_ptr<WelcomeWindowController> controller;
};

// A whole tick of the welcome window and the painting of what it changed (the whole window while
// the film plays, the hero stage afterwards), at twice the pixel density, from the film's first frame through the hello
// page's playing act. Goal: 16 ms at the 99th percentile on two cores.
void BM_WelcomeWindowTick(benchmark::State& state) {
  VorellTest::OnTwoCores twoCores;
  WelcomeRun welcome(true);
  welcome.controller->show(Vorell::Welcome::Page::hello);
  QWidget* window = welcome.controller->window();
  QImage screen(window->size() * 2, QImage::Format_ARGB32_Premultiplied);
  screen.setDevicePixelRatio(2);
  QPoint lastCentre;
  std::vector<double> times;
  std::vector<double> filmTimes;
  std::vector<double> pageTimes;
  int frame = 0;
  std::vector<double> filmWork;
  std::vector<double> pageWork;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double startWork = VorellTest::processSeconds();
    // The film, then as long again of the hello page playing, then again.
    welcome.now = 100 + (frame++ % 860) / 60.0;
    if (frame % 860 == 1 && frame > 1) {
      state.PauseTiming();
      welcome.controller->window()->close();
      welcome.controller->show(Vorell::Welcome::Page::hello);
      window = welcome.controller->window();
      state.ResumeTiming();
    }
    welcome.controller->frameDue(welcome.now);
    // What the tick changed: the whole window while the film plays, the hero stage afterwards.
    QRegion changed(window->rect());
    if (!welcome.controller->isOpening() && welcome.controller->hero()) {
      QWidget* hero = welcome.controller->hero();
      changed = QRegion(QRect(hero->mapTo(window, QPoint(0, 0)), hero->size()));
    }
    screen.fill(Qt::transparent);
    window->render(&screen, changed.boundingRect().topLeft(), changed, QWidget::DrawChildren);
    lastCentre = changed.boundingRect().center();
    const double milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    times.push_back(milliseconds);
    (welcome.controller->isOpening() ? filmTimes : pageTimes).push_back(milliseconds);
    (welcome.controller->isOpening() ? filmWork : pageWork)
        .push_back((VorellTest::processSeconds() - startWork) * 1000);
  }
  // The icon stands in the middle of the hero stage, the last region drawn.
  if (screen.pixelColor(lastCentre * 2).alpha() == 0) {
    state.SkipWithError("the window drew nothing");
    return;
  }
  const double p99 = percentileOf(times, 0.99);
  state.counters["p50_ms"] = percentileOf(times, 0.5);
  state.counters["p99_ms"] = p99;
  state.counters["film_p99_ms"] = percentileOf(filmTimes, 0.99);
  state.counters["page_p99_ms"] = percentileOf(pageTimes, 0.99);
  state.counters["film_p99_processor_ms"] = percentileOf(filmWork, 0.99);
  state.counters["page_p99_processor_ms"] = percentileOf(pageWork, 0.99);
  if (p99 > 16) {
    VorellTest::missGoal(
        state, "a tick with its painting takes " + std::to_string(p99) + " ms at the 99th percentile (" +
                   std::to_string(percentileOf(times, 0.5)) + " ms at the median; film " +
                   std::to_string(percentileOf(filmTimes, 0.5)) + " / " +
                   std::to_string(percentileOf(filmTimes, 0.99)) + " ms, page " +
                   std::to_string(percentileOf(pageTimes, 0.5)) + " / " +
                   std::to_string(percentileOf(pageTimes, 0.99)) + " ms at the median / 99th; processor time: film " +
                   std::to_string(percentileOf(filmWork, 0.5)) + " / " + std::to_string(percentileOf(filmWork, 0.99)) +
                   " ms, page " + std::to_string(percentileOf(pageWork, 0.5)) + " / " +
                   std::to_string(percentileOf(pageWork, 0.99)) + " ms)");
  }
}
BENCHMARK(BM_WelcomeWindowTick)->Iterations(1720)->Unit(benchmark::kMillisecond);

// The ready page shown on screen for 10 seconds: nothing moves there, so the clock is paused and
// the window costs next to no processor time. Goal: under 1 % of a core.
void BM_WelcomeReadyPageIdle(benchmark::State& state) {
  WelcomeRun welcome(false);
  welcome.controller->show(Vorell::Welcome::Page::ready);
  QWidget* window = welcome.controller->window();
  QElapsedTimer shown;
  shown.start();
  while (!(window->windowHandle() && window->windowHandle()->isExposed()) && shown.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  // Whatever the first showing set going settles first.
  for (int turn = 0; turn < 50; ++turn) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(10);
  }
  double seconds = 0;
  for (auto _ : state) {
    const double before = VorellTest::processSeconds();
    QEventLoop loop;
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    seconds = VorellTest::processSeconds() - before;
  }
  if (!welcome.controller->clock() || !welcome.controller->clock()->isPaused()) {
    state.SkipWithError("the ready page's clock runs");
    return;
  }
  state.counters["processor_ms_per_10s"] = seconds * 1000;
  if (seconds > 0.1) {
    VorellTest::missGoal(state, "the ready page used " + std::to_string(seconds * 1000) +
                                    " ms of processor time in 10 s with nothing moving");
  }
}
BENCHMARK(BM_WelcomeReadyPageIdle)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
