/*
 * Picks language codes for text recognition by comparing them as exact strings, keeping the
 * caller's order and holding no state.
 */
#include "VorellCore/Text/RecognitionLanguages.h"

#include <algorithm>

namespace Vorell::RecognitionLanguages {

// Repeats are dropped at their second place: wanted ja-JP, xx, ja-JP with en-US and ja-JP
// supported gives ja-JP alone.
std::vector<std::string> choose(const std::vector<std::string>& wanted, const std::vector<std::string>& supported) {
  std::vector<std::string> chosen;
  for (const auto& language : wanted) {
    const bool known = std::find(supported.begin(), supported.end(), language) != supported.end();
    const bool repeated = std::find(chosen.begin(), chosen.end(), language) != chosen.end();
    if (known && !repeated) chosen.push_back(language);
  }
  if (chosen.empty()) chosen.emplace_back(fallback);
  return chosen;
}

std::string own(InterfaceLanguage language) {
  const std::string code = language.code();
  for (const auto& candidate : language.recognitionLanguages()) {
    // The hyphen makes the match end at a whole language part, so "en" takes "en-US" but not a
    // longer code that merely begins with those letters. The first match in the list wins.
    if (candidate == code || candidate.starts_with(code + "-")) return candidate;
  }
  return fallback;
}

std::vector<std::string> withoutMissing(const std::vector<std::string>& chosen, const TextRecognitionError& error,
                                        const std::string& ownLanguage) {
  const auto isMissing = [&](const std::string& code) {
    return std::any_of(error.missing.begin(), error.missing.end(),
                       [&](const TextRecognitionError::MissingLanguage& missing) { return missing.code == code; });
  };
  if (isMissing(ownLanguage)) return {};
  std::vector<std::string> left;
  for (const auto& language : chosen) {
    if (!isMissing(language)) left.push_back(language);
  }
  return left;
}

}  // namespace Vorell::RecognitionLanguages
