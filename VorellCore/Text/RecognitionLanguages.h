#pragma once

#include "VorellCore/Phrases/InterfaceLanguage.h"
#include "VorellCore/Text/TextRecognitionError.h"

#include <string>
#include <vector>

namespace Vorell::RecognitionLanguages {

// The language read when none of the wanted ones can be.
inline constexpr const char* fallback = "en-US";

// The wanted languages the reader supports, in the wanted order; the fallback alone
// when none is left (also when the supported list could not be read and is empty).
std::vector<std::string> choose(const std::vector<std::string>& wanted, const std::vector<std::string>& supported);

// The language the interface itself speaks, among the recognition codes ("en-US" for English).
std::string own(InterfaceLanguage language);

// The chosen languages left once those the reader could not load are taken out; none when
// the interface's own language is among those missing (text in it would be read as nonsense
// and passed off as found) or when nothing is left.
std::vector<std::string> withoutMissing(const std::vector<std::string>& chosen, const TextRecognitionError& error,
                                        const std::string& ownLanguage);

}  // namespace Vorell::RecognitionLanguages
