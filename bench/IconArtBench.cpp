/*
 * Times the two costs behind an icon: painting the whole named set into one small image, and
 * parsing a single gear outline from its text. Each benchmark also checks its own output and
 * misses its goal if an icon leaves the image empty or the path parses to nothing.
 */
#include "VorellCore/Icons/IconArtPainter.h"
#include "VorellCore/Icons/IconPath.h"
#include "VorellCore/Icons/VorellIcons.h"

#include "tests/Support/BenchmarkGoal.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

// Icons are parsed from text at every paint; this is what one command-panel
// image of 17 points costs.
void PaintEveryIconAtSeventeenPoints(benchmark::State& state) {
  const auto names = Vorell::VorellIcons::names();
  // 17 points at two pixels a point.
  QImage image(34, 34, QImage::Format_ARGB32_Premultiplied);
  std::size_t blank = 0;
  for (auto _ : state) {
    for (const auto& name : names) {
      // Cleared each time, or the previous icon's pixels would hide one that draws nothing.
      image.fill(Qt::transparent);
      {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&image);
        Vorell::paintIconArt(&painter, *Vorell::VorellIcons::named(name), std::nullopt, std::nullopt,
                             QRectF(0, 0, 34, 34));
      }
      // Rows of 34 four-byte pixels need no padding, so the image reads as one run of 34 * 34.
      const auto* pixels = reinterpret_cast<const QRgb*>(image.constBits());
      blank += std::none_of(pixels, pixels + 34 * 34, [](QRgb pixel) { return qAlpha(pixel) != 0; }) ? 1 : 0;
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
  if (names.empty() || blank != 0) VorellTest::missGoal(state, "an icon drew nothing");
}
BENCHMARK(PaintEveryIconAtSeventeenPoints)->Unit(benchmark::kMillisecond);

void ParseTheGearPath(benchmark::State& state) {
  // Built outside the loop, so that parsing alone is timed.
  const std::string gear = Vorell::gearIconPath(8, 12, 12, 9.6, 7.1);
  bool parsed = true;
  for (auto _ : state) {
    auto path = Vorell::parseIconPath(gear);
    // One failed parse keeps this false for the rest of the run.
    parsed = parsed && path && !path->empty();
    benchmark::DoNotOptimize(path);
  }
  if (!parsed) VorellTest::missGoal(state, "the gear's path parsed to nothing");
}
BENCHMARK(ParseTheGearPath);

}  // namespace
