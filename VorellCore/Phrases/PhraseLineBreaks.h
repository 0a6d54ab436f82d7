#pragma once

#include "VorellCore/Phrases/InterfaceLanguage.h"

#include <QString>

#include <vector>

namespace Vorell {

// Where a line of the text may end, as offsets into it (UTF-16 units), the end of the text
// last. Japanese breaks only between phrases ("録画|する。", never "録|画する。"), under the
// strict rules that keep 。、 and small kana from starting a line; other languages as Unicode
// lays lines out.
std::vector<qsizetype> lineBreakOffsets(const QString& text, InterfaceLanguage language);

// The text for a wrapping label: in Japanese, a word joiner (U+2060) between the letters of
// each phrase, so that Qt's own line breaking, which would break between any two kana or
// kanji, ends lines only where `lineBreakOffsets` allows. Other languages' texts unchanged.
QString keptInPhrases(const QString& text, InterfaceLanguage language);

inline constexpr char16_t wordJoiner = u'\u2060';

}  // namespace Vorell
