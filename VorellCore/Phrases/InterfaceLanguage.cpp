/*
 * Answers every question about an interface language from one table of facts. A language's enum
 * value is the index of its row, so the enum and the table must keep the same order. `fromCode`
 * goes the other way and compares the text with the code of each language in turn.
 */
#include "VorellCore/Phrases/InterfaceLanguage.h"

namespace Vorell {
namespace {

struct LanguageFacts {
  const char* code;
  const char* nativeName;
  std::vector<std::string> recognition;
  std::vector<std::string> preferred;
};

// Built at the first call and kept for the life of the process, so the reference stays good. A new
// language needs a row here at the place of its enum value, or the unchecked index picks another
// language's facts or runs past the end.
const LanguageFacts& factsOf(InterfaceLanguage language) {
  static const std::array<LanguageFacts, 8> facts{{
      {"zh-Hant", "繁體中文", {"zh-Hant", "en-US"}, {"zh-Hant-TW", "en-US"}},
      {"zh-Hans", "简体中文", {"zh-Hans", "en-US"}, {"zh-Hans-CN", "en-US"}},
      // English recognises with the Traditional Chinese list on purpose.
      {"en", "English", {"zh-Hant", "en-US"}, {"en-US", "zh-Hant-TW"}},
      {"ja", "日本語", {"ja-JP", "en-US"}, {"ja-JP", "en-US"}},
      {"ko", "한국어", {"ko-KR", "en-US"}, {"ko-KR", "en-US", "zh-Hant-TW"}},
      {"de", "Deutsch", {"de-DE", "en-US"}, {"de-DE", "en-US", "zh-Hant-TW"}},
      {"fr", "Français", {"fr-FR", "en-US"}, {"fr-FR", "en-US", "zh-Hant-TW"}},
      {"es", "Español", {"es-ES", "en-US"}, {"es-ES", "en-US", "zh-Hant-TW"}},
  }};
  return facts[static_cast<size_t>(static_cast<InterfaceLanguage::Value>(language))];
}

}  // namespace

const std::array<InterfaceLanguage, 8>& InterfaceLanguage::allCases() {
  static const std::array<InterfaceLanguage, 8> cases{
      traditionalChinese, simplifiedChinese, english, japanese, korean, german, french, spanish};
  return cases;
}

std::optional<InterfaceLanguage> InterfaceLanguage::fromCode(std::string_view code) {
  for (auto language : allCases()) {
    if (code == factsOf(language).code) return language;
  }
  return std::nullopt;
}

std::string InterfaceLanguage::code() const {
  return factsOf(*this).code;
}
std::string InterfaceLanguage::nativeName() const {
  return factsOf(*this).nativeName;
}
std::vector<std::string> InterfaceLanguage::recognitionLanguages() const {
  return factsOf(*this).recognition;
}
std::vector<std::string> InterfaceLanguage::preferredLanguages() const {
  return factsOf(*this).preferred;
}

}  // namespace Vorell
