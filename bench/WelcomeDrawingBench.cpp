#include "VorellApp/Welcome/WelcomeFilmView.h"
#include "VorellApp/Welcome/WelcomeHero.h"
#include "VorellCore/Welcome/WelcomeFilm.h"
#include "VorellCore/Welcome/WelcomeScene.h"
#include "tests/Support/BenchmarkGoal.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

namespace {

// A frame of the welcome must be painted well inside a 60 Hz refresh, on two cores, in software.
constexpr double goalMilliseconds = 8;

double percentile(std::vector<double> milliseconds, double share) {
  if (milliseconds.empty()) return 0;
  std::sort(milliseconds.begin(), milliseconds.end());
  return milliseconds[std::min(milliseconds.size() - 1, static_cast<std::size_t>(share * milliseconds.size()))];
}

void report(benchmark::State& state, const std::vector<double>& times, const std::vector<double>& work,
            const char* what) {
  const double p99 = percentile(times, 0.99);
  state.counters["p50_ms"] = percentile(times, 0.5);
  state.counters["p99_ms"] = p99;
  state.counters["p99_processor_ms"] = percentile(work, 0.99);
  if (p99 > goalMilliseconds) {
    VorellTest::missGoal(state, std::string(what) + " takes " + std::to_string(p99) + " ms at the 99th percentile (" +
                                    std::to_string(percentile(times, 0.5)) + " ms at the median; processor time " +
                                    std::to_string(percentile(work, 0.99)) + " ms at the 99th percentile)");
  }
}

// Paints a view frame after frame at 60 frames a second, over the window's backdrop as its window
// would, and times each: posing it (from the frame's number) and painting it.
struct FramePainter {
  FramePainter(QWidget& shown, double pixelRatio)
      : view(shown), screen((QSizeF(shown.size()) * pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied) {
    screen.setDevicePixelRatio(pixelRatio);
  }
  template <typename Pose>
  void paint(Pose&& pose) {
    const auto start = std::chrono::steady_clock::now();
    const double startWork = processMilliseconds();
    pose(frame++ / 60.0);
    screen.fill(backdrop);
    view.render(&screen, QPoint(), QRegion(), QWidget::DrawChildren);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    work.push_back(processMilliseconds() - startWork);
  }
  // Whether the view drew over the middle of its backdrop.
  bool drewMiddle() const { return screen.pixelColor(screen.width() / 2, screen.height() / 2) != backdrop; }

  static inline const QColor backdrop{246, 244, 250};
  QWidget& view;
  QImage screen;
  std::vector<double> times;
  // The processor time of all the program's threads (the painter hands parts of large fills to
  // helper threads): on a machine busy with other work it shows what a frame costs.
  std::vector<double> work;
  int frame = 0;

  static double processMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
  }
};

// Every moment of the film, over and over.
void BM_WelcomeFilmFrame(benchmark::State& state) {
  Vorell::WelcomeFilmView view;
  view.resize(760, 600);
  FramePainter painter(view, static_cast<double>(state.range(0)));
  int drawnFrames = 0;
  for (auto _ : state) {
    double time = 0;
    painter.paint([&](double seconds) {
      time = std::fmod(seconds, 6.7);
      view.showFrame(Vorell::WelcomeFilm::frame(time));
    });
    // While shots are on stage they cover the view's middle.
    if (time < 6.3 && painter.drewMiddle()) ++drawnFrames;
  }
  if (drawnFrames == 0) state.SkipWithError("the film drew nothing");
  report(state, painter.times, painter.work, "a film frame");
}
BENCHMARK(BM_WelcomeFilmFrame)->Arg(1)->Arg(2)->Iterations(1200)->Unit(benchmark::kMillisecond);

// The hero stage swaying, bobbing and leaning.
void BM_WelcomeHeroFrame(benchmark::State& state) {
  Vorell::WelcomeHero hero;
  hero.resize(760, 250);
  FramePainter painter(hero, static_cast<double>(state.range(0)));
  for (auto _ : state) {
    painter.paint([&](double seconds) {
      hero.apply(Vorell::WelcomeScene::frame(Vorell::WelcomeScene::Act::playing(), false, seconds,
                                             12 * std::sin(seconds), -6 * std::cos(seconds)));
    });
  }
  // The icon stands in the middle of the stage.
  if (!painter.drewMiddle()) state.SkipWithError("the stage drew nothing");
  report(state, painter.times, painter.work, "a hero frame");
}
BENCHMARK(BM_WelcomeHeroFrame)->Arg(1)->Arg(2)->Iterations(600)->Unit(benchmark::kMillisecond);

}  // namespace
