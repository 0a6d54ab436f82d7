/*
 * Converts arrow heads to and from their stored text, reading back by searching with the writing
 * function so that the two agree, and derives dash lengths.
 */
#include "VorellCore/Marks/AnnotationStyle.h"

#include <algorithm>

namespace Vorell {

std::string_view arrowHeadsText(ArrowHeads heads) {
  switch (heads) {
    case ArrowHeads::end:
      return "end";
    case ArrowHeads::both:
      return "both";
    case ArrowHeads::none:
      return "none";
  }
  return "end";
}

std::optional<ArrowHeads> arrowHeadsFromText(std::string_view text) {
  for (ArrowHeads heads : allArrowHeads) {
    if (arrowHeadsText(heads) == text) return heads;
  }
  return std::nullopt;
}

const AnnotationStyle& AnnotationStyle::standard() {
  static const AnnotationStyle style{};
  return style;
}

std::vector<double> AnnotationStyle::dashPattern() const {
  if (!isDashed) return {};
  // The floors hold for thin lines: width 1 gives 6 and 5, width 4 gives 10 and 8.
  return {std::max(6.0, 2.5 * lineWidth), std::max(5.0, 2 * lineWidth)};
}

}  // namespace Vorell
