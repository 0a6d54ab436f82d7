#pragma once

#include "VorellCore/Marks/PictureGeometry.h"
#include "VorellCore/Marks/SharedAnnotation.h"

#include <cstddef>
#include <optional>
#include <variant>
#include <vector>

namespace Vorell {

// Why two picture edits cannot be combined.
enum class HidingRecoveryRefusal {
  leavesNothing,  // the two crops have nothing of the picture in common
  cannotCombine,  // an unusable picture size, repeated ids within one edit, or a result beyond the limits
};

// The editable state of a picture: its marks in drawing order and an optional crop.
struct PictureEdit {
  static constexpr std::size_t mostMarks = 10'000;
  static constexpr std::size_t mostTextUnits = 500'000;
  static constexpr std::size_t mostPenPoints = 250'000;

  std::vector<SharedAnnotation> annotations;
  std::optional<PictureRect> crop;

  bool isEmpty() const { return annotations.empty() && !crop; }

  // The list limits for `count` stored entries holding these marks.
  static bool withinLimits(std::size_t count, const std::vector<SharedAnnotation>& marks);
  // Every mark within its own limits and the list within the list limits.
  static bool isStorable(const std::vector<SharedAnnotation>& marks);

  // This edit combined with `other` so that the result shows no more of the picture than
  // either did and hides everything either hid. This edit's marks come first.
  std::variant<PictureEdit, HidingRecoveryRefusal> recoveringHiding(const PictureEdit& other,
                                                                    PictureSize pictureSize) const;

  friend bool operator==(const PictureEdit&, const PictureEdit&) = default;
};

}  // namespace Vorell
