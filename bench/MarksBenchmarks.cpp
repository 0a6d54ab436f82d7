#include "VorellCore/Marks/Annotation.h"
#include "VorellCore/Marks/History.h"
#include "VorellCore/Marks/PictureEdit.h"

#include "tests/Support/BenchmarkGoal.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <vector>

using namespace Vorell;

namespace {

// A full picture: as many marks as a document may hold, every shape, spread over 4000 × 3000.
std::vector<SharedAnnotation> fullPicture() {
  std::vector<SharedAnnotation> marks;
  marks.reserve(PictureEdit::mostMarks);
  for (std::size_t i = 0; i < PictureEdit::mostMarks; ++i) {
    const double x = static_cast<double>(i % 100) * 40;
    const double y = static_cast<double>(i / 100) * 30;
    Annotation::Shape shape;
    switch (i % 9) {
      case 0:
        shape = Annotation::Arrow{{x, y}, {x + 30, y + 20}};
        break;
      case 1:
        shape = Annotation::Rectangle{{x, y, 30, 20}};
        break;
      case 2:
        shape = Annotation::Ellipse{{x, y, 30, 20}};
        break;
      case 3:
        shape = Annotation::Text{{x, y}, QStringLiteral("Step %1").arg(i)};
        break;
      case 4:
        shape = Annotation::Blur{{x, y, 30, 20}};
        break;
      case 5:
        shape = Annotation::Block{{x, y, 30, 20}};
        break;
      case 6: {
        // Twenty-five points a stroke keeps the whole list at the pen-point limit.
        std::vector<PicturePoint> points;
        for (int p = 0; p < 25; ++p) points.push_back({x + p, y + (p % 5)});
        shape = Annotation::Pen{points};
        break;
      }
      case 7:
        shape = Annotation::Highlight{{x, y, 30, 20}};
        break;
      default:
        shape = Annotation::Step{{x + 15, y + 15}};
        break;
    }
    marks.push_back(Annotation(shape, AnnotationStyle::standard()));
  }
  return marks;
}

// The topmost mark under the pointer, as the canvas finds it: every mark is tried, last first.
// The pointer lies a point above the top edge of mark 5050 (column 50 of row 50, a rectangle
// at 2000, 1500), within the four points' reach, and far from every other mark.
void BM_HitTestTenThousandMarks(benchmark::State& state) {
  const auto marks = fullPicture();
  const PicturePoint pointer{2001, 1499};
  const Annotation* hit = nullptr;
  std::size_t missesHit = 0;
  for (auto _ : state) {
    hit = nullptr;
    for (auto mark = marks.rbegin(); mark != marks.rend(); ++mark) {
      if ((*mark)->hitTest(pointer, 4)) {
        hit = &mark->get();
        break;
      }
    }
    // A miss everywhere makes every mark count.
    for (const auto& mark : marks) missesHit += mark->hitTest({-500, -500}, 4) ? 1 : 0;
    benchmark::DoNotOptimize(hit);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(marks.size()));
  if (hit != &marks[5050].get() || missesHit != 0) {
    VorellTest::missGoal(state, "the pointer found the wrong mark, or a point far from every mark found one");
  }
}
BENCHMARK(BM_HitTestTenThousandMarks)->Unit(benchmark::kMillisecond);

void BM_BoundsTenThousandMarks(benchmark::State& state) {
  const auto marks = fullPicture();
  PictureRect all = PictureRect::null();
  for (auto _ : state) {
    all = PictureRect::null();
    for (const auto& mark : marks) all = all.united(mark->bounds());
    benchmark::DoNotOptimize(all);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(marks.size()));
  // The marks lie from 0, 0 to 3990 + 30, 2970 + 20; lines and texts reach a little further.
  if (!(all.minX() <= 0 && all.minY() <= 0 && all.maxX() >= 4020 && all.maxY() >= 2990 && all.minX() > -50 &&
        all.minY() > -50 && all.maxX() < 4100 && all.maxY() < 3050)) {
    VorellTest::missGoal(state, "the marks' bounds are not where the marks lie");
  }
}
BENCHMARK(BM_BoundsTenThousandMarks)->Unit(benchmark::kMillisecond);

// One edit recorded on a full picture: the new state shares every untouched mark.
void BM_RecordEditOnTenThousandMarks(benchmark::State& state) {
  PictureEdit edit;
  edit.annotations = fullPicture();
  History<PictureEdit> history(edit);
  double dx = 0;
  for (auto _ : state) {
    PictureEdit next = history.current;
    next.annotations.back() = next.annotations.back()->moved(++dx, 0);
    history.record(std::move(next));
  }
  state.counters["states"] = static_cast<double>(history.past.size() + 1);
}
BENCHMARK(BM_RecordEditOnTenThousandMarks)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
