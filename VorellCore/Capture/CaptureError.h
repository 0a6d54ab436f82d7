#pragma once

#include "VorellCore/Phrases/InterfaceLanguage.h"

#include <string>
#include <string_view>

namespace Vorell {

// Why a still capture failed.
enum class CaptureError { displayNotFound, windowNotFound, encodingFailed };

namespace CaptureErrorText {
// The two texts every interface text is written in; the interface language picks.
struct Texts {
  std::string_view traditionalChinese;
  std::string_view english;
};
Texts texts(CaptureError error);
}  // namespace CaptureErrorText

// The error's text in the given interface language, or in the language of this moment.
std::string message(CaptureError error, InterfaceLanguage language);
std::string message(CaptureError error);

// A failure of taking a picture: one of ours, or the system's own description.
struct CaptureFailure {
  enum class Kind { capture, system };
  Kind kind = Kind::system;
  CaptureError error = CaptureError::displayNotFound;
  std::string systemDescription;

  static CaptureFailure of(CaptureError error) { return CaptureFailure{Kind::capture, error, {}}; }
  static CaptureFailure system(std::string description) {
    return CaptureFailure{Kind::system, CaptureError::displayNotFound, std::move(description)};
  }
  std::string description(InterfaceLanguage language) const;
};

}  // namespace Vorell
