#include "VorellApp/Library/CaptureGridView.h"
#include "VorellApp/Library/CaptureTile.h"
#include "VorellApp/Library/LibraryWindowController.h"
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Library/PictureThumbnail.h"
#include "VorellCore/Library/Thumbnails.h"
#include "VorellCore/Sidecars/CaptureStore.h"

#include "tests/Support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QScrollBar>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using ScratchFolder = VorellTest::TemporaryFolder;

constexpr int captureCount = 5000;
constexpr double firstScreenGoalMs = 300;
constexpr double frameGoalMs = 16;

// A 1080p screenshot: a window's bars, lines of text-like strokes and a coloured picture, so
// that decoding it costs what a real one does.
QImage screenshot() {
  QImage picture(1920, 1080, QImage::Format_RGB32);
  picture.fill(QColor(246, 246, 248));
  QPainter painter(&picture);
  painter.fillRect(0, 0, 1920, 60, QColor(220, 224, 230));
  painter.setPen(QColor(40, 40, 50));
  for (int y = 100; y < 1040; y += 22) {
    for (int x = 60; x < 1300; x += 97) painter.drawLine(x, y, x + 40 + (x * 7 + y) % 50, y);
  }
  QLinearGradient gradient(1350, 100, 1880, 1000);
  gradient.setColorAt(0, QColor(40, 110, 220));
  gradient.setColorAt(1, QColor(230, 120, 40));
  painter.fillRect(1350, 100, 530, 900, gradient);
  return picture;
}

// 5,000 captures, each a file of its own (a file of its own identity is a thumbnail of its
// own), made once.
const std::filesystem::path& capturesFolder() {
  static ScratchFolder folder;
  static const bool made = [] {
    const auto first = folder / "Vorell 0000.png";
    screenshot().save(QString::fromStdString(first.string()));
    for (int index = 1; index < captureCount; ++index) {
      char name[32];
      std::snprintf(name, sizeof name, "Vorell %04d.png", index);
      std::filesystem::copy_file(first, folder / name);
    }
    return true;
  }();
  (void)made;
  return folder.path();
}

// Sleeps in the event loop until the condition holds, checking it after every event: a
// spinning wait would take the processor from the workers it waits for. The deadline only
// ends a run that hangs.
bool waitUntil(const std::function<bool()>& condition) {
  bool late = false;
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, [&late] { late = true; });
  deadline.start(120000);
  while (!condition()) {
    if (late) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// Sleeps in the event loop until the moment comes, handling what arrives meanwhile.
void waitFor(const QElapsedTimer& clock, qint64 nanoseconds) {
  QTimer tick;
  tick.setSingleShot(true);
  tick.setTimerType(Qt::PreciseTimer);
  const qint64 left = nanoseconds - clock.nsecsElapsed();
  if (left <= 0) return;
  tick.start(static_cast<int>(left / 1'000'000));
  while (clock.nsecsElapsed() < nanoseconds && tick.isActive()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
}

bool firstScreenShown(const Vorell::LibraryWindowController& library) {
  const auto& grid = library.grid();
  if (grid.items().size() != captureCount || grid.visibleTiles().empty()) return false;
  return std::all_of(grid.visibleTiles().begin(), grid.visibleTiles().end(),
                     [](const auto& entry) { return !entry.second->picture().isNull(); });
}

double threadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double processCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double residentMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

struct Library {
  ScratchFolder settingsFolder;
  Vorell::Defaults defaults{settingsFolder.path(), "app.vorell.Vorell"};
  Vorell::CaptureStore store{capturesFolder()};
  std::atomic<int> rendered{0};
  Vorell::Thumbnails thumbnails{[this](const std::filesystem::path& media, double size, double scale) {
                                  ++rendered;
                                  return Vorell::renderPictureThumbnail(media, size, scale);
                                },
                                {}};
  Vorell::LibraryWindowController controller{store, defaults};

  Library() {
    // As the application's own service.
    thumbnails.setPictureWorkers(Vorell::Thumbnails::suitedPictureWorkers());
    controller.setThumbnails(&thumbnails);
  }
  ~Library() {
    if (controller.window()) controller.window()->close();
    waitUntil([&] { return controller.window() == nullptr; });
  }
};

// What the library waits for before anything shows: the whole folder listed.
void BM_LibraryListing(benchmark::State& state) {
  const Vorell::CaptureStore store(capturesFolder());
  std::size_t listed = 0;
  for (auto _ : state) {
    auto items = store.items(std::numeric_limits<std::size_t>::max());
    const auto* found = std::get_if<std::vector<Vorell::CaptureItem>>(&items);
    listed = found ? found->size() : 0;
  }
  if (listed != captureCount) state.SkipWithError("the folder was not listed whole");
  state.counters["captures"] = static_cast<double>(listed);
}
BENCHMARK(BM_LibraryListing)->Unit(benchmark::kMillisecond)->UseRealTime();

// From the library command to every tile of the first screen holding its picture, over 5,000
// 1080p captures with nothing cached, in the window's own size on the X display.
void BM_LibraryFirstScreen(benchmark::State& state) {
  capturesFolder();
  std::size_t tiles = 0;
  double worst = 0;
  double listed = 0;
  std::size_t queued = 0;
  int renders = 0;
  const double cpuBefore = processCpuMs();
  for (auto _ : state) {
    state.PauseTiming();
    auto library = std::make_unique<Library>();
    state.ResumeTiming();
    QElapsedTimer timer;
    timer.start();
    library->controller.show();
    waitUntil([&] { return library->controller.grid().items().size() == captureCount; });
    const double listedAt = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    std::size_t mostQueued = 0;
    if (!waitUntil([&] {
          mostQueued = std::max(mostQueued, library->thumbnails.queuedPictures());
          return firstScreenShown(library->controller);
        })) {
      state.SkipWithError("the first screen never filled");
      break;
    }
    const double elapsed = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    worst = std::max(worst, elapsed);
    listed = std::max(listed, listedAt);
    queued = std::max(queued, mostQueued);
    state.PauseTiming();
    tiles = library->controller.grid().visibleTiles().size();
    renders = std::max(renders, library->rendered.load());
    library.reset();
    state.ResumeTiming();
  }
  state.counters["tiles"] = static_cast<double>(tiles);
  state.counters["workers"] = Vorell::Thumbnails::suitedPictureWorkers();
  state.counters["worst_ms"] = worst;
  state.counters["listed_ms"] = listed;
  state.counters["most_queued"] = static_cast<double>(queued);
  state.counters["renders"] = renders;
  // Processor time of every thread per first screen: what an idle machine shares among its cores.
  const double cpu = (processCpuMs() - cpuBefore) / static_cast<double>(state.iterations());
  state.counters["cpu_ms"] = cpu;
  if (worst > firstScreenGoalMs) {
    state.SkipWithError(("the first screen took " + std::to_string(worst) + " ms, over 300 ms (listed after " +
                         std::to_string(listed) + " ms; " + std::to_string(cpu) + " ms of processor time; " +
                         std::to_string(renders) + " pictures made for " + std::to_string(tiles) + " tiles)")
                            .c_str());
  }
}
BENCHMARK(BM_LibraryFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Scrolls through all 5,000 captures at 60 steps a second, as a steady drag or a fast wheel
// does, while their pictures arrive: each frame is the step's own work, from the scroll to
// the window drawn, with the deliveries that land inside it.
void BM_LibraryScrolling(benchmark::State& state) {
  capturesFolder();
  std::vector<double> frames;
  std::vector<double> cpuFrames;
  double memory = 0;
  std::int64_t cached = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Library library;
    library.controller.show();
    if (!waitUntil([&] { return firstScreenShown(library.controller); })) {
      state.SkipWithError("the first screen never filled");
      break;
    }
    auto& grid = library.controller.grid();
    QScrollBar* bar = grid.verticalScrollBar();
    const int step = grid.tileSize().height() + static_cast<int>(Vorell::CaptureGridView::spacing);
    frames.clear();
    cpuFrames.clear();
    QElapsedTimer clock;
    clock.start();
    qint64 nextTick = 0;
    double total = 0;
    for (int value = 0; value <= bar->maximum(); value += step) {
      // The time between frames is the event loop's: deliveries land there too.
      waitFor(clock, nextTick);
      nextTick = clock.nsecsElapsed() + 16'666'667;
      QElapsedTimer frame;
      const double cpuBefore = threadCpuMs();
      frame.start();
      bar->setValue(value);
      QCoreApplication::processEvents();
      const double ms = static_cast<double>(frame.nsecsElapsed()) / 1e6;
      frames.push_back(ms);
      cpuFrames.push_back(threadCpuMs() - cpuBefore);
      total += ms;
    }
    state.SetIterationTime(total / 1000);
    memory = residentMiB();
    cached = library.thumbnails.cachedBytes();
    state.ResumeTiming();
  }
  if (frames.empty()) return;
  std::sort(frames.begin(), frames.end());
  std::sort(cpuFrames.begin(), cpuFrames.end());
  const auto percentile = [](const std::vector<double>& sorted, double share) {
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(share * static_cast<double>(sorted.size())))];
  };
  const auto at = [&](double share) { return percentile(frames, share); };
  // The main thread's own processor time per frame: what the frame costs, whatever else the
  // machine runs.
  state.counters["cpu_median_ms"] = percentile(cpuFrames, 0.5);
  state.counters["cpu_p99_ms"] = percentile(cpuFrames, 0.99);
  state.counters["frames"] = static_cast<double>(frames.size());
  state.counters["median_ms"] = at(0.5);
  state.counters["p99_ms"] = at(0.99);
  state.counters["worst_ms"] = frames.back();
  state.counters["resident_MiB"] = memory;
  state.counters["cached_MiB"] = static_cast<double>(cached) / (1024.0 * 1024.0);
  if (at(0.99) > frameGoalMs) {
    state.SkipWithError(
        ("frames took " + std::to_string(at(0.5)) + " ms at the median and " + std::to_string(at(0.99)) +
         " ms at the 99th percentile, over 16 ms (main thread's processor time " +
         std::to_string(percentile(cpuFrames, 0.5)) + " / " + std::to_string(percentile(cpuFrames, 0.99)) +
         " ms); resident " + std::to_string(memory) + " MiB")
            .c_str());
  }
}
BENCHMARK(BM_LibraryScrolling)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace

namespace {

// One thumbnail of the folder's captures as a worker makes it: the folder's sidecar scans, the
// decoding and the scaling, with its fingerprint taken before and after.
void BM_LibraryOneThumbnail(benchmark::State& state) {
  const Vorell::CaptureItem item{capturesFolder() / "Vorell 0042.png", std::chrono::system_clock::now(),
                                 Vorell::CaptureItem::Kind::image};
  const bool scans = state.range(0) != 0;
  for (auto _ : state) {
    if (scans) {
      benchmark::DoNotOptimize(Vorell::Thumbnails::fileFingerprint(item));
      benchmark::DoNotOptimize(Vorell::Thumbnails::fileFingerprint(item));
    }
    const auto picture = Vorell::renderPictureThumbnail(item.url, Vorell::CaptureTile::thumbnailSize, 1);
    if (!picture || picture->isNull()) {
      state.SkipWithError("no thumbnail");
      break;
    }
  }
}
BENCHMARK(BM_LibraryOneThumbnail)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
