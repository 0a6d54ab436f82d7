/*
 * Builds the text for a failure from its kind, putting the stored reason unchanged after the
 * sentence in the chosen language.
 */
#include "VorellCore/Recording/RecorderFailure.h"

#include "VorellCore/Phrases/PhraseChooser.h"

namespace Vorell {

std::string RecorderFailure::description() const {
  return description(currentInterfaceLanguage());
}

std::string RecorderFailure::description(InterfaceLanguage language) const {
  switch (kind_) {
    case Kind::recording:
      return error_ ? error_->errorDescription(language) : std::string();
    case Kind::screenUnreadable:
      return phrase("無法讀取螢幕：" + reason_, "The screen cannot be read: " + reason_, language);
    case Kind::soundStopped:
      return phrase("無法錄製聲音：" + reason_, "The sound cannot be recorded: " + reason_, language);
    case Kind::cancelled:
      return {};
  }
  // Each listed kind returns above, so this is reached only by a value outside the enumeration and
  // gives such a value an empty text.
  return {};
}

}  // namespace Vorell
