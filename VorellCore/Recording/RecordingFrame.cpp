/*
 * Computes the rectangle of a recording's area when it is dragged, resized or set to a pixel size.
 * No state is kept: callers pass the present rectangle and get a new one back. Points become even
 * pixel counts by multiplying with the scale, and pixel counts become points by dividing by it.
 * Where two limits cannot both be met, the clamp applied last wins, so the order of min and max
 * matters.
 */
#include "VorellCore/Recording/RecordingFrame.h"

#include <algorithm>
#include <cmath>

namespace Vorell::RecordingFrame {

namespace {

// These four helpers split a handle into the edges it moves, so resized can treat each axis apart:
// topLeft moves two edges, top only one.
bool movesLeft(Handle handle) {
  return handle == Handle::topLeft || handle == Handle::bottomLeft || handle == Handle::left;
}
bool movesRight(Handle handle) {
  return handle == Handle::topRight || handle == Handle::right || handle == Handle::bottomRight;
}
bool movesTop(Handle handle) {
  return handle == Handle::topLeft || handle == Handle::top || handle == Handle::topRight;
}
bool movesBottom(Handle handle) {
  return handle == Handle::bottomRight || handle == Handle::bottom || handle == Handle::bottomLeft;
}

std::int64_t evenSide(double side) {
  const double rounded = std::round(side);
  // Written as a negated test so that NaN, which compares false, also gives 2.
  if (!(rounded >= 2)) return 2;
  // The cap lies below the largest 64-bit integer, so a huge or infinite side cannot overflow the
  // cast.
  const auto whole = static_cast<std::int64_t>(std::min(rounded, 9.0e18));
  // 101.4 has been rounded to 101 here and loses 1 to become 100.
  return whole - whole % 2;
}

}  // namespace

QPointF handlePoint(Handle handle, const QRectF& area) {
  const double middleX = area.left() + area.width() / 2;
  const double middleY = area.top() + area.height() / 2;
  switch (handle) {
    case Handle::topLeft:
      return {area.left(), area.top()};
    case Handle::top:
      return {middleX, area.top()};
    case Handle::topRight:
      return {area.right(), area.top()};
    case Handle::right:
      return {area.right(), middleY};
    case Handle::bottomRight:
      return {area.right(), area.bottom()};
    case Handle::bottom:
      return {middleX, area.bottom()};
    case Handle::bottomLeft:
      return {area.left(), area.bottom()};
    case Handle::left:
      return {area.left(), middleY};
  }
  return area.topLeft();
}

PixelSize pixelSize(const QRectF& area, double scale) {
  return PixelSize{evenSide(area.width() * scale), evenSide(area.height() * scale)};
}

std::optional<QRectF> placed(const PixelSize& size, double scale, const QRectF& current, const QRectF& screen) {
  // Turns away NaN as well as 0 and negative scales before the divisions below.
  if (!(scale > 0)) return std::nullopt;
  const double width = static_cast<double>(size.width) / scale;
  const double height = static_cast<double>(size.height) / scale;
  if (!(screen.width() >= width && height >= 2 && screen.height() >= height && width >= 2)) return std::nullopt;
  double left = current.left() + current.width() / 2 - width * 0.5;
  double top = current.top() + current.height() / 2 - height * 0.5;
  // The check above has made sure the width fits, so both bounds can hold. A 400-wide area centred
  // at x 100 starts at -100 and is pushed to 0.
  left = std::min(std::max(left, screen.left()), screen.right() - width);
  top = std::min(std::max(top, screen.top()), screen.bottom() - height);
  return QRectF(left, top, width, height);
}

QRectF moved(const QRectF& area, double dx, double dy, const QRectF& screen) {
  // The far edge is applied last, so an area larger than the screen ends against it.
  const double left = std::min(std::max(area.left() + dx, screen.left()), screen.right() - area.width());
  const double top = std::min(std::max(area.top() + dy, screen.top()), screen.bottom() - area.height());
  return QRectF(left, top, area.width(), area.height());
}

QRectF resized(const QRectF& area, Handle handle, const QPointF& point, std::optional<double> aspectRatio,
               const QRectF& screen) {
  const double x = std::min(screen.right(), std::max(point.x(), screen.left()));
  const double y = std::min(screen.bottom(), std::max(point.y(), screen.top()));
  // A moving edge stops 32 points short of the opposite one: with right at 300, left goes no
  // further than 268. An edge the handle does not move stays put and anchors the area.
  const double left = movesLeft(handle) ? std::min(area.right() - minimumSide, x) : area.left();
  const double top = movesTop(handle) ? std::min(area.bottom() - minimumSide, y) : area.top();
  const double right = movesRight(handle) ? std::max(x, left + minimumSide) : area.right();
  const double bottom = movesBottom(handle) ? std::max(y, top + minimumSide) : area.bottom();
  if (!aspectRatio || !(*aspectRatio > 0)) return QRectF(QPointF(left, top), QPointF(right, bottom));

  // The side the pointer sets keeps the minimum; the other follows from the ratio.
  const double ratio = *aspectRatio;
  double width = 0;
  double height = 0;
  if (handle == Handle::top || handle == Handle::bottom) {
    height = bottom - top;
    width = ratio * height;
  } else {
    width = right - left;
    height = width / ratio;
  }
  // Room is measured from the anchored edge to the screen edge the area grows towards. An axis the
  // handle does not move grows too when a ratio is kept: rightwards for top and bottom, downwards
  // for left and right.
  const double roomAcross = movesLeft(handle) ? right - screen.left() : screen.right() - left;
  const double roomDown = movesTop(handle) ? bottom - screen.top() : screen.bottom() - top;
  const double fitAcross = roomAcross / width;
  const double fitDown = roomDown / height;
  if (fitAcross < 1 || fitDown < 1) {
    // One factor for both sides keeps the ratio. At 16:9, 800 by 450 with 400 across and 450 down
    // gives factors 0.5 and 1, so it becomes 400 by 225.
    const double shrink = std::min(fitAcross, fitDown);
    width *= shrink;
    height *= shrink;
  }
  // The position is worked out again from the anchored edge, because the ratio and the shrinking
  // may have changed the size since left and top were set.
  const double newLeft = movesLeft(handle) ? right - width : left;
  const double newTop = movesTop(handle) ? area.bottom() - height : area.top();
  return QRectF(newLeft, newTop, width, height);
}

}  // namespace Vorell::RecordingFrame
