/*
 * Picks the text to show for a message given in Traditional Chinese and English. The `phrased`
 * calls take the language from the thread's override or else from the application's setting, and
 * all calls end in `chosen`, which tries the command words before anything else. Simplified
 * Chinese is converted from the Traditional text through a cache that all threads share, and the
 * languages without a text of their own in the call go through a phrasebook.
 */
#include "VorellCore/Phrases/PhraseChooser.h"

#include "VorellCore/Phrases/CommandWords.h"
#include "VorellCore/Phrases/Phrasebook.h"
#include "VorellCore/Phrases/SimplifiedChinese.h"
#include "VorellCore/Phrases/TranslationTables.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace Vorell {
namespace {

// Relaxed loads and stores are enough, as no other data depends on this value: a reader sees
// either the old language or the new one.
std::atomic<InterfaceLanguage::Value> application{InterfaceLanguage::traditionalChinese};
thread_local std::optional<InterfaceLanguage> boundOverride;

struct SimplifiedCache {
  std::mutex lock;
  std::unordered_map<std::string, std::string> texts;
  std::size_t conversions = 0;
};

SimplifiedCache& simplifiedCache() {
  static SimplifiedCache cache;
  return cache;
}

// The lock is held during the conversion too, so two threads that ask for one text convert it
// once. The size is checked before the insert: the cache can reach 2001 entries, and the next new
// text empties it whole.
std::string simplified(std::string_view traditional) {
  auto& cache = simplifiedCache();
  std::lock_guard guard(cache.lock);
  std::string key(traditional);
  if (auto hit = cache.texts.find(key); hit != cache.texts.end()) return hit->second;
  if (cache.texts.size() > simplifiedChineseCacheLimit) cache.texts.clear();
  ++cache.conversions;
  auto converted = SimplifiedChinese::convert(traditional);
  cache.texts.emplace(std::move(key), converted);
  return converted;
}

// All eight books are built together by the first caller while others wait; afterwards the array
// is only read and needs no lock.
Phrasebook& phrasebookOf(InterfaceLanguage language) {
  static std::once_flag once;
  static std::array<std::unique_ptr<Phrasebook>, 8> books;
  std::call_once(once, [] {
    for (auto each : InterfaceLanguage::allCases()) {
      books[static_cast<size_t>(static_cast<InterfaceLanguage::Value>(each))] =
          std::make_unique<Phrasebook>(builtTranslationTable(each));
    }
  });
  return *books[static_cast<size_t>(static_cast<InterfaceLanguage::Value>(language))];
}

std::string chosen(std::string_view traditionalChinese, std::string_view english, InterfaceLanguage language) {
  // Menu titles and common commands read as the desktop around them says them.
  if (auto words = commandWords(english, language, traditionalChinese)) return std::move(*words);
  switch (language) {
    case InterfaceLanguage::traditionalChinese:
      return std::string(traditionalChinese);
    case InterfaceLanguage::english:
      return std::string(english);
    case InterfaceLanguage::simplifiedChinese:
      return simplified(traditionalChinese);
    default: {
      std::string text(english);
      // A text without a translation is shown in English.
      if (auto translated = phrasebookOf(language).lookup(text)) return std::move(*translated);
      return text;
    }
  }
}

}  // namespace

InterfaceLanguage appInterfaceLanguage() {
  return application.load(std::memory_order_relaxed);
}

void setAppInterfaceLanguage(InterfaceLanguage language) {
  application.store(language, std::memory_order_relaxed);
}

// Keeps the override it replaces for the destructor to restore, so nested overrides must end in
// reverse order and on the thread that made them.
InterfaceLanguageOverride::InterfaceLanguageOverride(InterfaceLanguage language) : previous(boundOverride) {
  boundOverride = language;
}

InterfaceLanguageOverride::~InterfaceLanguageOverride() {
  boundOverride = previous;
}

InterfaceLanguage currentInterfaceLanguage() {
  return boundOverride.value_or(appInterfaceLanguage());
}

std::string phrase(std::string_view traditionalChinese, std::string_view english, InterfaceLanguage language) {
  return chosen(traditionalChinese, english, language);
}

std::string phrased(std::string_view traditionalChinese, std::string_view english) {
  return phrase(traditionalChinese, english, currentInterfaceLanguage());
}

QString phrase(QStringView traditionalChinese, QStringView english, InterfaceLanguage language) {
  return QString::fromStdString(
      phrase(traditionalChinese.toString().toStdString(), english.toString().toStdString(), language));
}

QString phrased(QStringView traditionalChinese, QStringView english) {
  return phrase(traditionalChinese, english, currentInterfaceLanguage());
}

SimplifiedChineseCacheFigures simplifiedChineseCacheFigures() {
  auto& cache = simplifiedCache();
  std::lock_guard guard(cache.lock);
  return {cache.texts.size(), cache.conversions};
}

}  // namespace Vorell
