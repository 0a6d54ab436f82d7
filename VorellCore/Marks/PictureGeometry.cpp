/*
 * Computes rectangle operations on standardised copies, so a stored negative width or height gives
 * the same answer as its positive form. Null rectangles are handled before any arithmetic, because
 * their infinite origin would spoil the edges.
 */
#include "VorellCore/Marks/PictureGeometry.h"

#include <algorithm>

namespace Vorell {

PictureRect PictureRect::standardized() const {
  PictureRect result = *this;
  if (result.width < 0) {
    // The origin moves before the sign flips: x 10 with width -4 becomes x 6 with width 4.
    result.x += result.width;
    result.width = -result.width;
  }
  if (result.height < 0) {
    result.y += result.height;
    result.height = -result.height;
  }
  return result;
}

bool PictureRect::contains(PicturePoint point) const {
  if (isNull()) return false;
  const PictureRect r = standardized();
  return point.x >= r.x && point.x < r.x + r.width && point.y >= r.y && point.y < r.y + r.height;
}

PictureRect PictureRect::intersected(const PictureRect& other) const {
  if (isNull() || other.isNull()) return null();
  const PictureRect a = standardized();
  const PictureRect b = other.standardized();
  const double left = std::max(a.x, b.x);
  const double right = std::min(a.x + a.width, b.x + b.width);
  const double top = std::max(a.y, b.y);
  const double bottom = std::min(a.y + a.height, b.y + b.height);
  // Touching edges pass: spans 0 to 10 and 10 to 20 give an empty rectangle at 10, not null.
  if (!(left <= right) || !(top <= bottom)) return null();
  return {left, top, right - left, bottom - top};
}

PictureRect PictureRect::united(const PictureRect& other) const {
  // Null adds nothing to a union, while an empty rectangle still stretches it to its position.
  if (isNull()) return other.standardized();
  if (other.isNull()) return standardized();
  const PictureRect a = standardized();
  const PictureRect b = other.standardized();
  const double left = std::min(a.x, b.x);
  const double top = std::min(a.y, b.y);
  const double right = std::max(a.x + a.width, b.x + b.width);
  const double bottom = std::max(a.y + a.height, b.y + b.height);
  return {left, top, right - left, bottom - top};
}

PictureRect PictureRect::insetBy(double dx, double dy) const {
  if (isNull()) return null();
  PictureRect r = standardized();
  r.x += dx;
  r.y += dy;
  r.width -= 2 * dx;
  r.height -= 2 * dy;
  // A width of 10 inset by 5 leaves an empty rectangle; inset by 6 it would be -2, so the result
  // is null.
  if (r.width < 0 || r.height < 0) return null();
  return r;
}

PictureRect PictureRect::integral() const {
  if (isNull()) return null();
  const PictureRect r = standardized();
  // Edges are rounded, not the size: x 1.2 with width 2.5 spans 1 to 4, a width of 3.
  const double left = std::floor(r.x);
  const double top = std::floor(r.y);
  const double right = std::ceil(r.x + r.width);
  const double bottom = std::ceil(r.y + r.height);
  return {left, top, right - left, bottom - top};
}

}  // namespace Vorell
