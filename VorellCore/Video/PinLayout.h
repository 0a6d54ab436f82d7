#pragma once

#include <optional>
#include <vector>

namespace Vorell::PinLayout {

// The lowest and highest centre a pin may take.
struct Bounds {
  double lowest = 0;
  double highest = 0;
};

// Positions `step` apart around the mean of the centres, in their order.
std::vector<double> centred(const std::vector<double>& centres, double step);

// Pins of `width` at the given centres, kept at least `gap` apart: pins that were never too
// close stay at their centres, a crowd spreads evenly around the mean of its centres. Within
// bounds, pins are pushed inside; when they do not fit, the highest bound wins.
std::vector<double> spread(const std::vector<double>& centres, double width, double gap,
                           const std::optional<Bounds>& bounds = std::nullopt);

}  // namespace Vorell::PinLayout
