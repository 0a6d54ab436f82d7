#pragma once

#include "VorellCore/Phrases/InterfaceLanguage.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Vorell {

struct TranslationEntry {
  std::string_view english;
  std::string_view translation;
};

// The English interface texts that the phrasebooks translate, in table order. Two of them
// name the website and the update library through the markers below, filled in when the
// tables are built.
namespace TranslationKeys {
inline constexpr std::string_view websiteMarker = "{website}";
inline constexpr std::string_view updaterMarker = "{updater}";
std::span<const std::string_view> all();
// The text with the markers replaced by the website's address and the update library's name.
std::string filled(std::string_view text);
}  // namespace TranslationKeys

// The table of one phrasebook language; empty for the languages that have none.
std::span<const TranslationEntry> translationTable(InterfaceLanguage language);

// Each phrasebook language's dictionary from English key to translation, made once.
const std::unordered_map<std::string, std::string>& builtTranslationTable(InterfaceLanguage language);

std::span<const TranslationEntry> japaneseTranslations();
std::span<const TranslationEntry> koreanTranslations();
std::span<const TranslationEntry> germanTranslations();
std::span<const TranslationEntry> frenchTranslations();
std::span<const TranslationEntry> spanishTranslations();

}  // namespace Vorell
