/*
 * Maps animation progress to eased values and moves a value towards a target by half-lives.
 */
#include "VorellCore/Welcome/Easing.h"

#include <algorithm>
#include <cmath>

namespace Vorell {

double Easing::value(double progress) const {
  const double p = progress <= 0 ? 0.0 : (progress > 1 ? 1.0 : progress);
  switch (curve_) {
    case Curve::linear:
      return p;
    case Curve::easeIn:
      return p * p * p;
    case Curve::easeOut: {
      const double rest = 1 - p;
      return 1 - rest * rest * rest;
    }
    case Curve::easeInOut: {
      // Both halves meet at 0.5: 4 * 0.125 here, 1 - 1 / 2 below.
      if (p < 0.5) return 4 * p * p * p;
      const double rest = 2 - 2 * p;
      return 1 - rest * rest * rest / 2;
    }
    case Curve::overshoot: {
      // The back-out curve with its usual constant 1.70158.
      const double s = p - 1;
      // Starts at 0, passes 1 (about 1.09 at p = 0.5) and settles back on 1.
      return 1 + 2.70158 * s * s * s + 1.70158 * s * s;
    }
  }
  return p;
}

double Easing::value(double time, double start, double end) const {
  // An empty or reversed span becomes a step, avoiding division by zero.
  if (!(end > start)) return time >= end ? 1.0 : 0.0;
  return value((time - start) / (end - start));
}

double Easing::approach(double current, double target, double elapsed, double halfLife) {
  if (!(halfLife > 0)) return target;
  return target + (current - target) * std::exp2(-std::max(elapsed, 0.0) / halfLife);
}

}  // namespace Vorell
