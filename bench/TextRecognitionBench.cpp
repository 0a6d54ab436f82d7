#include "VorellCore/Text/TextAssembly.h"
#include "VorellPlatform/Text/TesseractRecognizer.h"

#include <QDir>
#include <QFont>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <variant>

namespace {

// A full 1080p screen of interface text: two columns of 28 lines of 17-pixel words.
struct Page {
  QImage image;
  QStringList words;
};

const Page& page() {
  static const Page made = [] {
    const QStringList vocabulary =
        QStringLiteral(
            "capture window screen text editor library settings record video folder picture share copy paste select "
            "area language button panel sidebar list content open close save export import quick brown fox jumps")
            .split(u' ');
    QRandomGenerator random(7);
    Page result{QImage(1920, 1080, QImage::Format_RGB32), {}};
    result.image.fill(QColor(248, 248, 248));
    QPainter painter(&result.image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(17);
    painter.setFont(font);
    painter.setPen(QColor(25, 25, 25));
    for (int column = 0; column < 2; ++column) {
      for (int line = 0; line < 28; ++line) {
        QStringList words;
        const int count = 8 + random.bounded(6);
        for (int index = 0; index < count; ++index) words << vocabulary[random.bounded(vocabulary.size())];
        painter.drawText(20 + column * 960, 40 + line * 36, words.join(u' '));
        result.words << words;
      }
    }
    return result;
  }();
  return made;
}

// How many of the page's words were read, each word counted at most as often as it is there.
double wordsFound(const QString& text) {
  std::map<QString, int> wanted;
  for (const auto& word : page().words) ++wanted[word];
  int found = 0;
  for (const auto& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
    if (auto it = wanted.find(word); it != wanted.end() && it->second > 0) {
      --it->second;
      ++found;
    }
  }
  return double(found) / double(page().words.size());
}

// The program's road: the warm reader, bands read in parallel, the lines assembled.
void BM_RecogniseScreenOfText(benchmark::State& state) {
  VorellPlatform::TesseractRecognizer reader({}, static_cast<int>(state.range(0)));
  const auto warm = reader.recognize(page().image, {"en-US"});
  if (!std::holds_alternative<std::vector<Vorell::TextFragment>>(warm)) {
    state.SkipWithError("the reader could not start");
    return;
  }
  QString text;
  for (auto _ : state) {
    auto read = reader.recognize(page().image, {"en-US"});
    text = Vorell::TextAssembly::assemble(std::get<std::vector<Vorell::TextFragment>>(read));
    benchmark::DoNotOptimize(text);
  }
  state.counters["wordsFound"] = wordsFound(text);
}
BENCHMARK(BM_RecogniseScreenOfText)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The tesseract command on the same picture. Its OpenMP teams are held to one thread:
// on an idle machine that is as fast as its default, and on a busy one the default's
// spinning teams take many times longer.
void BM_RecogniseScreenOfTextWithTheCommand(benchmark::State& state) {
  const QString program = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
  QTemporaryDir folder;
  const QString file = folder.filePath(QStringLiteral("page.png"));
  if (program.isEmpty() || !page().image.save(file)) {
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
  state.counters["wordsFound"] = wordsFound(text);
}
BENCHMARK(BM_RecogniseScreenOfTextWithTheCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
