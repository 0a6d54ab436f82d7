/*
 * Clamps a time to the candidates' span, then pulls it onto a candidate near enough.
 */
#include "VorellCore/Video/Playhead.h"

#include <algorithm>
#include <cmath>

namespace Vorell::Playhead {

double snap(double value, const std::vector<double>& candidates, double tolerance) {
  if (candidates.empty()) return value;
  const auto [lowest, highest] = std::minmax_element(candidates.begin(), candidates.end());
  // With candidates 0, 10, 4 and tolerance 0.5, 12 is held at 10, 4.3 becomes 4 and 5 stays.
  const double held = std::max(std::min(value, *highest), *lowest);
  double nearest = candidates.front();
  for (const double candidate : candidates) {
    if (std::abs(candidate - held) < std::abs(nearest - held)) nearest = candidate;
  }
  return std::abs(nearest - held) <= tolerance ? nearest : held;
}

}  // namespace Vorell::Playhead
