#include "VorellCore/Marks/AnnotationStorageFiles.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Vorell;

// Arrows, rectangles and short texts spread over a 4000 × 3000 picture.
std::vector<SharedAnnotation> marksOf(std::size_t count) {
  std::vector<SharedAnnotation> marks;
  marks.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double x = static_cast<double>(i % 100) * 40;
    const double y = static_cast<double>(i / 100) * 30;
    Annotation::Shape shape;
    if (i % 3 == 0) {
      shape = Annotation::Arrow{{x, y}, {x + 30, y + 20}};
    } else if (i % 3 == 1) {
      shape = Annotation::Rectangle{{x, y, 30, 20}};
    } else {
      shape = Annotation::Text{{x, y}, QStringLiteral("Note %1").arg(i)};
    }
    marks.push_back(Annotation(shape, AnnotationStyle::standard()));
  }
  return marks;
}

// One write of the whole document over the one before it, as the editor saves: read the
// names, decode the old document through the reader's cache, encode, stage with a flush to
// disk, verify every name again, rename, flush the folder.
void BM_MarksWrite(benchmark::State& state) {
  std::string pattern = (fs::temp_directory_path() / "vorell-bench-XXXXXX").string();
  const fs::path folder = ::mkdtemp(pattern.data());
  const fs::path media = folder / "shot.png";
  std::ofstream(media) << "picture";
  const auto marks = marksOf(static_cast<std::size_t>(state.range(0)));
  AnnotationStorage::Reader reader;
  if (AnnotationStorage::write(marks, std::nullopt, media, &reader)) state.SkipWithError("first write failed");
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto failure = reader.writeEntry(marks, PictureRect{0, 0, 100, 100}, media);
    if (failure) {
      state.SkipWithError("write failed");
      break;
    }
    benchmark::ClobberMemory();
  }
  bytes = fs::file_size(AnnotationStorage::sidecarURL(media));
  state.counters["bytes"] = static_cast<double>(bytes);
  fs::remove_all(folder);
}
BENCHMARK(BM_MarksWrite)
    ->Arg(100)
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
