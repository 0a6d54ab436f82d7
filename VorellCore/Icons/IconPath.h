#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vorell::IconPath {

// Icons are written as text in a small path language (M L H V Q C Z and their
// relative forms) on a canvas whose y axis points down.
struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

struct Step {
  enum class Kind { move, line, quad, cubic, close };
  Kind kind = Kind::close;
  // `to` is the end point of every kind but close; quad uses control1 only.
  Point to;
  Point control1;
  Point control2;

  static Step move(Point point) { return {Kind::move, point, {}, {}}; }
  static Step line(Point point) { return {Kind::line, point, {}, {}}; }
  static Step quad(Point end, Point control) { return {Kind::quad, end, control, {}}; }
  static Step cubic(Point end, Point first, Point second) { return {Kind::cubic, end, first, second}; }
  static Step close() { return {}; }
  bool operator==(const Step&) const = default;
};

}  // namespace Vorell::IconPath

namespace Vorell {

// Steps of a path text, or nothing when the text is not a valid path or has no step.
std::optional<std::vector<IconPath::Step>> parseIconPath(std::string_view text);
std::string iconPathString(const std::vector<IconPath::Step>& steps);
std::string iconPathNumber(double value);

std::string roundedRectIconPath(double x, double y, double width, double height, double cornerRadius);
std::string circleIconPath(double centerX, double centerY, double radius);
std::string arcIconPath(double centerX, double centerY, double radius, double startDegrees, double endDegrees,
                        bool continuesSubpath);
// Rotates about the origin, scales, then moves; a text that does not parse comes back unchanged.
std::string transformIconPath(std::string_view text, double offsetX, double offsetY, double degrees, double scale);

}  // namespace Vorell
