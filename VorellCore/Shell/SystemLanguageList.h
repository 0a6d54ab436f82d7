#pragma once

#include "VorellCore/Phrases/InterfaceLanguage.h"

#include "VorellCore/Defaults/Defaults.h"

namespace Vorell {

// The key under which the application's own domain keeps the languages its standard
// dialogs are to speak, the chosen interface language first.
inline constexpr const char* systemLanguageListKey = "AppleLanguages";

// Writes the language's list under that key into the given (the application's own) domain.
void writeSystemLanguageList(Vorell::Defaults& defaults, InterfaceLanguage language);

}  // namespace Vorell
