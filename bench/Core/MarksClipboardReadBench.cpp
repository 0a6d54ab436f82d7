#include "VorellCore/Canvas/MarksClipboard.h"

#include "tests/Support/AllocationPeak.h"
#include "tests/Support/BenchmarkGoal.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Vorell;

// What another program may put on the clipboard under the marks type, filled to the most bytes
// read: numbers where marks belong, objects nested as deep as a document may go side by side,
// long strings, a pen whose points are numbers, and the smallest real marks, as many as fit.
enum class ClipboardShape { ones, nested, longStrings, penOfOnes, smallMarks };

constexpr double mostClipboardPeakPerByte = 10;
constexpr std::size_t clipboardNesting = 500;

std::string clipboardFilled(const std::string& head, const std::string& piece, const std::string& tail,
                            std::size_t size) {
  std::string text = head;
  text.reserve(size);
  for (bool first = true; text.size() + piece.size() + 1 + tail.size() <= size; first = false) {
    if (!first) text += ',';
    text += piece;
  }
  return text + tail;
}

// One mark as the clipboard carries it, without the array around it.
std::string clipboardMark(const Annotation& mark) {
  const std::string array = MarksClipboard::encoded({SharedAnnotation(mark)})->toStdString();
  return array.substr(1, array.size() - 2);
}

std::string clipboardOfShape(ClipboardShape shape, std::size_t size) {
  switch (shape) {
    case ClipboardShape::ones:
      return clipboardFilled("[", "1", "]", size);
    case ClipboardShape::nested: {
      std::string nested;
      for (std::size_t level = 1; level < clipboardNesting; ++level) nested += R"({"a":)";
      nested += "{}" + std::string(clipboardNesting - 1, '}');
      return clipboardFilled("[", nested, "]", size);
    }
    case ClipboardShape::longStrings:
      return clipboardFilled("[", '"' + std::string(65536, 'x') + '"', "]", size);
    case ClipboardShape::penOfOnes: {
      // The pen's one point becomes the place for the numbers.
      const std::string pen = clipboardMark(Annotation(Annotation::Pen{{{1, 1}}}, AnnotationStyle::standard()));
      const std::string point = "[[1,1]]";
      const std::size_t at = pen.find(point);
      if (at == std::string::npos) return {};
      const std::string head = "[" + pen.substr(0, at) + "[";
      const std::string tail = "]" + pen.substr(at + point.size()) + "]";
      return clipboardFilled(head, "1", tail, size);
    }
    case ClipboardShape::smallMarks:
      return clipboardFilled("[", clipboardMark(Annotation(Annotation::Step{{1, 1}}, AnnotationStyle::standard())), "]",
                             size);
  }
  return {};
}

// Decoding what another program put on the clipboard, at the most bytes read: fails when the
// read holds more than ten times the data at once, or when the data is not told as it is.
void BM_MarksClipboardDecode(benchmark::State& state) {
  const auto shape = static_cast<ClipboardShape>(state.range(0));
  const std::string text = clipboardOfShape(shape, MarksClipboard::largestData);
  if (text.empty()) state.SkipWithError("no data of this shape was made");
  const QByteArray data = QByteArray::fromStdString(text);
  std::size_t peak = 0;
  std::optional<std::vector<Annotation>> marks;
  for (auto _ : state) {
    marks.reset();
    const VorellBench::AllocationPeak measure;
    marks = MarksClipboard::decoded(data);
    peak = std::max(peak, measure.bytes());
  }
  const bool told = shape == ClipboardShape::smallMarks ? marks && marks->size() > 10'000 : !marks;
  if (!told) state.SkipWithError("the data was not told as it is");
  const double perByte = static_cast<double>(peak) / static_cast<double>(data.size());
  state.counters["peakMiB"] = static_cast<double>(peak) / (1024 * 1024);
  state.counters["peakPerByte"] = perByte;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * data.size());
  if (perByte > mostClipboardPeakPerByte) {
    VorellTest::missGoal(state, "the read held " + VorellTest::figure(perByte) + " times the data's size, over 10");
  }
}
BENCHMARK(BM_MarksClipboardDecode)
    ->ArgName("shape")
    ->DenseRange(0, static_cast<int>(ClipboardShape::smallMarks))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
