#pragma once

#include "VorellPlatform/Text/TextRecognizer.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tesseract {
class TessBaseAPI;
}

namespace VorellPlatform {

// Text recognition with Tesseract, whose library (with Leptonica, curl and what they bring) is
// opened at the first reading. Engines are made per language set on first use and
// kept warm for a while after the last reading; a large picture is cut into bands between
// its lines of text, and the bands are read in parallel, one engine each.
class TesseractRecognizer final : public TextRecognizer {
public:
  // An engine holds its models, 70 MB and more for Chinese beside English, and a reading
  // uses one per core: they go this long after the last reading ends.
  static constexpr std::chrono::milliseconds keptWarm{30000};

  // dataFolder holds the language files ("eng.traineddata"); empty for Tesseract's own.
  explicit TesseractRecognizer(QString dataFolder = {}, int threads = 0, std::chrono::milliseconds keepWarm = keptWarm);
  ~TesseractRecognizer() override;
  TesseractRecognizer(const TesseractRecognizer&) = delete;
  TesseractRecognizer& operator=(const TesseractRecognizer&) = delete;

  std::vector<std::string> supportedLanguages() const override;
  Result recognize(const QImage& picture, const std::vector<std::string>& languages) override;
  // A reading that needs an engine while this one is made waits for it.
  void prepare(const std::vector<std::string>& languages) override;

  // The language file's name for a language code ("ja-JP" is "jpn"); empty when none.
  static std::string modelName(const std::string& languageCode);
  // The folder Tesseract reads its language files from when none is given.
  static QString defaultDataFolder();
  // Lets go of the idle engines; readings under way keep theirs.
  void dropEngines();
  // Engines made so far, idle or at work.
  int enginesMade() const;
  // Engines kept warm between readings.
  int enginesKept() const;
  // Engines being made ahead of a reading.
  int enginesPreparing() const;

private:
  struct EngineDeleter {
    void operator()(tesseract::TessBaseAPI* engine) const;
  };
  using Engine = std::unique_ptr<tesseract::TessBaseAPI, EngineDeleter>;
  // A warm or new engine for the models; none, with `missing` filled, when some would not load.
  Engine takeEngine(const std::vector<std::string>& names, std::vector<std::string>& missing);
  void giveBack(const std::string& models, Engine engine);
  // Lets go of the kept engines once no reading has used them for the warm time.
  void dropWhenCold(std::stop_token stop);

  QString dataFolder_;
  int threads_;
  mutable std::mutex mutex_;
  std::map<std::string, std::vector<Engine>> idle_;
  // Engines being made ahead of a reading, by model list.
  std::map<std::string, int> preparing_;
  std::condition_variable prepared_;
  int enginesMade_ = 0;
  std::chrono::milliseconds keepWarm_;
  int readings_ = 0;
  std::chrono::steady_clock::time_point lastReading_;
  std::condition_variable_any readingEnded_;
  // Declared last: stopped and joined before the engines go.
  std::jthread dropper_;
};

}  // namespace VorellPlatform
