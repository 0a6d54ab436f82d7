/*
 * Merges two edits of one picture into one that keeps the hiding of both, and checks mark lists
 * against the size limits. The merge works on a copy of this edit's marks: it adds what the other
 * edit has and this one lacks, checks the limits, reorders the list, and only then intersects the
 * crops. Each refusal returns before a result is built, and neither input is changed.
 */
#include "VorellCore/Marks/PictureEdit.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace Vorell {

namespace {

bool hasUniqueIds(const std::vector<SharedAnnotation>& marks) {
  std::set<QUuid> seen;
  for (const SharedAnnotation& mark : marks) {
    if (!seen.insert(mark->id()).second) return false;
  }
  return true;
}

// The pointer aims into the given vector, so it holds only while that vector is unchanged. The
// merge searches `annotations` and appends to `combined`, which keeps it valid.
const SharedAnnotation* findById(const std::vector<SharedAnnotation>& marks, const QUuid& id) {
  for (const SharedAnnotation& mark : marks) {
    if (mark->id() == id) return &mark;
  }
  return nullptr;
}

}  // namespace

bool PictureEdit::withinLimits(std::size_t count, const std::vector<SharedAnnotation>& marks) {
  // A total that exactly equals its limit still passes, here and in the sums below.
  if (count > mostMarks) return false;
  std::size_t textUnits = 0;
  std::size_t penPoints = 0;
  for (const SharedAnnotation& mark : marks) {
    if (const auto* text = std::get_if<Annotation::Text>(&mark->shape())) {
      textUnits += static_cast<std::size_t>(text->string.size());
      if (textUnits > mostTextUnits) return false;
    } else if (const auto* pen = std::get_if<Annotation::Pen>(&mark->shape())) {
      penPoints += pen->points.size();
      if (penPoints > mostPenPoints) return false;
    }
  }
  return true;
}

bool PictureEdit::isStorable(const std::vector<SharedAnnotation>& marks) {
  return std::all_of(marks.begin(), marks.end(), [](const SharedAnnotation& m) { return m->isWithinLimits(); }) &&
         withinLimits(marks.size(), marks);
}

std::variant<PictureEdit, HidingRecoveryRefusal> PictureEdit::recoveringHiding(const PictureEdit& other,
                                                                               PictureSize pictureSize) const {
  const double width = pictureSize.width;
  const double height = pictureSize.height;
  if (!std::isfinite(width) || !std::isfinite(height) || !(width > 0) || !(height > 0)) {
    return HidingRecoveryRefusal::cannotCombine;
  }
  // Marks are matched by id below, and a repeated id would match only its first holder.
  if (!hasUniqueIds(annotations) || !hasUniqueIds(other.annotations)) return HidingRecoveryRefusal::cannotCombine;

  std::vector<SharedAnnotation> combined = annotations;
  for (const SharedAnnotation& mark : other.annotations) {
    const SharedAnnotation* mine = findById(annotations, mark->id());
    if (!mine) {
      combined.push_back(mark);
    } else if (!((*mine)->shape() == mark->shape() && (*mine)->style() == mark->style())) {
      // Same id but different content: both versions stay, and the other's id is not passed on to
      // the added mark.
      combined.push_back(Annotation(mark->shape(), mark->style()));
    }
  }
  if (!isStorable(combined)) return HidingRecoveryRefusal::cannotCombine;

  // Hiding marks go last so that they cover every other mark.
  std::stable_partition(combined.begin(), combined.end(), [](const SharedAnnotation& m) { return !m->hidingKind(); });
  // With a plain mark P, a block B and another hiding mark H, the order B, H, P becomes P, B, H
  // after the first pass and P, H, B after this one.
  std::stable_partition(combined.begin(), combined.end(),
                        [](const SharedAnnotation& m) { return m->hidingKind() != Annotation::Hiding::block; });

  const PictureRect whole{0, 0, width, height};
  const PictureRect kept = crop.value_or(whole).intersected(other.crop.value_or(whole)).intersected(whole);
  // Crops that merely touch intersect in a zero-width or zero-height rectangle that is not null,
  // so the sizes are tested too.
  if (kept.isNull() || kept.isInfinite() || !(kept.width > 0) || !(kept.height > 0)) {
    return HidingRecoveryRefusal::leavesNothing;
  }
  PictureEdit result;
  result.annotations = std::move(combined);
  // With no crop on either side the result stays uncropped, instead of gaining one the size of the
  // picture.
  if (crop || other.crop) result.crop = kept;
  return result;
}

}  // namespace Vorell
