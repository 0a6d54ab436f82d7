/*
 * Works out crop rectangles in picture points while a handle is dragged, a crop is moved or a new
 * one is drawn, and cuts a bitmap to the result. The interactive steps hold the pointer or the
 * position to the picture, while clamped decides whether there is a crop to store. Pixels come in
 * last: pixelRect scales the points and cropImage copies what it returns. Nothing is remembered
 * between calls.
 */
#include "VorellCore/Marks/Cropping.h"

#include <QRect>

#include <algorithm>
#include <cmath>

namespace Vorell::Cropping {

namespace {

double within(double value, double limit) {
  return std::min(limit, std::max(0.0, value));
}

}  // namespace

PicturePoint handlePoint(Handle handle, const PictureRect& rect) {
  switch (handle) {
    case Handle::topLeft:
      return {rect.minX(), rect.minY()};
    case Handle::top:
      return {rect.midX(), rect.minY()};
    case Handle::topRight:
      return {rect.maxX(), rect.minY()};
    case Handle::right:
      return {rect.maxX(), rect.midY()};
    case Handle::bottomRight:
      return {rect.maxX(), rect.maxY()};
    case Handle::bottom:
      return {rect.midX(), rect.maxY()};
    case Handle::bottomLeft:
      return {rect.minX(), rect.maxY()};
    case Handle::left:
      return {rect.minX(), rect.midY()};
  }
  return {};
}

std::optional<Handle> handleAt(PicturePoint point, const PictureRect& rect, double tolerance) {
  constexpr std::array<Handle, 8> searchOrder{Handle::topLeft,    Handle::topRight, Handle::bottomRight,
                                              Handle::bottomLeft, Handle::top,      Handle::right,
                                              Handle::bottom,     Handle::left};
  for (Handle handle : searchOrder) {
    const PicturePoint at = handlePoint(handle, rect);
    // The first handle within reach is returned, not the nearest: if two corners of a small crop
    // are both in reach, the earlier in the order wins.
    if (std::hypot(at.x - point.x, at.y - point.y) <= tolerance) return handle;
  }
  return std::nullopt;
}

PictureRect dragged(Handle handle, const PictureRect& rect, PicturePoint point, PictureSize pictureSize) {
  const double x = within(point.x, pictureSize.width);
  const double y = within(point.y, pictureSize.height);
  double minX = rect.minX();
  double maxX = rect.maxX();
  double minY = rect.minY();
  double maxY = rect.maxY();
  const bool ownsLeft = handle == Handle::topLeft || handle == Handle::left || handle == Handle::bottomLeft;
  const bool ownsRight = handle == Handle::topRight || handle == Handle::right || handle == Handle::bottomRight;
  const bool ownsTop = handle == Handle::topLeft || handle == Handle::top || handle == Handle::topRight;
  const bool ownsBottom = handle == Handle::bottomLeft || handle == Handle::bottom || handle == Handle::bottomRight;
  // The edge opposite the handle stays put, and the dragged one stops minimumSide short of it
  // instead of crossing: with maxX 100, a point at 97 sets minX to 92. A corner owns two edges, an
  // edge middle one.
  if (ownsLeft) minX = std::min(maxX - minimumSide, x);
  if (ownsRight) maxX = std::max(x, minX + minimumSide);
  if (ownsTop) minY = std::min(maxY - minimumSide, y);
  if (ownsBottom) maxY = std::max(y, minY + minimumSide);
  return {minX, minY, maxX - minX, maxY - minY};
}

PictureRect moved(const PictureRect& rect, double dx, double dy, PictureSize pictureSize) {
  const PictureRect r = rect.standardized();
  // The outer minimum holds the far edge: a crop 30 wide in a picture 100 wide, moved from 60 by
  // 20, stops at 70. For a crop wider than the picture the limit is 0, not a negative number.
  const double x = std::min(std::max(0.0, pictureSize.width - r.width), std::max(0.0, r.x + dx));
  const double y = std::min(std::max(0.0, pictureSize.height - r.height), std::max(0.0, r.y + dy));
  return {x, y, r.width, r.height};
}

// No minimum side applies here, so a short drag can give a rectangle that clamped refuses.
PictureRect between(PicturePoint a, PicturePoint b, PictureSize pictureSize) {
  const PicturePoint heldA{within(a.x, pictureSize.width), within(a.y, pictureSize.height)};
  const PicturePoint heldB{within(b.x, pictureSize.width), within(b.y, pictureSize.height)};
  return PictureRect::spanning(heldA, heldB);
}

std::optional<PictureRect> clamped(const PictureRect& rect, PictureSize pictureSize) {
  const PictureRect kept = rect.standardized().intersected({0, 0, pictureSize.width, pictureSize.height});
  if (kept.isNull() || kept.width < minimumSide || kept.height < minimumSide) return std::nullopt;
  // Half a point of slack on each side makes a nearly full crop count as no crop, such as 0.4 to
  // 99.6 both ways in a picture of 100 by 100.
  if (kept.minX() <= 0.5 && kept.minY() <= 0.5 && kept.maxX() >= pictureSize.width - 0.5 &&
      kept.maxY() >= pictureSize.height - 0.5) {
    return std::nullopt;
  }
  return kept;
}

QRect pixelRect(const PictureRect& crop, double scale, QSize pixels) {
  // At scale 2 a crop from 10.3 to 30.3 spans 20.6 to 60.6, which grows to pixel 20 and a width of
  // 41.
  const PictureRect scaled{crop.minX() * scale, crop.minY() * scale, std::fabs(crop.width) * scale,
                           std::fabs(crop.height) * scale};
  const PictureRect kept =
      scaled.integral().intersected({0, 0, static_cast<double>(pixels.width()), static_cast<double>(pixels.height())});
  if (kept.isEmpty() || !std::isfinite(kept.x) || !std::isfinite(kept.width)) return {};
  return QRect(static_cast<int>(kept.x), static_cast<int>(kept.y), static_cast<int>(kept.width),
               static_cast<int>(kept.height));
}

QImage cropImage(const QImage& image, const std::optional<PictureRect>& crop, double scale) {
  if (!crop) return image;
  const QRect kept = pixelRect(*crop, scale, image.size());
  // An empty result must stop here, because QImage::copy given a null rectangle copies the whole
  // image.
  if (kept.isEmpty()) return {};
  return image.copy(kept);
}

}  // namespace Vorell::Cropping
