#include "VorellPlatform/Text/TesseractRecognizer.h"

#include "VorellCore/Log/Log.h"
#include "VorellCore/Text/TextBands.h"
#include "VorellCore/Text/TextRuns.h"
#include "VorellPlatform/Process/FreeMemory.h"
#include "VorellPlatform/Process/LateLibraries.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <tesseract/capi.h>

#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>
#include <utility>

// Making an engine read a table of look-alike characters into each of its languages, four
// fifths of the making (0.35 of 0.45 s for Traditional Chinese and English), though only the
// older engine, never started here, looks at it: what is read is the same without it. The
// library calls this through its symbol table, so the program's empty one, put in the
// program's own table by the build, stands in for the library's.
namespace tesseract {
class UnicharAmbigs {
public:
  void LoadUniversal(const UNICHARSET& encoderSet, UNICHARSET* unicharset);
};
void UnicharAmbigs::LoadUniversal(const UNICHARSET& /*encoderSet*/, UNICHARSET* /*unicharset*/) {}
}  // namespace tesseract

namespace VorellPlatform {

namespace Tesseract {

#define VORELL_TEXT(value) #value
#define VORELL_NUMBER_TEXT(value) VORELL_TEXT(value)

LateLibraries& library() {
  static LateLibraries opened({"libtesseract.so." VORELL_NUMBER_TEXT(TESSERACT_MAJOR_VERSION)},
                              "reading text needs Tesseract's library installed");
  return opened;
}

#undef VORELL_NUMBER_TEXT
#undef VORELL_TEXT

void* function(const char* name) {
  return library().function(name);
}

}  // namespace Tesseract

namespace {

// Tesseract's C calls, each bound at its first call; OpenMP's comes along with Tesseract.
#define VORELL_TESSERACT_CALL(name) const LateFunction<&Tesseract::function, decltype(::name)> name{#name};
VORELL_TESSERACT_CALL(TessBaseAPICreate)
VORELL_TESSERACT_CALL(TessBaseAPIDelete)
VORELL_TESSERACT_CALL(TessBaseAPIInit2)
VORELL_TESSERACT_CALL(TessBaseAPIGetLoadedLanguagesAsVector)
VORELL_TESSERACT_CALL(TessDeleteTextArray)
VORELL_TESSERACT_CALL(TessDeleteText)
VORELL_TESSERACT_CALL(TessBaseAPISetPageSegMode)
VORELL_TESSERACT_CALL(TessBaseAPIRecognize)
VORELL_TESSERACT_CALL(TessBaseAPIGetIterator)
VORELL_TESSERACT_CALL(TessBaseAPISetImage)
VORELL_TESSERACT_CALL(TessBaseAPISetSourceResolution)
VORELL_TESSERACT_CALL(TessBaseAPIClear)
VORELL_TESSERACT_CALL(TessResultIteratorDelete)
VORELL_TESSERACT_CALL(TessResultIteratorGetPageIteratorConst)
VORELL_TESSERACT_CALL(TessResultIteratorGetUTF8Text)
VORELL_TESSERACT_CALL(TessResultIteratorNext)
VORELL_TESSERACT_CALL(TessPageIteratorIsAtBeginningOf)
VORELL_TESSERACT_CALL(TessPageIteratorBoundingBox)
VORELL_TESSERACT_CALL(omp_set_max_active_levels)
#undef VORELL_TESSERACT_CALL

struct TextDeleter {
  void operator()(char* text) const { TessDeleteText(text); }
};
using Text = std::unique_ptr<char, TextDeleter>;

struct IteratorDeleter {
  void operator()(TessResultIterator* iterator) const { TessResultIteratorDelete(iterator); }
};

struct Model {
  const char* code;
  const char* name;
  const char* package;
};

constexpr std::array<Model, 8> models{{{"en-US", "eng", "tesseract-ocr-eng"},
                                       {"zh-Hant", "chi_tra", "tesseract-ocr-chi-tra"},
                                       {"zh-Hans", "chi_sim", "tesseract-ocr-chi-sim"},
                                       {"ja-JP", "jpn", "tesseract-ocr-jpn"},
                                       {"ko-KR", "kor", "tesseract-ocr-kor"},
                                       {"de-DE", "deu", "tesseract-ocr-deu"},
                                       {"fr-FR", "fra", "tesseract-ocr-fra"},
                                       {"es-ES", "spa", "tesseract-ocr-spa"}}};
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

const Model* modelFor(const std::string& nameOrCode) {
  for (const auto& model : models) {
    if (nameOrCode == model.name || nameOrCode == model.code) return &model;
  }
  return nullptr;
}

std::vector<std::string> modelsFor(const std::vector<std::string>& languages) {
  std::vector<std::string> names;
  for (const auto& language : languages) {
    const std::string name = TesseractRecognizer::modelName(language);
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  if (names.empty()) names.emplace_back("eng");
  return names;
}

std::string joined(const std::vector<std::string>& names) {
  std::string list;
  for (const auto& name : names) list += (list.empty() ? "" : "+") + name;
  return list;
}

Vorell::TextRecognitionError missingModels(const std::vector<std::string>& names) {
  std::vector<Vorell::TextRecognitionError::MissingLanguage> missing;
  for (const auto& name : names) {
    const Model* model = modelFor(name);
    missing.push_back(model ? Vorell::TextRecognitionError::MissingLanguage{model->code, model->package}
                            : Vorell::TextRecognitionError::MissingLanguage{name, "tesseract-ocr-" + name});
  }
  return {Vorell::TextRecognitionError::languageDataMissing, std::move(missing)};
}

// The words of the line the iterator is at the start of, each marked with whether the
// reader wrote a blank before it: the line's own text holds the reader's spacing, which
// the words alone do not. False once the page has no more words.
bool readLine(TessResultIterator* iterator, int bandTop, std::vector<Vorell::TextRuns::Run>& words) {
  const TessPageIterator* page = TessResultIteratorGetPageIteratorConst(iterator);
  const Text lineText(TessResultIteratorGetUTF8Text(iterator, tesseract::RIL_TEXTLINE));
  const QString line = lineText ? QString::fromUtf8(lineText.get()) : QString();
  qsizetype cursor = 0;
  bool more = false;
  do {
    const Text text(TessResultIteratorGetUTF8Text(iterator, tesseract::RIL_WORD));
    const QString word = text ? QString::fromUtf8(text.get()).trimmed() : QString();
    int left = 0, top = 0, right = 0, bottom = 0;
    if (word.isEmpty() || !TessPageIteratorBoundingBox(page, tesseract::RIL_WORD, &left, &top, &right, &bottom))
      continue;
    const qsizetype at = line.indexOf(word, cursor);
    bool blankBefore = true;
    if (at >= 0) {
      blankBefore = cursor == 0 || at > cursor;
      cursor = at + word.size();
    }
    words.push_back({word, QRect(left, bandTop + top, right - left, bottom - top), blankBefore});
  } while ((more = TessResultIteratorNext(iterator, tesseract::RIL_WORD)) &&
           !TessPageIteratorIsAtBeginningOf(page, tesseract::RIL_TEXTLINE));
  return more;
}

std::vector<Vorell::TextRuns::Run> readWith(TessBaseAPI* engine, TessPageSegMode mode, int bandTop) {
  TessBaseAPISetPageSegMode(engine, mode);
  std::vector<Vorell::TextRuns::Run> runs;
  if (TessBaseAPIRecognize(engine, nullptr) != 0) return runs;
  const std::unique_ptr<TessResultIterator, IteratorDeleter> iterator(TessBaseAPIGetIterator(engine));
  if (!iterator) return runs;
  for (bool more = true; more;) {
    std::vector<Vorell::TextRuns::Run> words;
    more = readLine(iterator.get(), bandTop, words);
    for (auto& run : Vorell::TextRuns::fromWords(words)) runs.push_back(std::move(run));
  }
  return runs;
}

// The runs of one band, their boxes in the whole picture's rows. A band of one line is read
// as one block: the page layout analysis loses short lines, or a line's first word, that the
// block reading keeps. A band the layout analysis finds nothing in is read again as one block.
std::vector<Vorell::TextRuns::Run> readBand(TessBaseAPI* engine, const QImage& picture, const std::vector<bool>& blank,
                                            const Vorell::TextBands::Band& band) {
  const auto read = [&](TessPageSegMode mode) {
    TessBaseAPISetImage(engine, picture.constScanLine(band.top), picture.width(), band.bottom - band.top, 3,
                        static_cast<int>(picture.bytesPerLine()));
    TessBaseAPISetSourceResolution(engine, screenDotsPerInch);
    auto runs = readWith(engine, mode, band.top);
    TessBaseAPIClear(engine);
    return runs;
  };
  std::vector<Vorell::TextRuns::Run> runs;
  const int lines = Vorell::TextBands::lineCount(blank, band);
  if (lines > 1) runs = read(tesseract::PSM_AUTO);
  if (runs.empty() && lines > 0) runs = read(tesseract::PSM_SINGLE_BLOCK);
  return runs;
}

}  // namespace

void TesseractRecognizer::EngineDeleter::operator()(tesseract::TessBaseAPI* engine) const {
  TessBaseAPIDelete(engine);
}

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

TesseractRecognizer::TesseractRecognizer(QString dataFolder, int threads, std::chrono::milliseconds keepWarm)
    : dataFolder_(dataFolder.isEmpty() ? defaultDataFolder() : std::move(dataFolder)),
      threads_(threads > 0 ? threads : std::max(1, QThread::idealThreadCount())),
      keepWarm_(keepWarm),
      dropper_([this](std::stop_token stop) { dropWhenCold(std::move(stop)); }) {}

TesseractRecognizer::~TesseractRecognizer() {
  dropper_.request_stop();
  if (dropper_.joinable()) dropper_.join();
}

void TesseractRecognizer::dropWhenCold(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (!stop.stop_requested()) {
    const auto kept = [this] {
      return std::any_of(idle_.begin(), idle_.end(), [](const auto& entry) { return !entry.second.empty(); });
    };
    if (readings_ > 0 || !kept()) {
      readingEnded_.wait(lock, stop, [&] { return readings_ == 0 && kept(); });
      continue;
    }
    if (readingEnded_.wait_until(lock, stop, lastReading_ + keepWarm_, [&] { return readings_ > 0; })) continue;
    if (stop.stop_requested() || std::chrono::steady_clock::now() < lastReading_ + keepWarm_) continue;
    auto cold = std::move(idle_);
    idle_.clear();
    lock.unlock();
    cold.clear();
    // The models' memory goes back to the system, not only to the allocator's pool.
    returnFreeMemory();
    lock.lock();
  }
}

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

int TesseractRecognizer::enginesKept() const {
  std::lock_guard lock(mutex_);
  int kept = 0;
  for (const auto& [list, engines] : idle_) kept += static_cast<int>(engines.size());
  return kept;
}

int TesseractRecognizer::enginesPreparing() const {
  std::lock_guard lock(mutex_);
  int preparing = 0;
  for (const auto& [list, count] : preparing_) preparing += count;
  return preparing;
}

TesseractRecognizer::Engine TesseractRecognizer::takeEngine(const std::vector<std::string>& names,
                                                            std::vector<std::string>& missing) {
  const std::string modelList = joined(names);
  {
    std::unique_lock lock(mutex_);
    // One being made ahead is nearer ready than a new one.
    prepared_.wait(lock, [&] { return !idle_[modelList].empty() || preparing_[modelList] == 0; });
    auto& idle = idle_[modelList];
    if (!idle.empty()) {
      Engine engine = std::move(idle.back());
      idle.pop_back();
      return engine;
    }
  }
  Engine engine(TessBaseAPICreate());
  const QByteArray folder = dataFolder_.toLocal8Bit();
  if (!engine || TessBaseAPIInit2(engine.get(), folder.constData(), modelList.c_str(), tesseract::OEM_LSTM_ONLY) != 0) {
    Vorell::log("text: the reader could not start with " + modelList);
    missing = names;
    return nullptr;
  }
  // A damaged model among good ones is left out without a word, and the rest read on.
  std::vector<std::string> loaded;
  if (char** languages = TessBaseAPIGetLoadedLanguagesAsVector(engine.get())) {
    for (char** language = languages; *language; ++language) loaded.emplace_back(*language);
    TessDeleteTextArray(languages);
  }
  for (const auto& name : names) {
    if (std::find(loaded.begin(), loaded.end(), name) == loaded.end()) missing.push_back(name);
  }
  {
    std::lock_guard lock(mutex_);
    ++enginesMade_;
  }
  if (!missing.empty()) {
    Vorell::log("text: these text models did not load: " + joined(missing));
    // What did load reads as well as a reader made for it alone.
    giveBack(joined(loaded), std::move(engine));
    return nullptr;
  }
  return engine;
}

void TesseractRecognizer::prepare(const std::vector<std::string>& languages) {
  const auto names = modelsFor(languages);
  const std::string modelList = joined(names);
  {
    std::lock_guard lock(mutex_);
    if (!idle_[modelList].empty() || preparing_[modelList] > 0) return;
    ++preparing_[modelList];
  }
  readWithoutTeams();
  Engine engine;
  {
    // Taken as a reading would, but past the wait for engines in the making: it is the one.
    Engine made(TessBaseAPICreate());
    const QByteArray folder = dataFolder_.toLocal8Bit();
    std::size_t loaded = 0;
    if (made && TessBaseAPIInit2(made.get(), folder.constData(), modelList.c_str(), tesseract::OEM_LSTM_ONLY) == 0) {
      if (char** loadedNames = TessBaseAPIGetLoadedLanguagesAsVector(made.get())) {
        for (char** name = loadedNames; *name; ++name) ++loaded;
        TessDeleteTextArray(loadedNames);
      }
      std::lock_guard lock(mutex_);
      ++enginesMade_;
    }
    // A reading finds out itself, and says, which models did not load.
    if (loaded == names.size()) engine = std::move(made);
  }
  {
    std::lock_guard lock(mutex_);
    --preparing_[modelList];
    if (engine) idle_[modelList].push_back(std::move(engine));
    // Kept warm from now, as after a reading.
    lastReading_ = std::chrono::steady_clock::now();
  }
  prepared_.notify_all();
  readingEnded_.notify_all();
}

void TesseractRecognizer::giveBack(const std::string& modelList, Engine engine) {
  if (!engine) return;
  std::lock_guard lock(mutex_);
  idle_[modelList].push_back(std::move(engine));
}

TextRecognizer::Result TesseractRecognizer::recognize(const QImage& picture,
                                                      const std::vector<std::string>& languages) {
  if (picture.isNull()) return Vorell::TextRecognitionError::pictureUnreadable;
  {
    std::lock_guard lock(mutex_);
    ++readings_;
  }
  // Engines given back during this reading stay warm until a while after it ends.
  struct Ended {
    TesseractRecognizer& reader;
    ~Ended() {
      {
        std::lock_guard lock(reader.mutex_);
        --reader.readings_;
        reader.lastReading_ = std::chrono::steady_clock::now();
      }
      reader.readingEnded_.notify_all();
    }
  } ended{*this};
  // The log names what is missing.
  if (Tesseract::library().load()) return Vorell::TextRecognitionError::readerUnavailable;
  const auto started = std::chrono::steady_clock::now();
  const auto since = [&started] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  };
  const QImage image = picture.convertToFormat(QImage::Format_RGB888);
  if (image.isNull()) return Vorell::TextRecognitionError::pictureUnreadable;
  const auto names = modelsFor(languages);
  const std::string modelList = joined(names);
  std::vector<std::string> missing;
  readWithoutTeams();
  Engine first = takeEngine(names, missing);
  if (!first) return missingModels(missing);
  const auto firstEngine = since();
  const std::vector<bool> blank = Vorell::TextBands::blankRows(image);
  const auto bands = Vorell::TextBands::split(blank, threads_);

  std::vector<std::vector<Vorell::TextRuns::Run>> read(bands.size());
  std::atomic<std::size_t> next{0};
  // When each engine was ready and each band read, for the details log.
  std::vector<long long> bandsRead(bands.size(), 0);
  std::mutex engineTimes;
  long long lastEngine = firstEngine;
  int engines = 0;
  const auto work = [&](Engine engine) {
    readWithoutTeams();
    std::vector<std::string> unloaded;
    if (!engine) engine = takeEngine(names, unloaded);
    // The first engine reads every band no other takes, so one that cannot be made now (a
    // model damaged since, no memory) only makes the reading slower.
    if (!engine) return;
    {
      std::lock_guard lock(engineTimes);
      lastEngine = std::max<long long>(lastEngine, since());
      ++engines;
    }
    for (std::size_t index = next++; index < bands.size(); index = next++) {
      read[index] = readBand(engine.get(), image, blank, bands[index]);
      bandsRead[index] = since();
    }
    giveBack(modelList, std::move(engine));
  };
  const std::size_t workers = std::min(bands.size(), static_cast<std::size_t>(threads_));
  std::vector<std::thread> threads;
  for (std::size_t index = 1; index < workers; ++index) threads.emplace_back(work, nullptr);
  work(std::move(first));
  for (auto& thread : threads) thread.join();
  if (Vorell::logsDetailsFlag() && !bands.empty()) {
    const auto [soonest, latest] = std::minmax_element(bandsRead.begin(), bandsRead.end());
    Vorell::logDetail("text: " + std::to_string(image.width()) + "x" + std::to_string(image.height()) + " read in " +
                      std::to_string(since()) + " ms, " + std::to_string(bands.size()) + " bands on " +
                      std::to_string(engines) + " engines: the first ready at " + std::to_string(firstEngine) +
                      " ms, the last at " + std::to_string(lastEngine) + " ms, the bands done between " +
                      std::to_string(*soonest) + " and " + std::to_string(*latest) + " ms");
  }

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
