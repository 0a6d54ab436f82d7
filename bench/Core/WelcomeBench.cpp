#include "VorellCore/Welcome/WelcomeFilm.h"
#include "VorellCore/Welcome/WelcomeScene.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace {

using namespace Vorell;

// The welcome window asks for a film frame and a scene frame on every display refresh; both
// must leave nearly all of the frame's time to drawing.
constexpr double filmGoalMicroseconds = 10;
constexpr double sceneGoalMicroseconds = 2;
constexpr int refreshesPerSecond = 60;

// Judged over one run of a fixed number of calls: the short first run Google Benchmark makes to
// size its runs pays for cold caches alone.
class PerCallClock {
public:
  PerCallClock() : started_(std::chrono::steady_clock::now()) {}

  // Reports the time per call and fails the run when it is above the goal.
  void report(benchmark::State& state, double goalMicroseconds) const {
    const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - started_;
    const double perCall =
        elapsed.count() / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["microsecondsPerCall"] = perCall;
    if (perCall > goalMicroseconds) {
      const std::string why =
          "took " + std::to_string(perCall) + " µs a call, the goal is " + std::to_string(goalMicroseconds) + " µs";
      state.SkipWithError(why.c_str());
    }
  }

private:
  std::chrono::steady_clock::time_point started_;
};

// The whole film, frame by frame at 60 a second, again and again.
void BM_WelcomeFilmFrame(benchmark::State& state) {
  const int frames = static_cast<int>(WelcomeFilm::duration * refreshesPerSecond) + 1;
  int index = 0;
  std::size_t shotsSeen = 0;
  const PerCallClock clock;
  for (auto _ : state) {
    const auto frame = WelcomeFilm::frame(static_cast<double>(index) / refreshesPerSecond);
    index = (index + 1) % frames;
    shotsSeen += frame.shots.size();
    benchmark::DoNotOptimize(frame);
  }
  clock.report(state, filmGoalMicroseconds);

  const auto cut = WelcomeFilm::frame(1.2);
  if (shotsSeen == 0 || cut.shots.size() != 2 || !cut.line || cut.line->angle != 60) {
    state.SkipWithError("the film lost its first cut");
  }
}
BENCHMARK(BM_WelcomeFilmFrame)->Iterations(200000);

// The hero stage while it opens and while it plays, as the window's clock runs.
void BM_WelcomeSceneFrame(benchmark::State& state) {
  int index = 0;
  double opacities = 0;
  const PerCallClock clock;
  for (auto _ : state) {
    const double time = static_cast<double>(index) / refreshesPerSecond;
    const auto act = index % 2 == 0 ? WelcomeScene::Act::opening(time / 8) : WelcomeScene::Act::playing();
    const auto frame = WelcomeScene::frame(act, false, time, 7, -4);
    index = (index + 1) % (8 * refreshesPerSecond);
    opacities += frame.icon.opacity;
    benchmark::DoNotOptimize(frame);
  }
  clock.report(state, sceneGoalMicroseconds);

  const auto still = WelcomeScene::frame(WelcomeScene::Act::opening(0), true, 3, 7, -4);
  if (opacities <= 0 || still.cards.size() != WelcomeScene::cards.size() || still.cards[4].scale != 1 ||
      still.yaw != 7) {
    state.SkipWithError("the stage did not stand open when still");
  }
}
BENCHMARK(BM_WelcomeSceneFrame)->Iterations(500000);

}  // namespace
