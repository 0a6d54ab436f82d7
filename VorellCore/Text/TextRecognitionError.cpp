#include "VorellCore/Text/TextRecognitionError.h"

#include "VorellCore/Phrases/PhraseChooser.h"

namespace Vorell {

namespace {

// The language's own name where the interface speaks it ("ja-JP" is 日本語), else its code.
std::string languageName(const std::string& code) {
  for (const auto language : InterfaceLanguage::allCases()) {
    const std::string own = language.code();
    if (code == own || code.starts_with(own + "-")) return language.nativeName();
  }
  return code;
}

}  // namespace

std::string message(const TextRecognitionError& error, InterfaceLanguage language) {
  switch (error.kind) {
    case TextRecognitionError::readerUnavailable:
      return phrase("文字辨識引擎無法啟動", "The text reader could not be started", language);
    case TextRecognitionError::pictureUnreadable:
      return phrase("這張圖片無法讀取", "The picture could not be read", language);
    case TextRecognitionError::languageDataMissing: {
      std::string names;
      std::string packages;
      for (const auto& missing : error.missing) {
        names += (names.empty() ? "" : ", ") + languageName(missing.code);
        packages += (packages.empty() ? "" : " ") + missing.package;
      }
      // A language's own name meets the Chinese and Japanese words around it without a blank.
      return phrase(names + "的文字模型不見了或已損壞。請安裝 " + packages + " 後再試一次。",
                    "The text models for " + names + " are missing or damaged. Install " + packages + " and try again.",
                    language);
    }
  }
  return {};
}

}  // namespace Vorell
