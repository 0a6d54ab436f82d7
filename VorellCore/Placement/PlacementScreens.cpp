/*
 * Answers placement's questions about Qt's screens in a space with y upward. The constructor takes
 * the primary screen's origin and height once, and the conversions all pass these two values to
 * ScreenSpace, so points, rectangles and screen frames agree with each other. Frames are converted
 * anew on each call from the stored Qt rectangles.
 */
#include "VorellCore/Placement/PlacementScreens.h"

#include "VorellCore/Capture/ScreenSpace.h"
#include "VorellCore/Placement/PlaneRect.h"

#include <utility>

namespace Vorell {

// The first entry must be the primary screen, as it anchors the conversion. Without screens the
// origin stays at zero and the height at 0.
PlacementScreens::PlacementScreens(std::vector<QtScreen> screens) : screens_(std::move(screens)) {
  if (!screens_.empty()) {
    primaryOrigin_ = screens_.front().geometry.topLeft();
    primaryHeight_ = screens_.front().geometry.height();
  }
}

QPointF PlacementScreens::toPlacement(const QPointF& point) const {
  return ScreenSpace::bottomLeftFromDesktop(point, primaryOrigin_, primaryHeight_);
}

QRectF PlacementScreens::toPlacement(const QRectF& rect) const {
  return ScreenSpace::bottomLeftFromDesktop(rect, primaryOrigin_, primaryHeight_);
}

QPointF PlacementScreens::fromPlacement(const QPointF& point) const {
  return ScreenSpace::desktopFromBottomLeft(point, primaryOrigin_, primaryHeight_);
}

QRectF PlacementScreens::fromPlacement(const QRectF& rect) const {
  return ScreenSpace::desktopFromBottomLeft(rect, primaryOrigin_, primaryHeight_);
}

// The size is needed because the two spaces name opposite corners: the whole rectangle is
// converted, then its top-left corner read.
QPointF PlacementScreens::windowPosition(const QPointF& origin, const QSizeF& size) const {
  return fromPlacement(QRectF(origin, size)).topLeft();
}

std::vector<MessageScreen> PlacementScreens::messageScreens() const {
  std::vector<MessageScreen> result;
  result.reserve(screens_.size());
  for (const auto& screen : screens_) {
    result.push_back({toPlacement(screen.geometry), toPlacement(screen.available)});
  }
  return result;
}

std::vector<QRectF> PlacementScreens::usableFrames() const {
  std::vector<QRectF> result;
  result.reserve(screens_.size());
  for (const auto& screen : screens_) result.push_back(toPlacement(screen.available));
  return result;
}

std::optional<QRectF> PlacementScreens::usableFrameUnder(const QPointF& point) const {
  if (screens_.empty()) return std::nullopt;
  for (const auto& screen : screens_) {
    // Tests the whole frame, so a point over a reserved strip still finds its own screen's usable
    // frame.
    if (PlaneRect::contains(toPlacement(screen.geometry), point)) return toPlacement(screen.available);
  }
  // A point on no screen gets the first one, not the nearest as in usableFrameAt.
  return toPlacement(screens_.front().available);
}

}  // namespace Vorell
