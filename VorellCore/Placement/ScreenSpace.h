#pragma once

#include "Placement/MessagePlacement.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace Vorell {

// One screen as Qt reports it: geometry and available geometry in Qt's global
// space (device-independent pixels, origin at the top-left, y downward) and the
// screen's device pixel ratio.
struct QtScreen {
  QRectF geometry;
  QRectF available;
  double devicePixelRatio = 1;
};

// The one place where coordinates change space. Placement works in the
// windowing system's space of points: origin at the bottom-left corner of the
// primary screen, y upward. Qt places windows in its top-left space, and the X
// server speaks native pixels, where each screen keeps its top-left corner and
// is scaled by its own ratio around it.
class ScreenSpace {
public:
  // The primary screen first, then the others in the order Qt lists them.
  explicit ScreenSpace(std::vector<QtScreen> screens);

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

  // Between the X server's native pixels and Qt's space, by the ratio of the
  // screen that holds the point (else the nearest screen).
  QPointF nativeToLogical(const QPointF& native) const;
  QPointF logicalToNative(const QPointF& logical) const;
  QRectF nativeToLogical(const QRectF& native) const;
  QRectF logicalToNative(const QRectF& logical) const;

private:
  const QtScreen* screenForLogical(const QPointF& logical) const;
  const QtScreen* screenForNative(const QPointF& native) const;

  std::vector<QtScreen> screens_;
  double left_ = 0;
  double flipLine_ = 0;
};

}  // namespace Vorell
