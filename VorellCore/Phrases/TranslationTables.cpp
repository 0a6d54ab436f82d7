/*
 * Supplies each language's translations, first as the raw entries and then as a dictionary from
 * English to translation. The dictionaries are built together on first use, with the website and
 * updater markers replaced by the product's values on both sides of an entry.
 */
#include "VorellCore/Phrases/TranslationTables.h"

#include "VorellCore/Base/Product.h"

#include <array>
#include <mutex>

namespace Vorell {
namespace {

void replaceAll(std::string& text, std::string_view from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::string TranslationKeys::filled(std::string_view text) {
  std::string result(text);
  replaceAll(result, websiteMarker, Product::displayText(Product::website()));
  replaceAll(result, updaterMarker, Product::updateLibraryName);
  return result;
}

std::span<const TranslationEntry> translationTable(InterfaceLanguage language) {
  switch (language) {
    case InterfaceLanguage::japanese:
      return japaneseTranslations();
    case InterfaceLanguage::korean:
      return koreanTranslations();
    case InterfaceLanguage::german:
      return germanTranslations();
    case InterfaceLanguage::french:
      return frenchTranslations();
    case InterfaceLanguage::spanish:
      return spanishTranslations();
    default:
      // Languages without a table get an empty span, and so an empty dictionary below.
      return {};
  }
}

const std::unordered_map<std::string, std::string>& builtTranslationTable(InterfaceLanguage language) {
  static std::once_flag once;
  // Indexed by the language's numeric value, which must stay below 8; a further language may need
  // a larger array.
  static std::array<std::unordered_map<std::string, std::string>, 8> built;
  std::call_once(once, [] {
    for (auto each : InterfaceLanguage::allCases()) {
      const auto table = translationTable(each);
      auto& dictionary = built[static_cast<size_t>(static_cast<InterfaceLanguage::Value>(each))];
      dictionary.reserve(table.size());
      for (const auto& entry : table) {
        // Keys are stored filled, so a lookup has to use the English text with its markers already
        // replaced. If two entries fill to the same English, emplace keeps the first.
        dictionary.emplace(TranslationKeys::filled(entry.english), TranslationKeys::filled(entry.translation));
      }
    }
  });
  return built[static_cast<size_t>(static_cast<InterfaceLanguage::Value>(language))];
}

}  // namespace Vorell
