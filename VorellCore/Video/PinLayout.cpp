#include "VorellCore/Video/PinLayout.h"

#include <algorithm>
#include <cstddef>

namespace Vorell::PinLayout {

namespace {

// A run of neighbouring centres laid out together, with the sum of its centres.
struct Group {
  std::size_t begin = 0;
  std::size_t count = 0;
  double sum = 0;

  double first(double step) const {
    return sum / static_cast<double>(count) - static_cast<double>(count - 1) * step / 2;
  }
  double last(double step) const { return first(step) + static_cast<double>(count - 1) * step; }
};

void layOut(const double* centres, std::size_t count, double step, double* positions) {
  if (count == 0) return;
  double sum = 0;
  for (std::size_t index = 0; index < count; ++index) sum += centres[index];
  const double mean = sum / static_cast<double>(count);
  const double first = mean - static_cast<double>(count - 1) * step / 2;
  for (std::size_t index = 0; index < count; ++index) positions[index] = first + static_cast<double>(index) * step;
}

}  // namespace

std::vector<double> centred(const std::vector<double>& centres, double step) {
  std::vector<double> positions(centres.size());
  layOut(centres.data(), centres.size(), step, positions.data());
  return positions;
}

std::vector<double> spread(const std::vector<double>& centres, double width, double gap,
                           const std::optional<Bounds>& bounds) {
  const double step = width + gap;
  // Groups are runs of the centres in order, so each is held as its first index, its length and
  // its sum: joining two is then constant work however large the crowd.
  std::vector<Group> groups;
  for (std::size_t index = 0; index < centres.size(); ++index) {
    groups.push_back({index, 1, centres[index]});
    while (groups.size() >= 2) {
      const Group& last = groups.back();
      Group& before = groups[groups.size() - 2];
      if (!(last.first(step) - before.last(step) < step)) break;
      before.count += last.count;
      before.sum += last.sum;
      groups.pop_back();
    }
  }

  std::vector<double> positions(centres.size());
  for (const Group& group : groups) {
    layOut(centres.data() + group.begin, group.count, step, positions.data() + group.begin);
  }
  if (!bounds || positions.empty()) return positions;

  positions.front() = std::max(positions.front(), bounds->lowest);
  for (std::size_t index = 1; index < positions.size(); ++index) {
    positions[index] = std::max(positions[index], positions[index - 1] + step);
  }
  positions.back() = std::min(positions.back(), bounds->highest);
  for (std::size_t index = positions.size() - 1; index-- > 0;) {
    positions[index] = std::min(positions[index], positions[index + 1] - step);
  }
  return positions;
}

}  // namespace Vorell::PinLayout
