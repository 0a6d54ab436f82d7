#include "VorellCore/Text/TextRecognitionError.h"

#include "VorellCore/Phrases/PhraseChooser.h"

namespace Vorell {

std::string message(TextRecognitionError error, InterfaceLanguage language) {
  switch (error) {
    case TextRecognitionError::readerUnavailable:
      return phrase("文字辨識引擎無法啟動", "The text reader could not be started", language);
    case TextRecognitionError::pictureUnreadable:
      return phrase("這張圖片無法讀取", "The picture could not be read", language);
  }
  return {};
}

}  // namespace Vorell
