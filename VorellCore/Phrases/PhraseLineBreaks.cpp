#include "VorellCore/Phrases/PhraseLineBreaks.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace Vorell {

namespace {

// ICU's phrase breaking is made for Japanese alone (ICU 72's "lw=phrase").
const char* lineBreakLocale(InterfaceLanguage language) {
  return language == InterfaceLanguage::japanese ? "ja@lb=strict;lw=phrase" : nullptr;
}

}  // namespace

std::vector<qsizetype> lineBreakOffsets(const QString& text, InterfaceLanguage language) {
  std::vector<qsizetype> offsets;
  const char* locale = lineBreakLocale(language);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> breaks(
      icu::BreakIterator::createLineInstance(locale ? icu::Locale(locale) : icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !breaks) {
    offsets.push_back(text.size());
    return offsets;
  }
  const icu::UnicodeString unicode(false, reinterpret_cast<const UChar*>(text.utf16()),
                                   static_cast<int32_t>(text.size()));
  breaks->setText(unicode);
  breaks->first();
  for (int32_t offset = breaks->next(); offset != icu::BreakIterator::DONE; offset = breaks->next()) {
    offsets.push_back(offset);
  }
  if (offsets.empty() || offsets.back() != text.size()) offsets.push_back(text.size());
  return offsets;
}

QString keptInPhrases(const QString& text, InterfaceLanguage language) {
  if (lineBreakLocale(language) == nullptr || text.size() < 2) return text;
  const std::vector<qsizetype> offsets = lineBreakOffsets(text, language);
  QString kept;
  kept.reserve(text.size() * 2);
  for (qsizetype index = 0; index < text.size(); ++index) {
    kept.append(text[index]);
    const qsizetype next = index + 1;
    if (next == text.size() || std::binary_search(offsets.begin(), offsets.end(), next)) continue;
    // Never inside a letter: not between the halves of a surrogate pair, nor before a mark that
    // belongs to the letter before it. Spaces break or not by their own rules.
    if (text[index].isHighSurrogate() || text[next].isMark() || text[index].isSpace() || text[next].isSpace()) {
      continue;
    }
    kept.append(QChar(wordJoiner));
  }
  return kept;
}

}  // namespace Vorell
