/*
 * Converts coordinates between Qt's space, placement space and native pixels. Placement
 * conversions flip y around one line, the primary screen's bottom edge, fixed in the constructor.
 * Native conversions first find the screen for the point, then scale around that screen's top-left
 * corner. Both kinds leave the screen list unchanged, and without screens the native ones return
 * their input as it is.
 */
#include "Placement/ScreenSpace.h"

#include "Placement/PlaneRect.h"

#include <limits>
#include <utility>

namespace Vorell {

namespace {

// A null screen or a ratio that is not positive counts as 1, which keeps the divisions below
// defined and leaves sizes unscaled when there are no screens.
double ratioOf(const QtScreen* screen) {
  return screen && screen->devicePixelRatio > 0 ? screen->devicePixelRatio : 1.0;
}

// Only the size is scaled: a 1280 by 720 screen at (1920, 0) with ratio 2 covers 2560 by 1440
// native pixels from the same corner.
QRectF nativeFrame(const QtScreen& screen) {
  return QRectF(screen.geometry.topLeft(), screen.geometry.size() * ratioOf(&screen));
}

// In the top-left space the containment rule is the same half-open one: the
// left and top edges belong to a screen, the right and bottom edges do not.
template <typename Frame>
const QtScreen* screenFor(const std::vector<QtScreen>& screens, const QPointF& point, Frame frame) {
  // Null comes back only for an empty list; otherwise the result points into that list and lasts
  // no longer than its elements.
  if (screens.empty()) return nullptr;
  for (const auto& screen : screens) {
    if (PlaneRect::contains(frame(screen), point)) return &screen;
  }
  // For a point outside all frames, the nearest screen lends its ratio; on a tie the earlier one
  // stays.
  const QtScreen* nearest = &screens.front();
  double best = std::numeric_limits<double>::infinity();
  for (const auto& screen : screens) {
    const double distance = PlaneRect::squaredDistance(frame(screen), point);
    if (distance < best) {
      best = distance;
      nearest = &screen;
    }
  }
  return nearest;
}

}  // namespace

ScreenSpace::ScreenSpace(std::vector<QtScreen> screens) : screens_(std::move(screens)) {
  if (!screens_.empty()) {
    const QRectF& primary = screens_.front().geometry;
    left_ = primary.x();
    // Qt's y of the primary screen's bottom edge, which is y 0 in placement space.
    flipLine_ = primary.y() + primary.height();
  }
}

QPointF ScreenSpace::toPlacement(const QPointF& point) const {
  return QPointF(point.x() - left_, flipLine_ - point.y());
}

QRectF ScreenSpace::toPlacement(const QRectF& rect) const {
  // The far edge is flipped, since it becomes the bottom one: with the flip line at 1080, a
  // rectangle at y 100 and 200 high lands at 780, its top at 980.
  return QRectF(rect.x() - left_, flipLine_ - (rect.y() + rect.height()), rect.width(), rect.height());
}

QPointF ScreenSpace::fromPlacement(const QPointF& point) const {
  return QPointF(point.x() + left_, flipLine_ - point.y());
}

QRectF ScreenSpace::fromPlacement(const QRectF& rect) const {
  // The same flip undoes itself, so 780 with height 200 gives 100 again; only the horizontal shift
  // changes sign.
  return QRectF(rect.x() + left_, flipLine_ - (rect.y() + rect.height()), rect.width(), rect.height());
}

QPointF ScreenSpace::windowPosition(const QPointF& origin, const QSizeF& size) const {
  return fromPlacement(QRectF(origin, size)).topLeft();
}

std::vector<MessageScreen> ScreenSpace::messageScreens() const {
  std::vector<MessageScreen> result;
  result.reserve(screens_.size());
  for (const auto& screen : screens_) {
    result.push_back({toPlacement(screen.geometry), toPlacement(screen.available)});
  }
  return result;
}

std::vector<QRectF> ScreenSpace::usableFrames() const {
  std::vector<QRectF> result;
  result.reserve(screens_.size());
  for (const auto& screen : screens_) result.push_back(toPlacement(screen.available));
  return result;
}

std::optional<QRectF> ScreenSpace::usableFrameUnder(const QPointF& point) const {
  if (screens_.empty()) return std::nullopt;
  for (const auto& screen : screens_) {
    // The whole frame decides the match and the usable one is returned, so the result need not
    // contain the point.
    if (PlaneRect::contains(toPlacement(screen.geometry), point)) return toPlacement(screen.available);
  }
  return toPlacement(screens_.front().available);
}

const QtScreen* ScreenSpace::screenForLogical(const QPointF& logical) const {
  return screenFor(screens_, logical, [](const QtScreen& screen) { return screen.geometry; });
}

// Native points are matched against the scaled frames; the unscaled ones would miss the far part
// of a screen with a ratio above 1.
const QtScreen* ScreenSpace::screenForNative(const QPointF& native) const {
  return screenFor(screens_, native, nativeFrame);
}

QPointF ScreenSpace::nativeToLogical(const QPointF& native) const {
  const QtScreen* screen = screenForNative(native);
  if (!screen) return native;
  const QPointF origin = screen->geometry.topLeft();
  // With a corner at (1920, 0) and ratio 2, native (2120, 100) is (200, 100) from the corner,
  // which halves to give (2020, 50).
  return (native - origin) / ratioOf(screen) + origin;
}

QPointF ScreenSpace::logicalToNative(const QPointF& logical) const {
  const QtScreen* screen = screenForLogical(logical);
  if (!screen) return logical;
  const QPointF origin = screen->geometry.topLeft();
  return (logical - origin) * ratioOf(screen) + origin;
}

QRectF ScreenSpace::nativeToLogical(const QRectF& native) const {
  // The top-left corner picks the screen for both position and size, so a rectangle that spans two
  // screens is scaled by one ratio throughout.
  const QtScreen* screen = screenForNative(native.topLeft());
  return QRectF(nativeToLogical(native.topLeft()), native.size() / ratioOf(screen));
}

QRectF ScreenSpace::logicalToNative(const QRectF& logical) const {
  const QtScreen* screen = screenForLogical(logical.topLeft());
  // Looks up the same corner as the line above, so position and size use the same ratio.
  return QRectF(logicalToNative(logical.topLeft()), logical.size() * ratioOf(screen));
}

}  // namespace Vorell
