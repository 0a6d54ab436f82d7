#include "VorellCore/Marks/Annotation.h"
#include "VorellCore/Marks/History.h"
#include "VorellCore/Marks/PictureEdit.h"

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
void BM_HitTestTenThousandMarks(benchmark::State& state) {
  const auto marks = fullPicture();
  const PicturePoint pointer{2001, 1499};
  for (auto _ : state) {
    const Annotation* hit = nullptr;
    for (auto mark = marks.rbegin(); mark != marks.rend(); ++mark) {
      if ((*mark)->hitTest(pointer, 4)) {
        hit = &mark->get();
        break;
      }
    }
    // A miss everywhere makes every mark count.
    for (const auto& mark : marks) benchmark::DoNotOptimize(mark->hitTest({-500, -500}, 4));
    benchmark::DoNotOptimize(hit);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(marks.size()));
}
BENCHMARK(BM_HitTestTenThousandMarks)->Unit(benchmark::kMillisecond);

void BM_BoundsTenThousandMarks(benchmark::State& state) {
  const auto marks = fullPicture();
  for (auto _ : state) {
    PictureRect all = PictureRect::null();
    for (const auto& mark : marks) all = all.united(mark->bounds());
    benchmark::DoNotOptimize(all);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(marks.size()));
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
