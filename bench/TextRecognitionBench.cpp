#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Text/RecognitionLanguages.h"
#include "VorellCore/Text/TextAssembly.h"
#include "VorellPlatform/Text/TesseractRecognizer.h"
#include "tests/Support/TextPage.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>
#include <variant>

namespace {

// Fewer of the page's words than this read back means the reading went wrong.
constexpr double fewestWordsFound = 0.5;

// The program's road: the warm reader, bands read in parallel, the lines assembled, in the
// languages the program reads (Traditional Chinese and English where their data is installed).
void BM_RecogniseScreenOfText(benchmark::State& state) {
  VorellPlatform::TesseractRecognizer reader({}, static_cast<int>(state.range(0)));
  const auto languages = Vorell::RecognitionLanguages::choose(Vorell::currentInterfaceLanguage().recognitionLanguages(),
                                                              reader.supportedLanguages());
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
  std::string label;
  for (const auto& language : languages) label += (label.empty() ? "" : "+") + language;
  state.SetLabel(label);
  if (VorellTest::wordsFound(text) < fewestWordsFound) state.SkipWithError("most of the page's words were not read");
}
BENCHMARK(BM_RecogniseScreenOfText)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The tesseract command on the same picture. Its OpenMP teams are held to one thread:
// on an idle machine that is as fast as its default, and on a busy one the default's
// spinning teams take many times longer.
void BM_RecogniseScreenOfTextWithTheCommand(benchmark::State& state) {
  const QString program = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
  QTemporaryDir folder;
  const QString file = folder.filePath(QStringLiteral("page.png"));
  if (program.isEmpty() || !VorellTest::textPage().image.save(file)) {
    state.SkipWithError("no tesseract command");
    return;
  }
  QString text;
  for (auto _ : state) {
    QProcess command;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    command.setProcessEnvironment(environment);
    command.start(program, {file, QStringLiteral("stdout"), QStringLiteral("-l"), QStringLiteral("eng")});
    command.waitForFinished(-1);
    text = QString::fromUtf8(command.readAllStandardOutput());
    benchmark::DoNotOptimize(text);
  }
  state.counters["wordsFound"] = VorellTest::wordsFound(text);
  if (VorellTest::wordsFound(text) < fewestWordsFound) state.SkipWithError("most of the page's words were not read");
}
BENCHMARK(BM_RecogniseScreenOfTextWithTheCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
