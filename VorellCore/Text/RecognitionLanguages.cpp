#include "VorellCore/Text/RecognitionLanguages.h"

#include <algorithm>

namespace Vorell::RecognitionLanguages {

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

}  // namespace Vorell::RecognitionLanguages
