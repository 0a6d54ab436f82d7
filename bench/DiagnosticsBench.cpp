/*
 * Measures two things a user waits for: the diagnostics window from command to first paint, and
 * the making of the diagnostics archive. The window run drives Qt's event loop itself and takes
 * its end time from an event filter on the window. The archive run gives the same report and logs
 * to the program's own archiver and to a zip child process, one after the other in each pass. Both
 * hand their own times to the benchmark, so setup and cleanup inside a pass stay out of the
 * figures.
 */
#include "VorellApp/Settings/DiagnosticsWindow.h"
#include "VorellApp/Text/TextResults.h"
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "tests/Support/BenchmarkGoal.h"
#include "tests/Support/ProcessorTime.h"
#include "tests/Support/TemporaryFolder.h"

#include <QApplication>
#include <QEvent>
#include <QProcess>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Notes the moment the window is first painted.
class FirstPaint : public QObject {
public:
  // Empty until the first paint event; later paints leave it alone.
  std::optional<Clock::time_point> at;

protected:
  // The time is taken as the paint event arrives, before the window handles it. The base class's
  // answer is passed on so that the event still reaches the window.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !at) at = Clock::now();
    return QObject::eventFilter(watched, event);
  }
};

// From the Diagnostics command to the first frame of its window: gathering the report (the
// system's facts, the captures folder, the log) and building and showing the text window.
void BM_DiagnosticsToFirstFrame(benchmark::State& state) {
  VorellTest::TemporaryFolder settingsFolder;
  Vorell::SettingsStore settings(std::make_shared<Vorell::Defaults>(settingsFolder.path(), "app.vorell.Vorell"));
  std::vector<double> seconds;
  for (auto _ : state) {
    // Made anew for each pass, because a time left from the previous window would end the wait at
    // once.
    FirstPaint painted;
    const auto start = Clock::now();
    Vorell::showDiagnostics(settings);
    auto controller = Vorell::shownDiagnostics();
    if (!controller || controller->window() == nullptr) {
      state.SkipWithError("no diagnostics window");
      return;
    }
    controller->window()->installEventFilter(&painted);
    // Ends at the first paint, or when the window is no longer visible; in the second case the
    // time is still empty and the run fails below.
    while (!painted.at && controller->window()->isVisible())
      QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!painted.at) {
      state.SkipWithError("the window was never painted");
      return;
    }
    seconds.push_back(std::chrono::duration<double>(*painted.at - start).count());
    state.SetIterationTime(seconds.back());
    controller->window()->removeEventFilter(&painted);
    controller->window()->close();
    // Lets events queued by the close run now, after this pass's time was taken, rather than
    // inside the next pass's timed wait.
    for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
  }
  std::sort(seconds.begin(), seconds.end());
  // With the nine passes registered below this is index 4, the middle of the sorted times.
  const double median = seconds[seconds.size() / 2];
  state.counters["median_ms"] = median * 1000;
  // The first opening of a run, with nothing warm, counts as much as any.
  state.counters["slowest_ms"] = seconds.back() * 1000;
  // The slowest pass is judged, not the median: eight openings at 90 ms and one at 160 ms miss the
  // goal.
  if (seconds.back() > 0.150) {
    VorellTest::missGoal(state, "the diagnostics window took " + std::to_string(seconds.back() * 1000) + " ms");
  }
}

std::string logOf(int lines, const char* topic) {
  std::string text;
  for (int line = 0; line < lines; ++line) {
    text += "2026-12-17 09:" + std::to_string(10 + line % 50) + ":00.123 " + topic + ": line " + std::to_string(line) +
            " of the run, saved ~/Pictures/Vorell/2026-12-17 09.10.00 (" + std::to_string(line % 7) + ").png\n";
  }
  return text;
}

// The archive of a report and two full logs, beside `zip -r` of the same files in the same run.
// The goal is on processor time: the archive also waits for two flushes to disk (the file, then
// its folder, so that the replaced archive is never lost), which zip never makes; wall times
// are reported beside it.
void BM_DiagnosticsArchiveBesideZip(benchmark::State& state) {
  VorellTest::TemporaryFolder folder;
  const std::string report(24 * 1024, 'r');
  // This folder is what zip packs. The archiver reads the same two logs from it by path but gets
  // the report as text.
  std::filesystem::create_directories(folder / "Diagnostics" / "logs");
  VorellTest::writeFile(folder / "Diagnostics" / "report.txt", report);
  VorellTest::writeFile(folder / "Diagnostics" / "README.txt", Vorell::diagnosticsReadme(0));
  VorellTest::writeFile(folder / "Diagnostics" / "logs" / "vorell.log", logOf(5000, "capture"));
  VorellTest::writeFile(folder / "Diagnostics" / "logs" / "vorell.previous.log", logOf(5000, "launch"));
  Vorell::DiagnosticsArchiveParts parts;
  parts.logFiles = {folder / "Diagnostics" / "logs" / "vorell.log",
                    folder / "Diagnostics" / "logs" / "vorell.previous.log"};
  parts.home = "/home/nobody-here";
  const QString text = QString::fromStdString(report);
  double ours = 0;
  double theirs = 0;
  double oursProcessor = 0;
  double theirsProcessor = 0;
  for (auto _ : state) {
    // Both archives must be built from nothing: zip would update an archive it finds, and an old
    // ours.zip would satisfy the existence check below.
    std::filesystem::remove(folder / "ours.zip");
    std::filesystem::remove(folder / "theirs.zip");
    const double processorBefore = VorellTest::processSeconds();
    const auto start = Clock::now();
    const auto failure = Vorell::makeDiagnosticsArchive(text, folder / "ours.zip", parts);
    const auto made = Clock::now();
    oursProcessor += VorellTest::processSeconds() - processorBefore;
    rusage childrenBefore{};
    // The system's figure for children is a running total that includes a child only once it has
    // ended and been waited for. Hence one reading before the start, one after waitForFinished,
    // and the difference between them.
    getrusage(RUSAGE_CHILDREN, &childrenBefore);
    QProcess zip;
    zip.setWorkingDirectory(QString::fromStdString(folder.path().string()));
    zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("theirs.zip"),
                                      QStringLiteral("Diagnostics")});
    // The -1 waits without a time limit; a zip that cannot be started gives false here and fails
    // the run.
    const bool zipped = zip.waitForFinished(-1) && zip.exitCode() == 0;
    const auto end = Clock::now();
    rusage childrenAfter{};
    getrusage(RUSAGE_CHILDREN, &childrenAfter);
    theirsProcessor += VorellTest::usageSeconds(childrenAfter) - VorellTest::usageSeconds(childrenBefore);
    if (failure || !zipped || !std::filesystem::exists(folder / "ours.zip")) {
      state.SkipWithError("an archive was not made");
      return;
    }
    ours += std::chrono::duration<double>(made - start).count();
    theirs += std::chrono::duration<double>(end - made).count();
    state.SetIterationTime(std::chrono::duration<double>(made - start).count());
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = ours * 1000 / runs;
  state.counters["zip_ms"] = theirs * 1000 / runs;
  state.counters["ours_cpu_ms"] = oursProcessor * 1000 / runs;
  state.counters["zip_cpu_ms"] = theirsProcessor * 1000 / runs;
  // The sizes are those of the last pass, whose archives are still there because removal happens
  // at the start of a pass.
  state.counters["ours_bytes"] = static_cast<double>(std::filesystem::file_size(folder / "ours.zip"));
  state.counters["zip_bytes"] = static_cast<double>(std::filesystem::file_size(folder / "theirs.zip"));
  // Totals over the same number of passes are compared, which gives the same verdict as comparing
  // means, so one slow pass alone need not miss the goal.
  if (oursProcessor > theirsProcessor) {
    VorellTest::missGoal(state, "the archive took " + std::to_string(oursProcessor * 1000 / runs) +
                                    " ms of processor time, zip -r " + std::to_string(theirsProcessor * 1000 / runs) +
                                    " ms");
  }
}

}  // namespace

BENCHMARK(BM_DiagnosticsToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_DiagnosticsArchiveBesideZip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
