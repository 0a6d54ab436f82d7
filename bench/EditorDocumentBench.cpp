/*
 * Measures what a thousand marks cost an editor document, in time per kept change and in heap
 * bytes held by undo history. Both benchmarks follow the same path: copy the current marks out of
 * the history, replace one, and hand the whole list back through apply. The first works on a
 * picture on disk, the second on a blank document. A run whose changes were not kept, or whose
 * history has the wrong length, ends in an error instead of a figure.
 */
#include "VorellCore/Document/EditorDocument.h"

#include "tests/Support/TemporaryFolder.h"

#include <QBuffer>
#include <QImage>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace Vorell;

SharedAnnotation markAt(int index) {
  // Different indexes give different rectangles, so replacing a mark is a real change. Index 1000
  // lands at x = 1000 % 300 = 100, y = 1000 / 300 = 3; the division is of integers, before the
  // cast.
  return Annotation(Annotation::Rectangle{{static_cast<double>(index % 300), static_cast<double>(index / 300), 12, 9}},
                    AnnotationStyle::standard());
}

std::vector<SharedAnnotation> thousandMarks() {
  std::vector<SharedAnnotation> marks;
  for (int index = 0; index < 1000; ++index) marks.push_back(markAt(index));
  return marks;
}

// A picture beside a sidecar of 1,000 marks, in a fresh folder.
class MarkedPicture {
public:
  MarkedPicture() {
    media = folder / "a.png";
    QImage image(400, 300, QImage::Format_ARGB32);
    image.fill(Qt::white);
    image.save(QString::fromStdString(media.string()), "PNG");
    AnnotationStorage::write(thousandMarks(), std::nullopt, media);
  }

  VorellTest::TemporaryFolder folder;
  fs::path media;
};

// One accepted change of a document of 1,000 marks: the check, the sidecar write with its
// flush and rename, and the read-back.
void BM_ApplyOneMarkToAThousand(benchmark::State& state) {
  // Declared before the document, so the folder outlives it.
  MarkedPicture picture;
  auto opened = EditorDocument::open(HeldCaptureFiles(picture.media));
  if (!std::holds_alternative<std::shared_ptr<EditorDocument>>(opened)) {
    state.SkipWithError("the picture did not open");
    return;
  }
  auto document = std::get<std::shared_ptr<EditorDocument>>(opened);
  document->onNotice = [](const EditorNotice&) {};
  int next = 1000;
  for (auto _ : state) {
    // A copy, so the edit leaves the history's own list alone.
    auto marks = document->history().current.annotations;
    marks.back() = markAt(next++);
    document->apply(PictureEdit{marks, std::nullopt});
    if (document->holdsUnkept()) {
      state.SkipWithError("the change was not kept");
      return;
    }
  }
}
BENCHMARK(BM_ApplyOneMarkToAThousand)->Unit(benchmark::kMillisecond);

// Memory that 1,000 undo steps of a 1,000-mark picture hold, each step moving one mark.
void BM_ThousandUndoStepsOfAThousandMarks(benchmark::State& state) {
  std::size_t heldBytes = 0;
  for (auto _ : state) {
    const auto before = ::mallinfo2().uordblks;
    {
      auto document = EditorDocument::blank(400, 300);
      document->apply(PictureEdit{thousandMarks(), std::nullopt});
      for (int step = 0; step < 1000; ++step) {
        auto marks = document->history().current.annotations;
        // Starting at 2000 keeps clear of the initial indexes 0 to 999: step 0 moves its mark from
        // (0, 0) to (200, 6).
        marks[static_cast<std::size_t>(step)] = markAt(2000 + step);
        document->apply(PictureEdit{marks, std::nullopt});
      }
      // Read while the document is still alive; the inner block then destroys it before the next
      // pass takes its baseline.
      heldBytes = ::mallinfo2().uordblks - before;
      // One entry for adding the thousand marks and 1,000 for the moves, the same 1001 that
      // divides the bytes below.
      if (document->history().past.size() != 1001) {
        state.SkipWithError("the history lost steps");
        return;
      }
    }
  }
  state.counters["heldBytes"] = static_cast<double>(heldBytes);
  state.counters["bytesPerStep"] = static_cast<double>(heldBytes) / 1001;
}
BENCHMARK(BM_ThousandUndoStepsOfAThousandMarks)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
