#include "VorellCore/Icons/IconArtPainter.h"
#include "VorellCore/Icons/IconPath.h"
#include "VorellCore/Icons/VorellIcons.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

// Icons are parsed from text at every paint; this is what one command-panel
// image of 17 points costs.
void PaintEveryIconAtSeventeenPoints(benchmark::State& state) {
  const auto names = Vorell::VorellIcons::names();
  QImage image(34, 34, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    for (const auto& name : names) {
      image.fill(Qt::transparent);
      QPainter painter(&image);
      Vorell::paintIconArt(&painter, *Vorell::VorellIcons::named(name), std::nullopt, std::nullopt,
                           QRectF(0, 0, 34, 34));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK(PaintEveryIconAtSeventeenPoints)->Unit(benchmark::kMillisecond);

void ParseTheGearPath(benchmark::State& state) {
  const std::string gear = Vorell::gearIconPath(8, 12, 12, 9.6, 7.1);
  for (auto _ : state) benchmark::DoNotOptimize(Vorell::parseIconPath(gear));
}
BENCHMARK(ParseTheGearPath);

}  // namespace
