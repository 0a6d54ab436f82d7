#pragma once

#include <string>
#include <vector>

namespace Vorell::RecognitionLanguages {

// The language read when none of the wanted ones can be.
inline constexpr const char* fallback = "en-US";

// The wanted languages the reader supports, in the wanted order; the fallback alone
// when none is left (also when the supported list could not be read and is empty).
std::vector<std::string> choose(const std::vector<std::string>& wanted, const std::vector<std::string>& supported);

}  // namespace Vorell::RecognitionLanguages
