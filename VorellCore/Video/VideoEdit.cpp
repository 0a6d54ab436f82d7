#include "VorellCore/Video/VideoEdit.h"

#include <algorithm>

namespace Vorell {

std::vector<VideoEdit::Stretch> VideoEdit::normalized(std::vector<Stretch> cuts) {
  std::stable_sort(cuts.begin(), cuts.end(), [](const Stretch& a, const Stretch& b) { return a.start < b.start; });
  std::vector<Stretch> joined;
  joined.reserve(cuts.size());
  for (const auto& cut : cuts) {
    if (!joined.empty() && cut.start < joined.back().end) {
      joined.back().end = std::max(joined.back().end, cut.end);
    } else {
      joined.push_back(cut);
    }
  }
  return joined;
}

}  // namespace Vorell
