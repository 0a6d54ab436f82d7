#pragma once

#include <vector>

namespace Vorell::Playhead {

// The value held within the candidates' span, moved onto the nearest candidate when that lies
// within `tolerance` seconds. Among equally near candidates the earlier in the list wins, so
// callers list the moments that must win ties (the start and the end) first.
double snap(double value, const std::vector<double>& candidates, double tolerance);

}  // namespace Vorell::Playhead
