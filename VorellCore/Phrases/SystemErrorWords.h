#pragma once

#include "VorellCore/Phrases/InterfaceLanguage.h"

#include <string>

namespace Vorell {

// What a failed system call's errno means, in the interface language, for a sentence shown to
// the user. The system's own words are English whatever the language; those of an errno without
// words here are set apart after "The system reports:".
std::string systemErrorWords(int errorNumber, InterfaceLanguage language);

}  // namespace Vorell
