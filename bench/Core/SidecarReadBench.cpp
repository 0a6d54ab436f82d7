#include "VorellCore/Marks/AnnotationStorageFiles.h"

#include "tests/Support/AllocationPeak.h"
#include "tests/Support/BenchmarkGoal.h"
#include "tests/Support/TemporaryFolder.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace {

using VorellBench::AllocationPeak;

namespace fs = std::filesystem;
using namespace Vorell;

constexpr std::int64_t mebibyte = 1024 * 1024;

// The shapes a hostile or damaged sidecar may take, each as the bulk of one entry this version
// does not understand (kept whole and written back, so the costliest place for it), and a
// real document of marks of every kind grown to the list limits.
enum class Shape { arrayOfOnes, deepNestingSideBySide, manySmallObjects, longStrings, realMarks };

constexpr std::size_t deepestLevels = 500;

std::string repeatedToFill(const std::string& head, const std::string& piece, const std::string& tail,
                           std::size_t size) {
  std::string body = head;
  body.reserve(size);
  bool first = true;
  while (body.size() + piece.size() + 1 + tail.size() <= size) {
    if (!first) body += ',';
    first = false;
    body += piece;
  }
  return body + tail;
}

// The entry this version keeps unchanged, written as the writer writes it: compact, keys sorted.
std::string unknownEntryOfShape(Shape shape, std::size_t size) {
  const std::string head = R"({"hides":false,"x":[)";
  const std::string tail = "]}";
  switch (shape) {
    case Shape::arrayOfOnes:
      return repeatedToFill(head, "1", tail, size);
    case Shape::deepNestingSideBySide: {
      std::string nested;
      for (std::size_t level = 1; level < deepestLevels; ++level) nested += R"({"a":)";
      nested += "{}" + std::string(deepestLevels - 1, '}');
      return repeatedToFill(head, nested, tail, size);
    }
    case Shape::manySmallObjects:
      return repeatedToFill(head, R"({"a":1})", tail, size);
    case Shape::longStrings:
      return repeatedToFill(head, '"' + std::string(65536, 'x') + '"', tail, size);
    case Shape::realMarks:
      break;
  }
  return {};
}

// Marks of every kind up to the list limits: the most marks, the most pen points and text units
// a picture may hold, with coordinates of full precision as a long drag leaves them.
PictureEdit realMarks() {
  const AnnotationStyle style{{0.1234567890123456, 0.5, 0.75, 1}, 4.25, 20, true, ArrowHeads::both};
  PictureEdit edit;
  edit.crop = PictureRect{1.5, 2.25, 3000.125, 2000.0625};
  const std::size_t pens = 100;
  const std::size_t texts = 100;
  const std::size_t pointsPerPen = PictureEdit::mostPenPoints / pens;
  const QString text = QString(static_cast<qsizetype>(PictureEdit::mostTextUnits / texts), QChar(0x6f22));
  for (std::size_t index = 0; index < PictureEdit::mostMarks; ++index) {
    const double x = 1000.0 / 3 + static_cast<double>(index) / 7;
    const double y = 2000.0 / 3 - static_cast<double>(index) / 9;
    Annotation::Shape shape;
    if (index < pens) {
      Annotation::Pen pen;
      for (std::size_t point = 0; point < pointsPerPen; ++point) {
        pen.points.push_back({x + static_cast<double>(point) / 3, y + static_cast<double>(point) / 7});
      }
      shape = std::move(pen);
    } else if (index < pens + texts) {
      shape = Annotation::Text{{x, y}, text};
    } else {
      switch (index % 7) {
        case 0:
          shape = Annotation::Arrow{{x, y}, {y, x}};
          break;
        case 1:
          shape = Annotation::Rectangle{{x, y, y, x}};
          break;
        case 2:
          shape = Annotation::Ellipse{{x, y, y, x}};
          break;
        case 3:
          shape = Annotation::Blur{{x, y, y, x}};
          break;
        case 4:
          shape = Annotation::Block{{x, y, y, x}};
          break;
        case 5:
          shape = Annotation::Highlight{{x, y, y, x}};
          break;
        default:
          shape = Annotation::Step{{x, y}};
          break;
      }
    }
    edit.annotations.push_back(Annotation(std::move(shape), style));
  }
  return edit;
}

struct ShapedSidecar {
  std::string bytes;
  // What must decode: the one unknown entry's text, or the marks.
  std::string unknownEntry;
  PictureEdit edit;
};

ShapedSidecar shapedSidecar(Shape shape, std::size_t size) {
  ShapedSidecar sidecar;
  if (shape == Shape::realMarks) {
    sidecar.edit = realMarks();
    sidecar.bytes = *AnnotationStorage::File::forWriting(sidecar.edit, nullptr).encodedForWriting();
    return sidecar;
  }
  const std::string head = R"({"annotations":[)";
  const std::string tail = R"(],"version":1})";
  sidecar.unknownEntry = unknownEntryOfShape(shape, size - head.size() - tail.size());
  sidecar.bytes = head + sidecar.unknownEntry + tail;
  return sidecar;
}

std::string entryText(const AnnotationStorage::Kept& kept) {
  return kept.encoded().value_or("");
}

// Whether the decoded document is the one the sidecar was made of.
bool decodedAsMade(const AnnotationStorage::Found& found, const ShapedSidecar& sidecar) {
  const auto* file = std::get_if<AnnotationStorage::File>(&found);
  if (!file) return false;
  if (sidecar.unknownEntry.empty())
    return AnnotationStorage::readingOf(found) == AnnotationStorage::Reading(AnnotationStorage::Read{sidecar.edit});
  if (file->annotations.size() != 1) return false;
  return entryText(file->annotations.front()) == sidecar.unknownEntry;
}

constexpr double mostPeakPerByte = 10;
constexpr double mostTimeOverNlohmann = 3;

using Clock = std::chrono::steady_clock;

double secondsOf(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void reportPeak(benchmark::State& state, std::size_t peak, std::size_t bytes) {
  state.counters["peakMiB"] = static_cast<double>(peak) / mebibyte;
  state.counters["peakPerByte"] = static_cast<double>(peak) / static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  const double perByte = static_cast<double>(peak) / static_cast<double>(bytes);
  if (perByte > mostPeakPerByte) {
    // The message carries the figure: a benchmark that failed prints no counters.
    VorellTest::missGoal(state, "the read took " + std::to_string(perByte) + " times the file's size, over 10");
  }
}

// The yardstick's memory: nlohmann's own parse of the same bytes into its own tree (its time here
// includes counting every allocation; the decode benchmark times it without).
void BM_SidecarParseByNlohmann(benchmark::State& state) {
  const ShapedSidecar sidecar = shapedSidecar(static_cast<Shape>(state.range(0)), 16 * mebibyte);
  std::size_t peak = 0;
  for (auto _ : state) {
    const AllocationPeak measure;
    auto tree = nlohmann::json::parse(sidecar.bytes, nullptr, false);
    if (tree.is_discarded()) state.SkipWithError("not JSON");
    benchmark::DoNotOptimize(tree);
    peak = std::max(peak, measure.bytes());
  }
  state.counters["peakMiB"] = static_cast<double>(peak) / mebibyte;
  state.counters["peakPerByte"] = static_cast<double>(peak) / static_cast<double>(sidecar.bytes.size());
}

// The fastest of three parses of the bytes by nlohmann, timed in a child process that counts no
// allocations: the counting would slow its many small ones far more than the decoder's few.
double nlohmannSeconds(const std::string& bytes) {
  int pipe[2];
  if (::pipe(pipe) != 0) return 0;
  const pid_t child = ::fork();
  if (child == 0) {
    VorellBench::countingAllocations() = false;
    double fastest = 1e9;
    for (int round = 0; round < 3; ++round) {
      fastest = std::min(fastest, secondsOf([&] {
                           auto tree = nlohmann::json::parse(bytes, nullptr, false);
                           benchmark::DoNotOptimize(tree);
                         }));
    }
    const bool told = ::write(pipe[1], &fastest, sizeof fastest) == static_cast<ssize_t>(sizeof fastest);
    ::_exit(told ? 0 : 1);
  }
  ::close(pipe[1]);
  double fastest = 0;
  if (::read(pipe[0], &fastest, sizeof fastest) != static_cast<ssize_t>(sizeof fastest)) fastest = 0;
  ::close(pipe[0]);
  ::waitpid(child, nullptr, 0);
  return fastest;
}

// Decoding the bytes into the marks document, timed against nlohmann's parse of the same bytes.
void BM_SidecarDecode(benchmark::State& state) {
  const ShapedSidecar sidecar = shapedSidecar(static_cast<Shape>(state.range(0)), 16 * mebibyte);
  const double fastestNlohmann = nlohmannSeconds(sidecar.bytes);
  std::size_t peak = 0;
  double fastest = 1e9;
  for (auto _ : state) {
    const AllocationPeak measure;
    std::optional<AnnotationStorage::Found> found;
    const double seconds = secondsOf([&] { found = AnnotationStorage::decodeFile(sidecar.bytes); });
    state.SetIterationTime(seconds);
    fastest = std::min(fastest, seconds);
    peak = std::max(peak, measure.bytes());
    if (!decodedAsMade(*found, sidecar)) state.SkipWithError("did not decode as made");
  }
  state.counters["overNlohmann"] = fastest / fastestNlohmann;
  if (!(fastestNlohmann > 0)) state.SkipWithError("nlohmann's parse was not timed");
  if (fastest > mostTimeOverNlohmann * fastestNlohmann) {
    VorellTest::missGoal(state,
                         "took " + std::to_string(fastest / fastestNlohmann) + " times nlohmann's parse, over 3");
  }
  reportPeak(state, peak, sidecar.bytes.size());
}

struct Sidecar {
  VorellTest::TemporaryFolder folder;
  fs::path media;
  ShapedSidecar shaped;

  explicit Sidecar(ShapedSidecar made) : shaped(std::move(made)) {
    media = folder / "shot.png";
    std::ofstream(media) << "picture";
    std::ofstream(AnnotationStorage::sidecarURL(media), std::ios::binary) << shaped.bytes;
  }
};

// The whole read the editor makes: every candidate name read and checked, decided, decoded
// through a reader (which keeps the bytes and the document), and turned into the reading.
void BM_SidecarReadFromDisk(benchmark::State& state) {
  const Sidecar sidecar(shapedSidecar(static_cast<Shape>(state.range(0)), 16 * mebibyte));
  std::size_t peak = 0;
  for (auto _ : state) {
    const AllocationPeak measure;
    {
      AnnotationStorage::Reader reader;
      auto [reading, snapshot] = reader.readingAndSnapshot(sidecar.media);
      benchmark::DoNotOptimize(snapshot);
      peak = std::max(peak, measure.bytes());
      const bool kept = std::holds_alternative<AnnotationStorage::Read>(reading) ||
                        std::holds_alternative<AnnotationStorage::BeyondThisVersion>(reading);
      if (!kept) state.SkipWithError("not read");
    }
  }
  reportPeak(state, peak, sidecar.shaped.bytes.size());
}

void everyShape(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"shape"});
  for (int shape = 0; shape <= static_cast<int>(Shape::realMarks); ++shape) benchmark->Arg(shape);
}

BENCHMARK(BM_SidecarParseByNlohmann)->Apply(everyShape)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SidecarDecode)->Apply(everyShape)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_SidecarReadFromDisk)->Apply(everyShape)->Unit(benchmark::kMillisecond)->Iterations(3);

// Two programs writing one picture's marks in turns: each round reads the marks, adds one and
// writes them over what it read. Gives the rounds both programs finished per second and how
// many of the writes they were told had succeeded were later missing.
void BM_SidecarWritesOfTwoPrograms(benchmark::State& state) {
  const int rounds = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const Sidecar sidecar{ShapedSidecar{}};
    fs::remove(AnnotationStorage::sidecarURL(sidecar.media));
    const auto begun = std::chrono::steady_clock::now();
    pid_t writers[2];
    int pipes[2][2];
    for (int writer = 0; writer < 2; ++writer) {
      if (::pipe(pipes[writer]) != 0) state.SkipWithError("no pipe");
      writers[writer] = ::fork();
      if (writers[writer] == 0) {
        std::string written;
        for (int round = 0; round < rounds; ++round) {
          auto [reading, baseline] = AnnotationStorage::readingAndSnapshot(sidecar.media);
          std::vector<SharedAnnotation> marks;
          if (const auto* read = std::get_if<AnnotationStorage::Read>(&reading)) marks = read->edit.annotations;
          const Annotation added(Annotation::Step{{double(round), 1}}, AnnotationStyle::standard());
          marks.push_back(added);
          if (!AnnotationStorage::write(marks, std::nullopt, sidecar.media, nullptr, &baseline)) {
            written += added.id().toString(QUuid::WithoutBraces).toStdString() + "\n";
          }
        }
        const ssize_t count = ::write(pipes[writer][1], written.data(), written.size());
        ::_exit(count == static_cast<ssize_t>(written.size()) ? 0 : 1);
      }
      ::close(pipes[writer][1]);
    }
    std::set<std::string> reported;
    for (int writer = 0; writer < 2; ++writer) {
      std::string text;
      char buffer[65536];
      ssize_t count = 0;
      while ((count = ::read(pipes[writer][0], buffer, sizeof buffer)) > 0) text.append(buffer, count);
      ::close(pipes[writer][0]);
      ::waitpid(writers[writer], nullptr, 0);
      for (std::size_t start = 0, end = 0; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        reported.insert(text.substr(start, end - start));
      }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    std::size_t lost = reported.size();
    for (const SharedAnnotation& mark : AnnotationStorage::annotations(sidecar.media)) {
      lost -= reported.count(mark->id().toString(QUuid::WithoutBraces).toStdString());
    }
    state.counters["roundsPerSecond"] = 2 * rounds / seconds;
    state.counters["succeeded"] = static_cast<double>(reported.size());
    state.counters["lost"] = static_cast<double>(lost);
    if (lost != 0) state.SkipWithError("a write reported as done was lost");
  }
}
BENCHMARK(BM_SidecarWritesOfTwoPrograms)->Arg(500)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
