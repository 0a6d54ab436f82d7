#include "VorellApp/Settings/SettingsWindowController.h"
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "tests/Support/BenchmarkGoal.h"
#include "tests/Support/TemporaryFolder.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QRegularExpression>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double openingGoalMilliseconds = 150;

// Notes when the settings window first paints anything of itself.
class SettingsFirstPaint : public QObject {
public:
  SettingsFirstPaint() { qApp->installEventFilter(this); }
  ~SettingsFirstPaint() override { qApp->removeEventFilter(this); }
  std::optional<Clock::time_point> at;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!at && event->type() == QEvent::Paint) {
      if (auto* widget = qobject_cast<QWidget*>(watched);
          widget && widget->window()->objectName() == QStringLiteral("vorell.settings.window")) {
        at = Clock::now();
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

void settleSettingsWindow() {
  for (int turn = 0; turn < 5; ++turn) QApplication::processEvents();
}

// The settings command until the window's first painted frame, on the General pane with its
// product rows, captures folder and permission rows: the window made on the first opening,
// or closed and shown again.
void BM_OpenSettingsOnGeneral(benchmark::State& state) {
  const bool reopening = state.range(0) != 0;
  VorellTest::TemporaryFolder settingsFolder;
  Vorell::SettingsStore settings(std::make_shared<Vorell::Defaults>(settingsFolder.path(), "app.vorell.Vorell"));
  // The command comes to a running application, whose bar has long been drawn with the same
  // fonts and symbols: a window painted once stands for it, so that the process's own first
  // painting is not counted.
  {
    QWidget earlier;
    auto* words = new QLabel(QStringLiteral("Vorell"), &earlier);
    words->setFont(Vorell::interfaceFont(false, Vorell::currentInterfaceLanguage(), 13, Vorell::FontWeight::regular));
    earlier.show();
    earlier.grab();
    settleSettingsWindow();
  }
  double slowest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto controller = std::make_unique<Vorell::SettingsWindowController>(
        settings, [] {}, [] {}, [] {}, [] {});
    if (reopening) {
      controller->openOnPane(std::nullopt);
      settleSettingsWindow();
      controller->window()->close();
      settleSettingsWindow();
    }
    SettingsFirstPaint paint;
    state.ResumeTiming();
    const auto start = Clock::now();
    controller->openOnPane(std::nullopt);
    while (!paint.at) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double milliseconds = std::chrono::duration<double, std::milli>(*paint.at - start).count();
    state.SetIterationTime(milliseconds / 1000);
    state.PauseTiming();
    slowest = std::max(slowest, milliseconds);
    const QWidget* pane = controller->paneView();
    const bool whole =
        pane && pane->findChild<QWidget*>(QStringLiteral("vorell.settings.section.permissions")) &&
        pane->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^vorell\\.settings\\.row\\."))).size() == 9;
    controller.reset();
    settleSettingsWindow();
    state.ResumeTiming();
    if (!whole) {
      state.SkipWithError("the General pane was not whole");
      break;
    }
  }
  state.counters["slowest_ms"] = slowest;
  if (slowest > openingGoalMilliseconds) {
    VorellTest::missGoal(state, "the window took " + std::to_string(slowest) + " ms to paint");
  }
  state.SetLabel(reopening ? "reopened" : "first opening");
}

}  // namespace

BENCHMARK(BM_OpenSettingsOnGeneral)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
