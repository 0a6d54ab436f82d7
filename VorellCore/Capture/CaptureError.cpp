/*
 * Turns a capture failure into words for the user: the error picks a pair of texts, and the
 * interface language then picks one of the two.
 */
#include "VorellCore/Capture/CaptureError.h"

#include "VorellCore/Phrases/PhraseChooser.h"

namespace Vorell {

CaptureErrorText::Texts CaptureErrorText::texts(CaptureError error) {
  switch (error) {
    case CaptureError::displayNotFound:
      return {"找不到要擷取的螢幕", "The screen to capture was not found"};
    case CaptureError::windowNotFound:
      return {"找不到要擷取的視窗，它可能已經關閉", "The window to capture was not found; it may have been closed"};
    case CaptureError::encodingFailed:
      return {"無法把圖片轉成 PNG", "The picture could not be made into a PNG"};
  }
  // Reached only by a value outside the enumeration, since every enumerator returns above; both
  // texts are then empty.
  return {"", ""};
}

std::string message(CaptureError error, InterfaceLanguage language) {
  const auto pair = CaptureErrorText::texts(error);
  return phrase(pair.traditionalChinese, pair.english, language);
}

std::string message(CaptureError error) {
  return message(error, currentInterfaceLanguage());
}

std::string CaptureFailure::description(InterfaceLanguage language) const {
  // A system failure keeps its one description, whatever language is asked for.
  return kind == Kind::capture ? message(error, language) : systemDescription;
}

}  // namespace Vorell
