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

// Paints the view into a screen-sized picture as its window would, over the window's backdrop.
void paintInto(QWidget& view, QImage& screen) {
  screen.fill(QColor(246, 244, 250));
  view.render(&screen, QPoint(), QRegion(), QWidget::DrawChildren);
}

void report(benchmark::State& state, const std::vector<double>& times, const char* what) {
  const double p99 = percentile(times, 0.99);
  state.counters["p50_ms"] = percentile(times, 0.5);
  state.counters["p99_ms"] = p99;
  if (p99 > goalMilliseconds) {
    VorellTest::missGoal(state, std::string(what) + " takes " + std::to_string(p99) + " ms at the 99th percentile");
  }
}

// Every moment of the film at 60 frames a second, over and over.
void BM_WelcomeFilmFrame(benchmark::State& state) {
  const double scale = static_cast<double>(state.range(0));
  Vorell::WelcomeFilmView view;
  view.resize(760, 600);
  QImage screen((QSizeF(view.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
  screen.setDevicePixelRatio(scale);
  std::vector<double> times;
  int frame = 0;
  int drawnFrames = 0;
  for (auto _ : state) {
    const double time = std::fmod(frame++ / 60.0, 6.7);
    const auto start = std::chrono::steady_clock::now();
    view.showFrame(Vorell::WelcomeFilm::frame(time));
    paintInto(view, screen);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    // A frame with shots on stage covers the view's centre with them.
    if (time < 6.3 && qAlpha(screen.pixel(screen.width() / 2, screen.height() / 2)) == 255 &&
        screen.pixelColor(screen.width() / 2, screen.height() / 2) != QColor(246, 244, 250)) {
      ++drawnFrames;
    }
  }
  if (drawnFrames == 0) state.SkipWithError("the film drew nothing");
  report(state, times, "a film frame");
}
BENCHMARK(BM_WelcomeFilmFrame)->Arg(1)->Arg(2)->Iterations(1200)->Unit(benchmark::kMillisecond);

// The hero stage swaying, bobbing and leaning at 60 frames a second.
void BM_WelcomeHeroFrame(benchmark::State& state) {
  const double scale = static_cast<double>(state.range(0));
  Vorell::WelcomeHero hero;
  hero.resize(760, 250);
  QImage screen((QSizeF(hero.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
  screen.setDevicePixelRatio(scale);
  std::vector<double> times;
  int frame = 0;
  for (auto _ : state) {
    const double time = frame++ / 60.0;
    const auto start = std::chrono::steady_clock::now();
    hero.apply(Vorell::WelcomeScene::frame(Vorell::WelcomeScene::Act::playing(), false, time, 12 * std::sin(time),
                                           -6 * std::cos(time)));
    paintInto(hero, screen);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  // The icon stands in the middle of the stage.
  if (screen.pixelColor(screen.width() / 2, screen.height() / 2) == QColor(246, 244, 250)) {
    state.SkipWithError("the stage drew nothing");
  }
  report(state, times, "a hero frame");
}
BENCHMARK(BM_WelcomeHeroFrame)->Arg(1)->Arg(2)->Iterations(600)->Unit(benchmark::kMillisecond);

}  // namespace
