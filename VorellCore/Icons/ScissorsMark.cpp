/*
 * Works out the geometry of a pair of scissors in a unit square with y upwards and turns each half
 * into icon layers. `halves` places both halves around one pivot, given a weight and a degree of
 * closing. `scissorsHalfArt` then takes one half and writes its ring, arm and blade as path text
 * for the 24-unit canvas. Points go through `canvas` on their way into a path, so the y axis is
 * flipped in that one place.
 */
#include "VorellCore/Icons/ScissorsMark.h"

#include "VorellCore/Icons/IconPath.h"

#include <algorithm>
#include <cmath>

namespace Vorell {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double kappa = 0.5522847498307936;

double radians(double degrees) {
  return degrees * pi / 180.0;
}

ScissorsMark::Point along(ScissorsMark::Point from, double length, double degrees) {
  return {from.x + length * std::cos(radians(degrees)), from.y + length * std::sin(radians(degrees))};
}

// The pivot (0.5, 0.43), for example, lands on (12, 13.68).
IconPath::Point canvas(double x, double y) {
  return {24 * x, 24 * (1 - y)};
}

// An ellipse as four quarter arcs from the parameter `startDegrees`, turning by
// `turnDegrees` each quarter; the axes are given as unit-square vectors.
void appendEllipse(std::vector<IconPath::Step>& steps, ScissorsMark::Point center, ScissorsMark::Point axisA,
                   ScissorsMark::Point axisB, double startDegrees, double turnDegrees) {
  auto pointAt = [&](double u) {
    const double c = std::cos(radians(u));
    const double s = std::sin(radians(u));
    return ScissorsMark::Point{center.x + axisA.x * c + axisB.x * s, center.y + axisA.y * c + axisB.y * s};
  };
  auto tangentAt = [&](double u) {
    const double c = std::cos(radians(u));
    const double s = std::sin(radians(u));
    // A negative turn runs backwards through the parameter, so the derivative must change sign;
    // otherwise the control points would lie on the wrong side of each end.
    const double direction = turnDegrees > 0 ? 1 : -1;
    return ScissorsMark::Point{direction * (-axisA.x * s + axisB.x * c), direction * (-axisA.y * s + axisB.y * c)};
  };
  const auto start = pointAt(startDegrees);
  steps.push_back(IconPath::Step::move(canvas(start.x, start.y)));
  for (int quarter = 0; quarter < 4; ++quarter) {
    const double from = startDegrees + turnDegrees * quarter;
    const double to = from + turnDegrees;
    const auto p0 = pointAt(from);
    const auto p1 = pointAt(to);
    const auto t0 = tangentAt(from);
    const auto t1 = tangentAt(to);
    // `kappa` fits quarter arcs only, so `turnDegrees` has to be 90 or -90; four such turns also
    // bring the last curve back to the start.
    steps.push_back(IconPath::Step::cubic(canvas(p1.x, p1.y), canvas(p0.x + kappa * t0.x, p0.y + kappa * t0.y),
                                          canvas(p1.x - kappa * t1.x, p1.y - kappa * t1.y)));
  }
  steps.push_back(IconPath::Step::close());
}

double roundedWidth(double width) {
  return std::round(width * 1000) / 1000;
}

}  // namespace

std::array<ScissorsMark::Half, 2> ScissorsMark::halves(double weight, double shut) {
  const double d = weight - 1;
  const double clampedShut = shut <= 0 ? 0 : std::min(shut, 1.0);
  const double radius = 0.132 * (1 + 0.4 * d);
  const double hole = 0.44 * radius / (1 + 0.5 * d);
  const double opening = 17 * (1 + 0.85 * d);
  const double spread = 17 * (2.1 + 0.6 * d);
  // Blades and rings lose the same angle because each half is rigid about the pivot. At weight
  // 1.35 `opening` is about 22.06 and `spread` 39.27, so shut 1 puts both blades at 90 degrees and
  // leaves the rings 17.21 to either side.
  const double closing = clampedShut * opening;
  const double bladeAngle = opening - closing;
  const double ringAngle = spread - closing;
  // The arm stops 0.86 of a radius short of the ring's centre, inside the band between hole and
  // rim, so the two shapes overlap.
  const double armLength = 0.27 - 0.86 * radius;
  const Point pivot{0.5, 0.43};

  auto make = [&](double bladeDirection, double ringDirection) {
    Half half;
    half.ring = along(pivot, 0.27, ringDirection);
    half.radius = radius;
    half.hole = hole;
    half.armFrom = pivot;
    half.armTo = along(pivot, armLength, ringDirection);
    half.armWidth = 0.085 * weight;
    half.blade = along(pivot, 0.22, bladeDirection);
    half.bladeLong = 0.31;
    half.bladeShort = 0.092 * (1 - 0.15 * d);
    half.bladeTurned = bladeDirection;
    return half;
  };
  return {make(90 - bladeAngle, 270 - ringAngle), make(90 + bladeAngle, 270 + ringAngle)};
}

std::array<IconArt::Layer, 3> scissorsHalfArt(const ScissorsMark::Half& half) {
  std::vector<IconPath::Step> ring;
  // Rim and hole turn in opposite directions, so a nonzero fill leaves the hole open.
  appendEllipse(ring, half.ring, {half.radius, 0}, {0, half.radius}, 0, 90);
  appendEllipse(ring, half.ring, {half.hole, 0}, {0, half.hole}, 0, -90);

  const std::vector<IconPath::Step> arm{IconPath::Step::move(canvas(half.armFrom.x, half.armFrom.y)),
                                        IconPath::Step::line(canvas(half.armTo.x, half.armTo.y))};

  const double theta = radians(half.bladeTurned);
  const ScissorsMark::Point along{half.bladeLong * std::cos(theta), half.bladeLong * std::sin(theta)};
  const ScissorsMark::Point across{-half.bladeShort * std::sin(theta), half.bladeShort * std::cos(theta)};
  std::vector<IconPath::Step> blade;
  appendEllipse(blade, half.blade, along, across, 0, 90);

  return {IconArt::Layer{iconPathString(ring), IconArt::Fill{1}},
          IconArt::Layer{iconPathString(arm), IconArt::Stroke{roundedWidth(half.armWidth * 24), 1}},
          IconArt::Layer{iconPathString(blade), IconArt::Fill{1}}};
}

}  // namespace Vorell
