#include "VorellApp/Interface/GlassPainting.h"

#include "tests/Support/BenchmarkGoal.h"

#include <benchmark/benchmark.h>

// The soft shadow of a glass piece is made once per size; these are the sizes
// of a glass button and of a settings card, with the 40-point reach around them.
static void BM_SoftShadow(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const QSize size(width + 80, height + 80);
  const QRectF outline(40, 42, width, height);
  QImage shadow;
  for (auto _ : state) {
    shadow = Vorell::GlassPainting::softShadow(size, outline, 16, 6);
    benchmark::DoNotOptimize(shadow.constBits());
  }
  state.SetItemsProcessed(state.iterations() * size.width() * size.height());
  // Dark under the piece, fading out beside it, nothing in the far corner.
  const int under = shadow.isNull() ? 0 : qAlpha(shadow.pixel(outline.center().toPoint()));
  const int beside = shadow.isNull() ? 0 : qAlpha(shadow.pixel(int(outline.right()) + 6, int(outline.center().y())));
  const int corner = shadow.isNull() ? 255 : qAlpha(shadow.pixel(0, 0));
  if (shadow.size() != size || !(under > beside && beside > corner) || corner != 0) {
    VorellTest::missGoal(state, "the shadow does not fade out from under the piece");
  }
}
BENCHMARK(BM_SoftShadow)->Args({32, 32})->Args({120, 32})->Args({600, 400})->Unit(benchmark::kMicrosecond);
