#pragma once

#include <cmath>
#include <limits>

namespace Vorell {

// Points, sizes and rectangles of a picture in picture points: origin at the top-left
// corner, y growing downwards. Equality is exact, as stored values must compare.
struct PicturePoint {
  double x = 0;
  double y = 0;

  friend bool operator==(const PicturePoint&, const PicturePoint&) = default;
};

struct PictureSize {
  double width = 0;
  double height = 0;

  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// A rectangle may hold a negative width or height as stored; the operations below
// work on its standardised form. The null rectangle stands for "no area at all",
// which is not the same as an empty one that has a position.
struct PictureRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  static PictureRect null() {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    return {infinity, infinity, 0, 0};
  }
  static PictureRect spanning(PicturePoint a, PicturePoint b) {
    return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
  }

  bool isNull() const { return std::isinf(x) || std::isinf(y); }
  bool isEmpty() const { return isNull() || width == 0 || height == 0; }
  bool isInfinite() const { return std::isinf(width) || std::isinf(height); }

  PictureRect standardized() const;
  double minX() const { return standardized().x; }
  double minY() const { return standardized().y; }
  double maxX() const { return standardized().x + std::fabs(width); }
  double maxY() const { return standardized().y + std::fabs(height); }
  double midX() const { return minX() + std::fabs(width) / 2; }
  double midY() const { return minY() + std::fabs(height) / 2; }

  // Half-open on the far edges, so neighbouring rectangles never both hold a point.
  bool contains(PicturePoint point) const;
  PictureRect intersected(const PictureRect& other) const;
  PictureRect united(const PictureRect& other) const;
  // Grows by a negative inset; a rectangle shrunk past nothing becomes null.
  PictureRect insetBy(double dx, double dy) const;
  PictureRect offsetBy(double dx, double dy) const { return {x + dx, y + dy, width, height}; }
  // The smallest rectangle of whole units that holds this one.
  PictureRect integral() const;

  friend bool operator==(const PictureRect&, const PictureRect&) = default;
};

}  // namespace Vorell
