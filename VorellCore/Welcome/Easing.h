#pragma once

#include <array>
#include <cstddef>
#include <functional>

namespace Vorell {

// The timing curves every welcome animation is written with: on a progress, or over a window of
// time. The curves are exact; no table stands in for them.
class Easing {
public:
  enum class Curve { linear, easeIn, easeOut, easeInOut, overshoot };

  static const Easing linear;
  static const Easing easeIn;
  static const Easing easeOut;
  static const Easing easeInOut;
  // Backs out past 1 (to about 1.1 at 0.58) and settles at exactly 1.
  static const Easing overshoot;
  static const std::array<Easing, 5> allCases;

  constexpr explicit Easing(Curve curve) : curve_(curve) {}
  constexpr Curve curve() const { return curve_; }
  constexpr bool operator==(const Easing&) const = default;

  // The curve at a progress clamped to 0…1.
  double value(double progress) const;
  // The curve over the window from start to end: the progress is (time - start) / (end - start).
  // A window that does not run forwards is a step to 1 at its end, with no curve.
  double value(double time, double start, double end) const;

  // Smoothing that does not depend on the frame rate: after one half-life the value has covered
  // half the way to the target. Negative elapsed times count as none; no half-life jumps there.
  static double approach(double current, double target, double elapsed, double halfLife);

private:
  Curve curve_;
};

inline constexpr Easing Easing::linear{Easing::Curve::linear};
inline constexpr Easing Easing::easeIn{Easing::Curve::easeIn};
inline constexpr Easing Easing::easeOut{Easing::Curve::easeOut};
inline constexpr Easing Easing::easeInOut{Easing::Curve::easeInOut};
inline constexpr Easing Easing::overshoot{Easing::Curve::overshoot};
inline constexpr std::array<Easing, 5> Easing::allCases{Easing::linear, Easing::easeIn, Easing::easeOut,
                                                        Easing::easeInOut, Easing::overshoot};

}  // namespace Vorell

template <>
struct std::hash<Vorell::Easing> {
  std::size_t operator()(const Vorell::Easing& easing) const noexcept {
    return std::hash<int>()(static_cast<int>(easing.curve()));
  }
};
