/*
 * Picks a tick step from an ascending table, so the first that fits is the smallest.
 */
#include "VorellCore/Video/Ruler.h"

#include <array>

namespace Vorell::Ruler {

double tickStep(double length, double width, double spacing) {
  // The negated comparisons turn NaN away too.
  if (!(length > 0) || !(width > 0)) return 0;
  static constexpr std::array<double, 15> steps{1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 18000};
  for (const double step : steps) {
    if (step / length * width >= spacing) return step;
  }
  return 36000;
}

}  // namespace Vorell::Ruler
