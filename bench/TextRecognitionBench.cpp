#include "VorellApp/Text/TextResults.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Text/RecognitionLanguages.h"
#include "VorellCore/Text/TextAssembly.h"
#include "VorellPlatform/Process/FreeMemory.h"
#include "VorellPlatform/Text/TesseractRecognizer.h"
#include "tests/Support/BenchmarkGoal.h"
#include "tests/Support/BenchmarkReporting.h"
#include "tests/Support/ProcessorTime.h"
#include "tests/Support/ProgramRun.h"
#include "tests/Support/TextPage.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <tesseract/baseapi.h>

#include <omp.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <variant>

namespace {

using Clock = std::chrono::steady_clock;

// Fewer of the page's words than this read back means the reading went wrong.
constexpr double fewestWordsFound = 0.5;

// The languages the program reads with in its English interface, where their models are
// installed ("zh-Hant", "en-US"), and the same as the library names them ("chi_tra+eng").
std::vector<std::string> programLanguages(const VorellPlatform::TesseractRecognizer& reader) {
  return Vorell::RecognitionLanguages::choose(Vorell::currentInterfaceLanguage().recognitionLanguages(),
                                              reader.supportedLanguages());
}

std::string libraryLanguages(const std::vector<std::string>& languages) {
  std::string names;
  for (const auto& language : languages) {
    names += (names.empty() ? "" : "+") + VorellPlatform::TesseractRecognizer::modelName(language);
  }
  return names;
}

// The program's road: the warm reader, bands read in parallel, the lines assembled.
void BM_RecogniseScreenOfText(benchmark::State& state) {
  VorellPlatform::TesseractRecognizer reader({}, static_cast<int>(state.range(0)));
  const auto languages = programLanguages(reader);
  const auto warm = reader.recognize(VorellTest::textPage().image, languages);
  if (!std::holds_alternative<std::vector<Vorell::TextFragment>>(warm)) {
    state.SkipWithError("the reader could not start");
    return;
  }
  QString text;
  for (auto _ : state) {
    auto read = reader.recognize(VorellTest::textPage().image, languages);
    if (!std::holds_alternative<std::vector<Vorell::TextFragment>>(read)) {
      state.SkipWithError("the page could not be read");
      return;
    }
    text = Vorell::TextAssembly::assemble(std::get<std::vector<Vorell::TextFragment>>(read));
    benchmark::DoNotOptimize(text);
  }
  state.counters["wordsFound"] = VorellTest::wordsFound(text);
  state.SetLabel(libraryLanguages(languages));
  if (VorellTest::wordsFound(text) < fewestWordsFound)
    VorellTest::missGoal(state, "most of the page's words were not read");
}
BENCHMARK(BM_RecogniseScreenOfText)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The program's reading as the text capture runs it (the languages chosen, the reader shared by
// the program, the text assembled), beside one plain call of the library on the same picture
// in the same languages: a warm engine reading the whole page as a page, with its OpenMP teams
// held to one thread as the program holds them. Both read each iteration, in turn, so that
// both meet the same load; each is timed alone, and the words each found are checked. The
// program must be no slower, and use at most 1.5 times the library's processor time.
void BM_ReadingBesideTheLibrary(benchmark::State& state) {
  // The program's allocator keeps to one pool, which its reading threads share.
  VorellPlatform::limitAllocatorPools();
  auto reader = VorellPlatform::TextRecognizer::shared();
  const std::string ownLanguage = Vorell::RecognitionLanguages::own(Vorell::currentInterfaceLanguage());
  const auto languages = programLanguages(VorellPlatform::TesseractRecognizer());
  const std::string names = libraryLanguages(languages);
  const QImage& page = VorellTest::textPage().image;
  const QImage rgb = page.convertToFormat(QImage::Format_RGB888);
  omp_set_max_active_levels(0);
  tesseract::TessBaseAPI library;
  if (languages.empty() || library.Init(nullptr, names.c_str(), tesseract::OEM_LSTM_ONLY) != 0) {
    state.SkipWithError("the library could not start with the program's languages");
    return;
  }
  const auto readByLibrary = [&] {
    library.SetImage(rgb.constBits(), rgb.width(), rgb.height(), 3, static_cast<int>(rgb.bytesPerLine()));
    library.SetSourceResolution(96);
    library.SetPageSegMode(tesseract::PSM_AUTO);
    const std::unique_ptr<char[]> text(library.GetUTF8Text());
    library.Clear();
    return QString::fromUtf8(text ? text.get() : "");
  };
  const auto readByProgram = [&] {
    const auto read = Vorell::TextResults::recognizeText(Vorell::currentInterfaceLanguage().recognitionLanguages(),
                                                         page, *reader, ownLanguage);
    return std::holds_alternative<QString>(read) ? std::get<QString>(read) : QString();
  };
  // Both warm: the engines made and the models read before anything is timed.
  readByLibrary();
  readByProgram();

  double programSeconds = 0, programProcessor = 0, librarySeconds = 0, libraryProcessor = 0;
  double programWords = 1, libraryWords = 1;
  for (auto _ : state) {
    auto started = Clock::now();
    double processor = VorellTest::processSeconds();
    const QString byProgram = readByProgram();
    const double own = std::chrono::duration<double>(Clock::now() - started).count();
    programSeconds += own;
    programProcessor += VorellTest::processSeconds() - processor;
    state.SetIterationTime(own);

    started = Clock::now();
    processor = VorellTest::processSeconds();
    const QString byLibrary = readByLibrary();
    librarySeconds += std::chrono::duration<double>(Clock::now() - started).count();
    libraryProcessor += VorellTest::processSeconds() - processor;

    programWords = std::min(programWords, VorellTest::wordsFound(byProgram));
    libraryWords = std::min(libraryWords, VorellTest::wordsFound(byLibrary));
  }
  const double iterations = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["program_ms"] = programSeconds * 1000 / iterations;
  state.counters["program_cpu_ms"] = programProcessor * 1000 / iterations;
  state.counters["library_ms"] = librarySeconds * 1000 / iterations;
  state.counters["library_cpu_ms"] = libraryProcessor * 1000 / iterations;
  state.counters["program_words"] = programWords;
  state.counters["library_words"] = libraryWords;
  VorellTest::setToolProcessorSeconds(state, programProcessor);
  state.SetLabel(names + ", the whole page");
  if (programWords < fewestWordsFound || programWords + 0.02 < libraryWords) {
    VorellTest::missGoal(state, "the program read fewer of the page's words than the library (" +
                                    std::to_string(programWords) + " against " + std::to_string(libraryWords) + ")");
  } else if (programSeconds > librarySeconds) {
    VorellTest::missGoal(state, "the program's reading took longer than the library's call");
  } else if (programProcessor > 1.5 * libraryProcessor) {
    VorellTest::missGoal(state, "the program's reading used more than 1.5 times the library's processor time");
  }
}
BENCHMARK(BM_ReadingBesideTheLibrary)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

// The tesseract command on the same picture in the program's languages. Its OpenMP teams are
// held to one thread: on an idle machine that is as fast as its default, and on a busy one the
// default's spinning teams take many times longer. The CPU column is the command's own.
void BM_RecogniseScreenOfTextWithTheCommand(benchmark::State& state) {
  const QString program = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
  QTemporaryDir folder;
  const QString file = folder.filePath(QStringLiteral("page.png"));
  const QString output = folder.filePath(QStringLiteral("page"));
  if (program.isEmpty() || !VorellTest::textPage().image.save(file)) {
    state.SkipWithError("no tesseract command");
    return;
  }
  const std::string names = libraryLanguages(programLanguages(VorellPlatform::TesseractRecognizer()));
  qputenv("OMP_THREAD_LIMIT", "1");
  QString text;
  double processor = 0;
  for (auto _ : state) {
    const auto run =
        VorellTest::runProgram({program.toStdString(), file.toStdString(), output.toStdString(), "-l", names},
                               VorellTest::ProgramErrors::thrownAway);
    processor += run.processorSeconds;
    state.PauseTiming();
    QFile read(output + QStringLiteral(".txt"));
    text = run.succeeded && read.open(QIODevice::ReadOnly) ? QString::fromUtf8(read.readAll()) : QString();
    state.ResumeTiming();
  }
  qunsetenv("OMP_THREAD_LIMIT");
  VorellTest::setToolProcessorSeconds(state, processor);
  state.counters["wordsFound"] = VorellTest::wordsFound(text);
  state.SetLabel(names);
  if (VorellTest::wordsFound(text) < fewestWordsFound)
    VorellTest::missGoal(state, "most of the page's words were not read");
}
BENCHMARK(BM_RecogniseScreenOfTextWithTheCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
