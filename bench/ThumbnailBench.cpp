#include "VorellApp/Library/CaptureGridView.h"
#include "VorellApp/Library/CaptureTile.h"
#include "VorellCore/Library/PictureThumbnail.h"
#include "VorellCore/Library/Thumbnails.h"
#include "VorellCore/Marks/AnnotationStorageFiles.h"

#include "tests/Support/TemporaryFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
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

// A folder of 5,000 1080p captures, made once: one file written, the rest linked to it.
const std::filesystem::path& capturesFolder() {
  static ScratchFolder folder;
  static const bool made = [] {
    const auto first = folder / "capture 0.png";
    screenLike(QSize(1920, 1080)).save(QString::fromStdString(first.string()));
    for (int index = 1; index < 5000; ++index) {
      std::filesystem::create_hard_link(first, folder / ("capture " + std::to_string(index) + ".png"));
    }
    return true;
  }();
  (void)made;
  return folder.path();
}

std::vector<Vorell::CaptureItem> captureItems() {
  std::vector<Vorell::CaptureItem> items;
  for (int index = 0; index < 5000; ++index) {
    items.push_back(Vorell::CaptureItem{capturesFolder() / ("capture " + std::to_string(index) + ".png"),
                                        std::chrono::system_clock::now(), Vorell::CaptureItem::Kind::image});
  }
  return items;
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

// The library's first screen: a 1200 × 800 grid over 5,000 captures, timed until every tile
// in view shows its picture. Each run uses a fresh service, so nothing is cached.
void BM_FirstScreenOfThumbnails(benchmark::State& state) {
  const auto items = captureItems();
  std::size_t tiles = 0;
  for (auto _ : state) {
    Vorell::Thumbnails service(&Vorell::renderPictureThumbnail, {});
    Vorell::CaptureGridView grid;
    grid.setThumbnails(&service);
    grid.resize(1200, 800);
    grid.setItems(items);
    grid.reloadData();
    const bool done = waitUntil([&] {
      for (const auto& [index, tile] : grid.visibleTiles()) {
        if (tile->picture().isNull()) return false;
      }
      return true;
    });
    if (!done) state.SkipWithError("tiles stayed empty");
    tiles = grid.visibleTiles().size();
  }
  state.counters["tiles"] = static_cast<double>(tiles);
}
BENCHMARK(BM_FirstScreenOfThumbnails)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// What the strip's 60 thumbnails hold in the cache (bytes of decoded bitmaps).
void BM_GridMemoryWithSixtyThumbnails(benchmark::State& state) {
  const auto items = captureItems();
  std::int64_t bytes = 0;
  for (auto _ : state) {
    Vorell::Thumbnails service(&Vorell::renderPictureThumbnail, {});
    std::vector<Vorell::CaptureTile*> tiles;
    Vorell::CaptureGridView grid;
    grid.setThumbnails(&service);
    grid.setMaximumColumns(2);
    grid.resize(290, 12000);
    grid.setItems(std::vector<Vorell::CaptureItem>(items.begin(), items.begin() + 60));
    grid.reloadData();
    if (!waitUntil([&] { return service.cachedCount() == 60; })) state.SkipWithError("not all 60 were cached");
    bytes = service.cachedBytes();
  }
  state.counters["cached_MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
  state.counters["per_thumbnail_KiB"] = static_cast<double>(bytes) / 60 / 1024.0;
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
