/*
 * Chooses where a notice panel opens. placeMessage first picks a screen, by shared area for the
 * cases with a rectangle and by the pointer for the others, then computes an origin in that
 * screen's usable frame. Vertical rules apply to the visible body, so the panel's transparent
 * border may hang past the frame by the margin. The bottom case alone looks at the keep-clear
 * rectangles.
 */
#include "VorellCore/Placement/MessagePlacement.h"

#include "VorellCore/Placement/PlaneRect.h"

#include <algorithm>
#include <limits>

namespace Vorell::MessagePlacement {

using namespace PlaneRect;

namespace {

QRectF bodyOf(const QPointF& origin, const QSizeF& size, double margin) {
  return QRectF(origin.x() + margin, origin.y() + margin, size.width() - 2 * margin, size.height() - 2 * margin);
}

}  // namespace

QRectF usableFrameAt(const std::vector<MessageScreen>& screens, const QPointF& point) {
  if (screens.empty()) return QRectF(0, 0, 0, 0);
  for (const auto& screen : screens) {
    if (contains(screen.whole, point)) return screen.usable;
  }
  if (screens.size() == 1) return screens.front().usable;
  const MessageScreen* nearest = &screens.front();
  double best = std::numeric_limits<double>::infinity();
  for (const auto& screen : screens) {
    const double distance = squaredDistance(screen.whole, point);
    // Reached when the point lies on no screen; the strict comparison keeps the earlier of two
    // equally near ones.
    if (distance < best) {
      best = distance;
      nearest = &screen;
    }
  }
  return nearest->usable;
}

QRectF usableFrameFor(const std::vector<MessageScreen>& screens, const QRectF& rect) {
  const QPointF centre(midX(rect), midY(rect));
  if (screens.empty()) return usableFrameAt(screens, centre);
  const MessageScreen* best = &screens.front();
  // Areas are measured on whole frames, so a rectangle over a reserved strip still counts for its
  // screen. Starting from the first screen with a strict comparison lets the earlier one win a
  // tie.
  double bestArea = intersectionArea(best->whole, rect);
  for (const auto& screen : screens) {
    const double area = intersectionArea(screen.whole, rect);
    if (area > bestArea) {
      bestArea = area;
      best = &screen;
    }
  }
  if (bestArea > 0) return best->usable;
  return usableFrameAt(screens, centre);
}

QPointF clampOrigin(const QPointF& origin, const QRectF& usable, const QSizeF& size, double margin) {
  const double w = size.width();
  const double h = size.height();
  const double x = std::min(std::max(minX(usable), maxX(usable) - w), std::max(origin.x(), minX(usable)));
  // For a usable span of 0 to 1000, a height of 60 and a margin of 10, y stays within -10 and 950.
  // A body taller than the frame rests on its bottom edge.
  const double y =
      std::min(std::max(minY(usable) - margin, maxY(usable) - h + margin), std::max(origin.y(), minY(usable) - margin));
  return QPointF(x, y);
}

QPointF placeMessage(const MessagePlace& place, const std::vector<MessageScreen>& screens,
                     const std::vector<QRectF>& keepClear, const QSizeF& size, const QPointF& pointer, double margin) {
  const double w = size.width();
  const double h = size.height();
  const double m = margin;

  switch (place.placeCase()) {
    case MessagePlace::Case::by: {
      const QRectF& r = place.rect();
      const QRectF s = usableFrameFor(screens, r);
      const double x = midX(r) - w / 2;
      // The gap of 6 is counted from the rectangle inset by the same margin. With its bottom at
      // 500, a height of 60 and a margin of 10, y is 454 and the body's top is 504, 6 under 510.
      double y = minY(r) - h + 2 * m - 6;
      if (minY(s) > y + m) y = maxY(r) - 2 * m + 6;
      // With no room above either, the body goes inside the rectangle, its bottom 6 over the
      // rectangle's bottom or the screen's, whichever is higher.
      if (y + h - m > maxY(s)) y = std::max(minY(r), minY(s)) - m + 6;
      return clampOrigin(QPointF(x, y), s, size, m);
    }
    case MessagePlace::Case::atTopOf: {
      const QRectF& r = place.rect();
      const QRectF s = usableFrameFor(screens, r);
      const double x = std::min(std::max(minX(s), maxX(s) - w), std::max(midX(r) - w / 2, minX(s)));
      // Puts the body's top 10 under the lower of the two top edges; the outer max then keeps the
      // body's bottom on the screen, even at the cost of that gap.
      const double y = std::max(std::min(maxY(r), maxY(s)) - 10 + m - h, minY(s) - m);
      return QPointF(x, y);
    }
    case MessagePlace::Case::top: {
      const QRectF s = usableFrameAt(screens, pointer);
      return QPointF(midX(s) - w / 2, maxY(s) - h + m - 6);
    }
    case MessagePlace::Case::bottom:
      break;
  }

  const QRectF s = usableFrameAt(screens, pointer);
  const QPointF preferred(midX(s) - w / 2, minY(s) + 0.12 * s.height());
  auto fits = [&](const QRectF& body) { return minY(body) >= minY(s) && maxY(body) <= maxY(s); };
  auto meetsAny = [&](const QRectF& body) {
    return std::any_of(keepClear.begin(), keepClear.end(),
                       [&](const QRectF& clear) { return !isEmpty(clear) && intersects(clear, body); });
  };
  // Checks a candidate against all the keep-clear rectangles, since moving away from one can run
  // into another. Only the vertical fit is tested, because the candidates share the same x.
  auto isFree = [&](const QPointF& origin) {
    const QRectF body = bodyOf(origin, size, m);
    return fits(body) && !meetsAny(body);
  };

  if (isFree(preferred)) return preferred;
  const QRectF preferredBody = bodyOf(preferred, size, m);
  // Only rectangles that block the preferred spot offer alternatives, in list order, each 6 under
  // and then 6 over itself.
  for (const auto& clear : keepClear) {
    if (isEmpty(clear) || !intersects(clear, preferredBody)) continue;
    const QPointF below(preferred.x(), minY(clear) - 6 - h + m);
    if (isFree(below)) return below;
    const QPointF above(preferred.x(), maxY(clear) + 6 - m);
    if (isFree(above)) return above;
  }
  // Nothing was free, so the notice covers a keep-clear rectangle rather than not being placed.
  return preferred;
}

}  // namespace Vorell::MessagePlacement
