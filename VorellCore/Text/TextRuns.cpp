#include "VorellCore/Text/TextRuns.h"

#include <QList>
#include <QStringView>

#include <algorithm>

namespace Vorell::TextRuns {

namespace {

bool writtenWithoutBlanks(char32_t scalar) {
  return (scalar >= 0x2E80 && scalar <= 0x2FDF) ||  // radicals
         (scalar >= 0x3000 && scalar <= 0x30FF) ||  // punctuation, kana
         (scalar >= 0x31F0 && scalar <= 0x31FF) ||  // kana extensions
         (scalar >= 0x3400 && scalar <= 0x4DBF) ||  // ideographs, extension A
         (scalar >= 0x4E00 && scalar <= 0x9FFF) ||  // ideographs
         (scalar >= 0xF900 && scalar <= 0xFAFF) ||  // compatibility ideographs
         (scalar >= 0xFF00 && scalar <= 0xFF60) ||  // full-width forms
         (scalar >= 0x20000 && scalar <= 0x3FFFF);  // ideographs beyond the basic plane
}

char32_t firstScalar(const QString& text) {
  const auto scalars = QStringView(text).toUcs4();
  return scalars.isEmpty() ? 0 : static_cast<char32_t>(scalars.front());
}

char32_t lastScalar(const QString& text) {
  const auto scalars = QStringView(text).toUcs4();
  return scalars.isEmpty() ? 0 : static_cast<char32_t>(scalars.back());
}

}  // namespace

std::vector<Run> fromWords(const std::vector<Run>& words) {
  std::vector<Run> sorted;
  for (const auto& word : words) {
    if (!word.text.isEmpty()) sorted.push_back(word);
  }
  std::stable_sort(sorted.begin(), sorted.end(), [](const Run& a, const Run& b) { return a.box.x() < b.box.x(); });

  std::vector<Run> runs;
  for (const auto& word : sorted) {
    if (!runs.empty()) {
      Run& run = runs.back();
      const int gap = word.box.left() - (run.box.x() + run.box.width());
      const int lineHeight = std::max(run.box.height(), word.box.height());
      if (gap <= lineHeight) {
        const bool blank =
            !(writtenWithoutBlanks(lastScalar(run.text)) && writtenWithoutBlanks(firstScalar(word.text)));
        if (blank) run.text += QChar(u' ');
        run.text += word.text;
        run.box = run.box.united(word.box);
        continue;
      }
    }
    runs.push_back(word);
  }
  return runs;
}

}  // namespace Vorell::TextRuns
