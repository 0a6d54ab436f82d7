#pragma once

#include "VorellCore/Phrases/InterfaceLanguage.h"

#include <string>

namespace Vorell {

// Why reading the text of a picture failed.
enum class TextRecognitionError { readerUnavailable, pictureUnreadable };

// The error's text in the given interface language.
std::string message(TextRecognitionError error, InterfaceLanguage language);

}  // namespace Vorell
