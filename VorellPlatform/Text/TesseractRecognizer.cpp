#include "VorellPlatform/Text/TesseractRecognizer.h"

#include "VorellCore/Log/Log.h"
#include "VorellCore/Text/TextBands.h"
#include "VorellCore/Text/TextRuns.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>
#include <utility>

namespace VorellPlatform {

namespace {

struct Model {
  const char* code;
  const char* name;
};

constexpr std::array<Model, 8> models{{{"en-US", "eng"},
                                       {"zh-Hant", "chi_tra"},
                                       {"zh-Hans", "chi_sim"},
                                       {"ja-JP", "jpn"},
                                       {"ko-KR", "kor"},
                                       {"de-DE", "deu"},
                                       {"fr-FR", "fra"},
                                       {"es-ES", "spa"}}};

// Words the reader is this unsure of are specks and texture, not text.
constexpr float leastWordConfidence = 20;
// Screens are pictured at about this many dots per inch for each point of scale.
constexpr int screenDotsPerInch = 96;

// Tesseract spreads each line over an OpenMP team of its own. The bands already keep
// every core busy, and the extra teams spin while they wait (on a loaded machine a page
// then takes minutes), so each engine reads on its own thread only. The limit belongs
// to the calling thread, so every thread that reads sets it.
void readWithoutTeams() {
  thread_local const bool limited = [] {
    omp_set_max_active_levels(0);
    return true;
  }();
  (void)limited;
}

std::string modelsFor(const std::vector<std::string>& languages) {
  std::string joined;
  for (const auto& language : languages) {
    const std::string name = TesseractRecognizer::modelName(language);
    if (name.empty()) continue;
    if (!joined.empty()) joined += '+';
    joined += name;
  }
  return joined.empty() ? std::string("eng") : joined;
}

// The runs of one band, their boxes in the whole picture's rows.
std::vector<Vorell::TextRuns::Run> readBand(tesseract::TessBaseAPI& engine, const QImage& picture,
                                            const Vorell::TextBands::Band& band) {
  engine.SetImage(picture.constScanLine(band.top), picture.width(), band.bottom - band.top, 3,
                  static_cast<int>(picture.bytesPerLine()));
  engine.SetSourceResolution(screenDotsPerInch);
  std::vector<Vorell::TextRuns::Run> runs;
  if (engine.Recognize(nullptr) != 0) {
    engine.Clear();
    return runs;
  }
  std::unique_ptr<tesseract::ResultIterator> iterator(engine.GetIterator());
  std::vector<Vorell::TextRuns::Run> line;
  const auto endLine = [&] {
    for (auto& run : Vorell::TextRuns::fromWords(line)) runs.push_back(std::move(run));
    line.clear();
  };
  if (iterator) {
    do {
      if (iterator->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) endLine();
      const std::unique_ptr<char[]> text(iterator->GetUTF8Text(tesseract::RIL_WORD));
      if (!text || iterator->Confidence(tesseract::RIL_WORD) < leastWordConfidence) continue;
      const QString word = QString::fromUtf8(text.get()).trimmed();
      int left = 0, top = 0, right = 0, bottom = 0;
      if (word.isEmpty() || !iterator->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom)) continue;
      line.push_back({word, QRect(left, band.top + top, right - left, bottom - top)});
    } while (iterator->Next(tesseract::RIL_WORD));
  }
  endLine();
  engine.Clear();
  return runs;
}

}  // namespace

std::shared_ptr<TextRecognizer> TextRecognizer::shared() {
  static const std::shared_ptr<TesseractRecognizer> recognizer = [] {
    auto made = std::make_shared<TesseractRecognizer>();
    // Tesseract's own caches go with the other statics at exit and complain of engines
    // still holding them, so the engines go first, with the application.
    qAddPostRoutine([] { recognizer->dropEngines(); });
    return made;
  }();
  return recognizer;
}

TesseractRecognizer::TesseractRecognizer(QString dataFolder, int threads)
    : dataFolder_(dataFolder.isEmpty() ? defaultDataFolder() : std::move(dataFolder)),
      threads_(threads > 0 ? threads : std::max(1, QThread::idealThreadCount())) {}

TesseractRecognizer::~TesseractRecognizer() = default;

std::string TesseractRecognizer::modelName(const std::string& languageCode) {
  for (const auto& model : models) {
    if (languageCode == model.code) return model.name;
  }
  return {};
}

QString TesseractRecognizer::defaultDataFolder() {
  const QByteArray prefix = qgetenv("TESSDATA_PREFIX");
  if (!prefix.isEmpty()) return QString::fromLocal8Bit(prefix);
  return QStringLiteral("/usr/share/tesseract-ocr/5/tessdata");
}

std::vector<std::string> TesseractRecognizer::supportedLanguages() const {
  const QDir folder(dataFolder_);
  std::vector<std::string> supported;
  if (!folder.exists()) return supported;
  for (const auto& model : models) {
    if (folder.exists(QString::fromLatin1(model.name) + QStringLiteral(".traineddata"))) {
      supported.emplace_back(model.code);
    }
  }
  return supported;
}

void TesseractRecognizer::dropEngines() {
  std::lock_guard lock(mutex_);
  idle_.clear();
}

int TesseractRecognizer::enginesMade() const {
  std::lock_guard lock(mutex_);
  return enginesMade_;
}

TesseractRecognizer::Engine TesseractRecognizer::takeEngine(const std::string& modelList) {
  {
    std::lock_guard lock(mutex_);
    auto& idle = idle_[modelList];
    if (!idle.empty()) {
      Engine engine = std::move(idle.back());
      idle.pop_back();
      return engine;
    }
  }
  auto engine = std::make_unique<tesseract::TessBaseAPI>();
  const QByteArray folder = dataFolder_.toLocal8Bit();
  if (engine->Init(folder.constData(), modelList.c_str(), tesseract::OEM_LSTM_ONLY) != 0) {
    Vorell::log("text: the reader could not start with " + modelList);
    return nullptr;
  }
  engine->SetPageSegMode(tesseract::PSM_AUTO);
  std::lock_guard lock(mutex_);
  ++enginesMade_;
  return engine;
}

void TesseractRecognizer::giveBack(const std::string& modelList, Engine engine) {
  if (!engine) return;
  std::lock_guard lock(mutex_);
  idle_[modelList].push_back(std::move(engine));
}

TextRecognizer::Result TesseractRecognizer::recognize(const QImage& picture,
                                                      const std::vector<std::string>& languages) {
  if (picture.isNull()) return Vorell::TextRecognitionError::pictureUnreadable;
  const QImage image = picture.convertToFormat(QImage::Format_RGB888);
  if (image.isNull()) return Vorell::TextRecognitionError::pictureUnreadable;
  const std::string modelList = modelsFor(languages);
  const auto bands = Vorell::TextBands::split(Vorell::TextBands::blankRows(image), threads_);

  std::vector<std::vector<Vorell::TextRuns::Run>> read(bands.size());
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  const auto work = [&] {
    readWithoutTeams();
    Engine engine = takeEngine(modelList);
    if (!engine) {
      failed = true;
      return;
    }
    for (std::size_t index = next++; index < bands.size(); index = next++) {
      read[index] = readBand(*engine, image, bands[index]);
    }
    giveBack(modelList, std::move(engine));
  };
  const std::size_t workers = std::min(bands.size(), static_cast<std::size_t>(threads_));
  std::vector<std::thread> threads;
  for (std::size_t index = 1; index < workers; ++index) threads.emplace_back(work);
  work();
  for (auto& thread : threads) thread.join();
  if (failed) return Vorell::TextRecognitionError::readerUnavailable;

  const double width = image.width();
  const double height = image.height();
  std::vector<Vorell::TextFragment> fragments;
  for (const auto& band : read) {
    for (const auto& run : band) {
      const QRectF box(run.box.x() / width, (height - run.box.y() - run.box.height()) / height, run.box.width() / width,
                       run.box.height() / height);
      fragments.push_back(Vorell::TextFragment{run.text, box});
    }
  }
  return fragments;
}

}  // namespace VorellPlatform
