// The Settings command to the settings window's first painted frame through the built program,
// its first opening and a reopening, with the editor's opening by the bar timed beside it. Fails
// its run when the settings window's median passes 150 ms (the goal is for a Release build):
//   xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- sh -c 'openbox & build-tests/bench/VorellBenchmarks
//     --benchmark_filter=OpeningByTheBar'
// It needs a window manager on the display (openbox), as a user's desktop has.
#ifdef VORELL_APP_PROGRAM

#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "tests/Support/ApplicationRun.h"
#include "tests/Support/BenchmarkGoal.h"
#include "tests/Support/BenchmarkTiming.h"
#include "tests/Support/PlainPicture.h"
#include "tests/Support/WindowsOnScreen.h"
#include "tests/Support/X11TestUser.h"

#include <QImage>
#include <QProcess>
#include <QSize>

#include <xcb/xcb.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using VorellTest::ApplicationRun;
using VorellTest::X11TestClient;
namespace Pointer = VorellTest::X11TestPointer;

namespace {

using Clock = VorellTest::BenchmarkClock;
using VorellTest::millisecondsBetween;
using VorellTest::poll;

constexpr double goalMilliseconds = 150;

enum class Opening { first, again };
enum class Window { settings, editor };

// The program with a bar and one capture to open, ready for commands.
class BarProgram {
public:
  BarProgram() {
    const std::filesystem::path captures = run_.folder() / "captures";
    std::filesystem::create_directories(captures);
    VorellTest::patternPicture(QSize(1600, 1000))
        .save(QString::fromStdString((captures / "2026-01-02 03.04.05.png").string()), "PNG");
    Vorell::SettingsStore settings(std::make_shared<Vorell::Defaults>(run_.settingsFolder(), "app.vorell.Vorell"));
    settings.setCapturesFolder(captures);
    settings.setAfterCapture(Vorell::AfterCapture::nothing);
    settings.setShowsLauncher(true);
    settings.setLogsDetails(true);
    settings.setAskedForAccessibility(true);
  }
  ~BarProgram() {
    process_.terminate();
    if (!process_.waitForFinished(15000)) process_.kill();
  }
  BarProgram(const BarProgram&) = delete;
  BarProgram& operator=(const BarProgram&) = delete;

  // The bar's place once it stands still; none when the program did not come up.
  std::optional<QRect> start() {
    if (!run_.start(process_, run_.environment())) return std::nullopt;
    if (!poll([&] { return run_.logSays("shortcuts: 6 of 6 registered"); })) return std::nullopt;
    std::optional<QRect> bar;
    const auto barNow = [] {
      const auto windows = VorellTest::windowsNamed(QStringLiteral("Vorell"));
      const auto found = std::ranges::find_if(windows, VorellTest::isLauncherBar);
      return found == windows.end() ? std::nullopt : std::optional<QRect>(*found);
    };
    poll([&] {
      const auto seen = barNow();
      bar = barNow();
      return seen && seen == bar;
    });
    // The editor is made ahead a moment after the start, as a user meets it.
    poll([&] { return run_.log().find("editor: ") != std::string::npos; }, 5000);
    return bar;
  }

  const ApplicationRun& run() const { return run_; }

private:
  ApplicationRun run_;
  QProcess process_;
};

// The bar's buttons, from its right end: Settings last, Editor three before it.
QPoint buttonOf(const QRect& bar, Window window) {
  return QPoint(bar.right() - (window == Window::settings ? 35 : 143), bar.top() + 25);
}

std::optional<std::uint32_t> pixel(X11TestClient& user, QPoint at) {
  return Pointer::screenPixel(user, at.x(), at.y());
}

// The time from the button's release to the first frame of the window at the middle of the
// screen, where both windows open; none when the window never showed.
std::optional<double> timedOpening(X11TestClient& user, const QRect& bar, Window window, QPoint middle) {
  const auto before = pixel(user, middle);
  if (!before) return std::nullopt;
  const QPoint button = buttonOf(bar, window);
  Pointer::moveTo(user, button.x(), button.y());
  Pointer::press(user);
  const auto start = Clock::now();
  Pointer::release(user);
  // Polled without pause: each look is one round trip to the server.
  const auto deadline = start + std::chrono::seconds(20);
  while (pixel(user, middle) == before) {
    if (Clock::now() > deadline) return std::nullopt;
  }
  return millisecondsBetween(start, Clock::now());
}

// Closes the window the way a user does with the keyboard, until the screen shows what was
// under it again.
bool closeWindow(X11TestClient& user, QPoint middle, std::uint32_t under) {
  QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+w")});
  return poll([&] { return pixel(user, middle) == under; });
}

// The middle of the screen, where both windows open.
QPoint screenMiddle(X11TestClient& user) {
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(user.connection())).data;
  return QPoint(screen->width_in_pixels / 2, screen->height_in_pixels / 2);
}

void BM_OpeningByTheBar(benchmark::State& state) {
  const auto window = Window(state.range(0));
  const auto opening = Opening(state.range(1));
  if (qEnvironmentVariableIsEmpty("DISPLAY")) {
    state.SkipWithError("no X display");
    return;
  }
  X11TestClient user;
  const QPoint middle = screenMiddle(user);
  std::unique_ptr<BarProgram> program;
  std::optional<QRect> bar;
  std::vector<double> times;
  for (auto _ : state) {
    // Untimed (the time is the program's answer alone): a program started anew for a first
    // opening; for a reopening one started once, whose window was opened and closed before.
    if (!program || opening == Opening::first) {
      program.reset();
      program = std::make_unique<BarProgram>();
      bar = program->start();
      if (!bar) {
        state.SkipWithError("the program did not come up with its bar");
        return;
      }
    }
    const auto under = pixel(user, middle);
    if (opening == Opening::again && times.empty() &&
        (!timedOpening(user, *bar, window, middle) || !under || !closeWindow(user, middle, *under))) {
      state.SkipWithError("the window did not open and close before its reopening");
      return;
    }
    const auto took = timedOpening(user, *bar, window, middle);
    if (!took) {
      state.SkipWithError("the window did not show");
      return;
    }
    state.SetIterationTime(*took / 1000);
    times.push_back(*took);
    if (opening == Opening::again && (!under || !closeWindow(user, middle, *under))) {
      state.SkipWithError("the window did not close");
      return;
    }
  }
  std::ranges::sort(times);
  const double median = times.empty() ? 0 : times[times.size() / 2];
  state.counters["median_ms"] = median;
  state.counters["slowest_ms"] = times.empty() ? 0 : times.back();
  state.SetLabel(std::string(window == Window::settings ? "settings" : "editor") +
                 (opening == Opening::first ? ", first opening" : ", reopening"));
  if (window == Window::settings && median > goalMilliseconds) {
    VorellTest::missGoal(state, "the settings window took " + std::to_string(median) + " ms to its first frame");
  }
}

}  // namespace

BENCHMARK(BM_OpeningByTheBar)
    ->ArgsProduct({{int(Window::settings), int(Window::editor)}, {int(Opening::first), int(Opening::again)}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

#endif
