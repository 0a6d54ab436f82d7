#pragma once

#include "VorellCore/Phrases/InterfaceLanguage.h"

#include <QString>
#include <QStringView>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Vorell {

// The interface language the application shows; set by the shell on the main thread.
InterfaceLanguage appInterfaceLanguage();
void setAppInterfaceLanguage(InterfaceLanguage language);

// Draws one piece of work in another language without touching the application's language.
// Bound to the current thread while it lives; nests.
class InterfaceLanguageOverride {
public:
  explicit InterfaceLanguageOverride(InterfaceLanguage language);
  ~InterfaceLanguageOverride();
  InterfaceLanguageOverride(const InterfaceLanguageOverride&) = delete;
  InterfaceLanguageOverride& operator=(const InterfaceLanguageOverride&) = delete;

private:
  std::optional<InterfaceLanguage> previous;
};

InterfaceLanguage currentInterfaceLanguage();

// The text to show for a message given in Traditional Chinese and English, both complete with
// their values.
std::string phrase(std::string_view traditionalChinese, std::string_view english, InterfaceLanguage language);
QString phrase(QStringView traditionalChinese, QStringView english, InterfaceLanguage language);
// The same in the interface language chosen now.
std::string phrased(std::string_view traditionalChinese, std::string_view english);
QString phrased(QStringView traditionalChinese, QStringView english);

// The Simplified Chinese cache: its entries, and how many conversions it has made.
struct SimplifiedChineseCacheFigures {
  std::size_t entries;
  std::size_t conversions;
};
SimplifiedChineseCacheFigures simplifiedChineseCacheFigures();
inline constexpr std::size_t simplifiedChineseCacheLimit = 2000;

}  // namespace Vorell
