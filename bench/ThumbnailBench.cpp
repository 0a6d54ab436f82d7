#include "VorellApp/Library/CaptureGridView.h"
#include "VorellApp/Library/CaptureTile.h"
#include "VorellCore/Library/PictureThumbnail.h"
#include "VorellCore/Library/Thumbnails.h"
#include "VorellCore/Library/ThumbnailDiskCache.h"
#include "VorellCore/Marks/AnnotationStorageFiles.h"
#include "VorellCore/Sidecars/CaptureStore.h"

#include "tests/Support/BenchmarkGoal.h"
#include "tests/Support/ProcessorTime.h"
#include "tests/Support/TemporaryFolder.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QThread>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <variant>
#include <sstream>

namespace {

using ScratchFolder = VorellTest::TemporaryFolder;

// A 1080p capture as the screen gives them: flat areas with some text-like detail.
QImage screenLike(QSize size) {
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(QColor(246, 246, 248));
  QPainter painter(&picture);
  painter.fillRect(0, 0, size.width(), 60, QColor(220, 224, 230));
  painter.setPen(QColor(40, 40, 50));
  for (int y = 100; y < size.height() - 40; y += 28) {
    for (int x = 60; x < size.width() - 300; x += 240) painter.drawLine(x, y, x + 180, y);
  }
  return picture;
}

// A folder of 5,000 1080p captures, made once: one picture encoded, its bytes written under
// 5,000 names, each a file of its own as captures are.
const std::filesystem::path& capturesFolder() {
  static ScratchFolder folder;
  static const bool made = [] {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    screenLike(QSize(1920, 1080)).save(&buffer, "PNG");
    for (int index = 0; index < 5000; ++index) {
      std::ofstream(folder / ("capture " + std::to_string(index) + ".png"), std::ios::binary)
          .write(bytes.constData(), bytes.size());
    }
    return true;
  }();
  (void)made;
  return folder.path();
}

// The captures as the program lists them; none when the listing failed.
std::optional<std::vector<Vorell::CaptureItem>> listedCaptures() {
  const Vorell::CaptureStore store(capturesFolder());
  auto listed = store.items(5000);
  auto* items = std::get_if<std::vector<Vorell::CaptureItem>>(&listed);
  if (items == nullptr || items->size() != 5000) return std::nullopt;
  return std::move(*items);
}

bool waitUntil(const std::function<bool()>& condition) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > 120000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::usleep(200);
  }
  return true;
}

// Counts the pictures made from their files.
struct CountingRenderer {
  std::atomic<int> made{0};
  Vorell::Thumbnails::Renderer renderer() {
    return [this](const std::filesystem::path& media, double size, double scale) {
      ++made;
      return Vorell::renderPictureThumbnail(media, size, scale);
    };
  }
};

enum class Cache { none, disk };

// The library's first screen: the folder of 5,000 captures listed, a 1200 × 800 grid over
// them, timed until every tile in view shows its picture. Each run uses a fresh service, as a
// new start does: without the disk cache every picture is made from its capture; with it,
// they were kept by an earlier start and are only read.
void BM_FirstScreenOfThumbnails(benchmark::State& state) {
  const auto cache = Cache(state.range(0));
  ScratchFolder cacheFolder;
  const Vorell::ThumbnailDiskCache disk(cacheFolder / "thumbnails");
  std::size_t tiles = 0;
  int made = 0;
  auto firstScreen = [&](bool timed) {
    const auto started = std::chrono::steady_clock::now();
    const double processorBefore = VorellTest::processSeconds();
    CountingRenderer renderer;
    Vorell::Thumbnails service(renderer.renderer(), {});
    if (cache == Cache::disk) service.setDiskCache(disk);
    const auto items = listedCaptures();
    if (!items) return std::string("the captures were not listed");
    Vorell::CaptureGridView grid;
    grid.setThumbnails(&service);
    grid.resize(1200, 800);
    grid.setItems(*items);
    grid.reloadData();
    const bool done = waitUntil([&] {
      for (const auto& [index, tile] : grid.visibleTiles()) {
        if (tile->picture().isNull()) return false;
      }
      return !grid.visibleTiles().empty();
    });
    if (!done) return std::string("tiles stayed empty");
    if (timed) {
      state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
      state.counters["cpu_ms"] += (VorellTest::processSeconds() - processorBefore) * 1000;
    }
    tiles = grid.visibleTiles().size();
    for (const auto& [index, tile] : grid.visibleTiles()) {
      const QSizeF shown = QSizeF(tile->picture().size()) / tile->picture().devicePixelRatio();
      if (std::max(shown.width(), shown.height()) > Vorell::CaptureTile::thumbnailSize + 1) {
        return std::string("a tile's picture is not of the size asked for");
      }
    }
    made += timed ? renderer.made.load() : 0;
    return std::string();
  };
  // A start before, untimed, keeps the pictures on disk for the start measured.
  if (cache == Cache::disk) {
    if (const std::string failure = firstScreen(false); !failure.empty()) {
      state.SkipWithError(failure.c_str());
      return;
    }
  }
  for (auto _ : state) {
    if (const std::string failure = firstScreen(true); !failure.empty()) {
      state.SkipWithError(failure.c_str());
      return;
    }
  }
  const double runs = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["cpu_ms"] /= runs;
  state.counters["tiles"] = static_cast<double>(tiles);
  state.counters["made_from_captures"] = made / runs;
  state.SetLabel(cache == Cache::disk ? "from the disk cache" : "made from the captures");
  if (cache == Cache::disk && made != 0) {
    VorellTest::missGoal(state, std::to_string(made) + " pictures were made again although kept on disk");
  } else if (cache == Cache::none && made / runs < double(tiles)) {
    state.SkipWithError("fewer pictures were made than tiles shown");
  }
}
BENCHMARK(BM_FirstScreenOfThumbnails)
    ->Arg(int(Cache::none))
    ->Arg(int(Cache::disk))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();

// What the strip's 60 thumbnails hold in the cache (bytes of decoded bitmaps): within the
// cache's bound, and each no larger than its tile asks for at the screen's scale.
void BM_GridMemoryWithSixtyThumbnails(benchmark::State& state) {
  const auto items = listedCaptures();
  if (!items) {
    state.SkipWithError("the captures were not listed");
    return;
  }
  std::int64_t bytes = 0;
  double screenScale = 1;
  for (auto _ : state) {
    Vorell::Thumbnails service([](const std::filesystem::path& media, double size,
                                  double ratio) { return Vorell::renderPictureThumbnail(media, size, ratio); },
                               {});
    Vorell::CaptureGridView grid;
    grid.setThumbnails(&service);
    grid.setMaximumColumns(2);
    grid.resize(290, 12000);
    grid.setItems(std::vector<Vorell::CaptureItem>(items->begin(), items->begin() + 60));
    grid.reloadData();
    if (!waitUntil([&] { return service.cachedCount() == 60; })) {
      state.SkipWithError("not all 60 were cached");
      return;
    }
    bytes = service.cachedBytes();
    screenScale = grid.devicePixelRatioF();
  }
  const double perThumbnail = static_cast<double>(bytes) / 60;
  const double side = Vorell::CaptureTile::thumbnailSize * screenScale;
  state.counters["cached_MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
  state.counters["per_thumbnail_KiB"] = perThumbnail / 1024.0;
  if (bytes > Vorell::PictureCache::mostBytes) {
    VorellTest::missGoal(state, "the cache holds more than its bound");
  } else if (perThumbnail > side * side * 4) {
    VorellTest::missGoal(state, "a thumbnail holds more pixels than its tile shows at the screen's scale");
  }
}
BENCHMARK(BM_GridMemoryWithSixtyThumbnails)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// One thumbnail of a 4K capture with 100 marks and a crop, as the picture job makes it.
void BM_RenderMarked4KThumbnail(benchmark::State& state) {
  static ScratchFolder folder;
  const auto url = folder / "marked.png";
  screenLike(QSize(3840, 2160)).save(QString::fromStdString(url.string()));
  std::ostringstream sidecar;
  sidecar << R"({"annotations":[)";
  for (int index = 0; index < 100; ++index) {
    if (index) sidecar << ',';
    char id[40];
    std::snprintf(id, sizeof id, "0A1B2C3D-4E5F-4A6B-8C7D-%012d", index);
    const int x = 40 + (index % 10) * 360;
    const int y = 40 + (index / 10) * 200;
    sidecar
        << R"({"id":")" << id << R"(","shape":{"arrow":{"from":[)" << x << ',' << y << "],\"to\":[" << x + 200 << ','
        << y + 120
        << R"(]}},"style":{"arrowHeads":"end","color":{"alpha":1,"blue":0,"green":0,"red":1},"fontSize":20,"isDashed":false,"lineWidth":6}})";
  }
  sidecar << R"(],"crop":[[100,100],[3000,1800]],"version":1})";
  std::ofstream(Vorell::AnnotationStorage::sidecarURL(url)) << sidecar.str();
  QSize made;
  for (auto _ : state) {
    const auto thumbnail = Vorell::renderPictureThumbnail(url, 260, 2);
    if (!thumbnail) {
      state.SkipWithError("no thumbnail");
      break;
    }
    made = thumbnail->size();
  }
  state.counters["width"] = made.width();
}
BENCHMARK(BM_RenderMarked4KThumbnail)->Unit(benchmark::kMillisecond);

}  // namespace
