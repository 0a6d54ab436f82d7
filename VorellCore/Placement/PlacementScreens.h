#pragma once

#include "VorellCore/Placement/MessagePlacement.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace Vorell {

// One screen as Qt reports it: geometry and available geometry in Qt's global
// space (origin at the top-left of the virtual desktop, y downward).
struct QtScreen {
  QRectF geometry;
  QRectF available;
};

// Qt's screens in the space the placement rules work in: points with the
// origin at the bottom-left corner of the primary screen, y upward. Qt places
// windows by their top-left corner in its own space (the desktop space); the
// conversion between the two is ScreenSpace's, where every space meets, and this
// answers placement's questions about the screens in placement space.
class PlacementScreens {
public:
  // The primary screen first, then the others in the order Qt lists them.
  explicit PlacementScreens(std::vector<QtScreen> screens);

  const std::vector<QtScreen>& screens() const { return screens_; }

  QPointF toPlacement(const QPointF& point) const;
  QRectF toPlacement(const QRectF& rect) const;
  QPointF fromPlacement(const QPointF& point) const;
  QRectF fromPlacement(const QRectF& rect) const;

  // Qt's position (top-left corner) of a window whose placement origin
  // (bottom-left corner) and size are given.
  QPointF windowPosition(const QPointF& origin, const QSizeF& size) const;

  // Every screen's whole and usable frame in placement space, in screen order.
  std::vector<MessageScreen> messageScreens() const;
  std::vector<QRectF> usableFrames() const;

  // The usable frame of the first screen whose frame holds the point (placement
  // space), else of the main (first) screen; none without screens.
  std::optional<QRectF> usableFrameUnder(const QPointF& point) const;

private:
  std::vector<QtScreen> screens_;
  QPointF primaryOrigin_;
  double primaryHeight_ = 0;
};

}  // namespace Vorell
