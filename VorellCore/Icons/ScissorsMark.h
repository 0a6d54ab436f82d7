#pragma once

#include "VorellCore/Icons/IconArt.h"

#include <array>

namespace Vorell::ScissorsMark {

// Unit-square geometry, x to the right and y upwards; angles in degrees from +x towards +y.
struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

// One blade with its handle.
struct Half {
  Point ring;
  double radius = 0;
  double hole = 0;
  Point armFrom;
  Point armTo;
  double armWidth = 0;
  Point blade;
  double bladeLong = 0;
  double bladeShort = 0;
  double bladeTurned = 0;
  bool operator==(const Half&) const = default;
};

// The two halves of the open scissors, the right-pointing blade's half first.
std::array<Half, 2> halves(double weight, double shut);

}  // namespace Vorell::ScissorsMark

namespace Vorell {

// Ring, arm and blade of a half on the icon canvas.
std::array<IconArt::Layer, 3> scissorsHalfArt(const ScissorsMark::Half& half);

}  // namespace Vorell
