#include "VorellCore/Video/VideoEdit.h"

#include <algorithm>
#include <cmath>

namespace Vorell {

namespace {

using Stretch = VideoEdit::Stretch;

void sortByStart(std::vector<Stretch>& cuts) {
  std::stable_sort(cuts.begin(), cuts.end(), [](const Stretch& a, const Stretch& b) { return a.start < b.start; });
}

// The cuts with `added` taken in: every cut not apart from it is absorbed into it, and it goes
// after the cuts that start no later than it, as a stable sort of the list with it appended
// would place it.
std::vector<Stretch> absorbing(const std::vector<Stretch>& cuts, Stretch added, bool touchingApart) {
  std::vector<Stretch> result;
  result.reserve(cuts.size() + 1);
  for (const Stretch& cut : cuts) {
    const bool apart = touchingApart ? (added.start >= cut.end || cut.start >= added.end)
                                     : (added.start > cut.end || cut.start > added.end);
    if (apart) {
      result.push_back(cut);
    } else {
      added.start = std::min(added.start, cut.start);
      added.end = std::max(added.end, cut.end);
    }
  }
  const auto byStart = [](const Stretch& a, const Stretch& b) { return a.start < b.start; };
  if (!std::is_sorted(result.begin(), result.end(), byStart)) {
    result.push_back(added);
    sortByStart(result);
    return result;
  }
  result.insert(std::upper_bound(result.begin(), result.end(), added, byStart), added);
  return result;
}

double lengthOf(const std::vector<Stretch>& kept) {
  double length = 0;
  for (const Stretch& stretch : kept) length += stretch.end - stretch.start;
  return length;
}

double originalTimeIn(const std::vector<Stretch>& kept, double editedTime, bool preferNext) {
  if (kept.empty()) return 0;
  double before = 0;
  for (std::size_t index = 0; index < kept.size(); ++index) {
    const Stretch& stretch = kept[index];
    const double reach = before + (stretch.end - stretch.start);
    const bool last = index + 1 == kept.size();
    if (editedTime < reach || (editedTime == reach && (!preferNext || last))) {
      return stretch.start + std::max(editedTime - before, 0.0);
    }
    before = reach;
  }
  return kept.back().end;
}

}  // namespace

std::vector<Stretch> VideoEdit::normalized(std::vector<Stretch> cuts) {
  sortByStart(cuts);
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

std::vector<Stretch> VideoEdit::keptStretches(double duration) const {
  std::vector<Stretch> kept;
  double cursor = 0;
  for (const Stretch& cut : cuts) {
    const double start = std::min(std::max(cut.start, 0.0), duration);
    const double end = std::min(std::max(cut.end, 0.0), duration);
    if (start > cursor) kept.push_back({cursor, start});
    cursor = std::max(cursor, end);
  }
  if (duration > cursor) kept.push_back({cursor, duration});
  return kept;
}

double VideoEdit::editedDuration(double duration) const {
  return lengthOf(keptStretches(duration));
}

double VideoEdit::originalTime(double editedTime, double duration, bool preferNext) const {
  return originalTimeIn(keptStretches(duration), editedTime, preferNext);
}

double VideoEdit::editedTime(double originalTime, double duration) const {
  double before = 0;
  for (const Stretch& stretch : keptStretches(duration)) {
    if (stretch.start >= originalTime) return before;
    if (stretch.end >= originalTime) return before + (originalTime - stretch.start);
    before += stretch.end - stretch.start;
  }
  return before;
}

std::vector<double> VideoEdit::cutMarkTimes(double duration) const {
  const auto kept = keptStretches(duration);
  std::vector<double> marks;
  marks.reserve(cuts.size());
  // The cuts ascend by start, so the walk over the kept stretches never goes back.
  std::size_t index = 0;
  double before = 0;
  for (const Stretch& cut : cuts) {
    while (index < kept.size() && kept[index].start < cut.start && kept[index].end < cut.start) {
      before += kept[index].end - kept[index].start;
      ++index;
    }
    if (index < kept.size() && kept[index].start < cut.start) {
      marks.push_back(before + (cut.start - kept[index].start));
    } else {
      marks.push_back(before);
    }
  }
  return marks;
}

bool VideoEdit::takeOut(double editedStart, double editedEnd, double duration) {
  const auto kept = keptStretches(duration);
  const double editedLength = lengthOf(kept);
  const double start = std::max(editedStart, 0.0);
  const double end = std::min(editedEnd, editedLength);
  const double length = end - start;
  if (!isLongEnough(length) || !isLongEnough(editedLength - length)) return false;

  const double from = std::clamp(originalTimeIn(kept, start, true), 0.0, duration);
  const double to = std::clamp(originalTimeIn(kept, end, false), 0.0, duration);
  if (!(to > from)) return false;

  // A full edit can still take a stretch that overlaps a cut; one that only touches a cut is
  // joined to it when that is what keeps the count within the limit.
  for (const bool touchingApart : {true, false}) {
    auto taken = absorbing(cuts, {from, to}, touchingApart);
    if (taken.size() <= maximumCuts) {
      cuts = std::move(taken);
      return true;
    }
  }
  return false;
}

bool VideoEdit::keepOnly(double editedStart, double editedEnd, double duration) {
  const double editedLength = editedDuration(duration);
  const double start = std::max(editedStart, 0.0);
  const double end = std::min(editedEnd, editedLength);
  if (!isLongEnough(end - start)) return false;

  VideoEdit kept = *this;
  const bool hasTail = editedEnd < editedLength;
  const bool hasHead = start > 0;
  // The tail first, so that the head's edited times stay as they were chosen.
  const bool tailTaken = hasTail && kept.takeOut(editedEnd, editedLength, duration);
  const bool headTaken = hasHead && kept.takeOut(0, start, duration);
  if (!tailTaken && !headTaken) return false;
  // A side too short to take out may stay; one long enough that could not be taken out may not.
  if (hasTail && !tailTaken && isLongEnough(editedLength - end)) return false;
  if (hasHead && !headTaken && isLongEnough(start)) return false;
  cuts = std::move(kept.cuts);
  return true;
}

bool VideoEdit::putBack(std::ptrdiff_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= cuts.size()) return false;
  cuts.erase(cuts.begin() + index);
  return true;
}

std::optional<Stretch> VideoEdit::suggestedStretch(double playhead, double editedLength) {
  const double half = editedLength / 2;
  double length = 2;
  if (half < 2) {
    if (!isLongEnough(half)) return std::nullopt;
    length = half;
  } else if (!isLongEnough(editedLength - 2)) {
    return std::nullopt;
  }
  double start = playhead <= 0 ? 0 : playhead;
  start = std::min(start, editedLength - length);
  return Stretch{start, start + length};
}

std::variant<VideoEdit, HidingRecoveryRefusal> VideoEdit::merged(const VideoEdit& other, double duration) const {
  if (!std::isfinite(duration) || !(duration > 0)) return HidingRecoveryRefusal::cannotCombine;
  // A cut may end a hair past the end, as the video's duration was read with rounding.
  constexpr double tolerance = 1e-9;
  std::vector<Stretch> together;
  together.reserve(cuts.size() + other.cuts.size());
  for (const auto* edit : {this, &other}) {
    for (const Stretch& cut : edit->cuts) {
      if (!(cut.start >= 0) || !(cut.end <= duration + tolerance)) return HidingRecoveryRefusal::cannotCombine;
      const double end = std::min(cut.end, duration);
      if (cut.start < end) together.push_back({cut.start, end});
    }
  }
  VideoEdit result;
  result.cuts = normalized(std::move(together));
  if (result.cuts.size() > maximumCuts) return HidingRecoveryRefusal::cannotCombine;
  if (!isLongEnough(result.editedDuration(duration))) return HidingRecoveryRefusal::leavesNothing;
  result.removesSound = removesSound || other.removesSound;
  return result;
}

}  // namespace Vorell
