#pragma once

#include "VorellCore/Marks/RGBAColor.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace Vorell {

// Where an arrow mark has heads; stored by its text value.
enum class ArrowHeads { end, both, none };

inline constexpr std::array<ArrowHeads, 3> allArrowHeads{ArrowHeads::end, ArrowHeads::both, ArrowHeads::none};
std::string_view arrowHeadsText(ArrowHeads heads);
std::optional<ArrowHeads> arrowHeadsFromText(std::string_view text);

// The look of one mark, and the editor's current drawing style. Not validated when made;
// the limits of a storable mark are checked with the mark.
struct AnnotationStyle {
  RGBAColor color = MarkColor::red;
  double lineWidth = 4;
  double fontSize = 20;
  bool isDashed = false;
  ArrowHeads arrowHeads = ArrowHeads::end;

  static const AnnotationStyle& standard();

  // Dash and gap lengths for a dashed outline; empty when solid.
  std::vector<double> dashPattern() const;

  friend bool operator==(const AnnotationStyle&, const AnnotationStyle&) = default;
};

}  // namespace Vorell
