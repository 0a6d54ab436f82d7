/*
 * Sorts the words of a line by left edge, then grows the last run word by word. The width of a gap
 * decides whether to join; blankBefore only decides whether a blank is written.
 */
#include "VorellCore/Text/TextRuns.h"

#include <algorithm>

namespace Vorell::TextRuns {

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
        if (word.blankBefore) run.text += QChar(u' ');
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
