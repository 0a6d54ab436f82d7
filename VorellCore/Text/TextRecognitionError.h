#pragma once

#include "VorellCore/Phrases/InterfaceLanguage.h"

#include <string>
#include <vector>

namespace Vorell {

// Why reading the text of a picture failed.
struct TextRecognitionError {
  enum Kind { readerUnavailable, pictureUnreadable, languageDataMissing };

  // A language whose text model is missing or damaged, and the system package that holds it.
  struct MissingLanguage {
    std::string code;
    std::string package;
    friend bool operator==(const MissingLanguage&, const MissingLanguage&) = default;
  };

  TextRecognitionError(Kind what, std::vector<MissingLanguage> languages = {})
      : kind(what), missing(std::move(languages)) {}

  Kind kind;
  // For languageDataMissing: the languages that could not be read with, in the order asked.
  std::vector<MissingLanguage> missing;

  friend bool operator==(const TextRecognitionError&, const TextRecognitionError&) = default;
};

// The error's text in the given interface language.
std::string message(const TextRecognitionError& error, InterfaceLanguage language);

}  // namespace Vorell
