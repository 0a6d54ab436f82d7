#pragma once

#include "VorellPlatform/Text/TextRecognizer.h"

#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace tesseract {
class TessBaseAPI;
}

namespace VorellPlatform {

// Text recognition with Tesseract. Engines are made per language set on first use and
// kept warm; a large picture is cut into bands between its lines of text, and the
// bands are read in parallel, one engine each.
class TesseractRecognizer final : public TextRecognizer {
public:
  // dataFolder holds the language files ("eng.traineddata"); empty for Tesseract's own.
  explicit TesseractRecognizer(QString dataFolder = {}, int threads = 0);
  ~TesseractRecognizer() override;
  TesseractRecognizer(const TesseractRecognizer&) = delete;
  TesseractRecognizer& operator=(const TesseractRecognizer&) = delete;

  std::vector<std::string> supportedLanguages() const override;
  Result recognize(const QImage& picture, const std::vector<std::string>& languages) override;

  // The language file's name for a language code ("ja-JP" is "jpn"); empty when none.
  static std::string modelName(const std::string& languageCode);
  // The folder Tesseract reads its language files from when none is given.
  static QString defaultDataFolder();
  // Lets go of the idle engines; readings under way keep theirs.
  void dropEngines();
  // Engines made so far, idle or at work.
  int enginesMade() const;

private:
  using Engine = std::unique_ptr<tesseract::TessBaseAPI>;
  // A warm or new engine for the models; none, with `missing` filled, when some would not load.
  Engine takeEngine(const std::vector<std::string>& names, std::vector<std::string>& missing);
  void giveBack(const std::string& models, Engine engine);

  QString dataFolder_;
  int threads_;
  mutable std::mutex mutex_;
  std::map<std::string, std::vector<Engine>> idle_;
  int enginesMade_ = 0;
};

}  // namespace VorellPlatform
