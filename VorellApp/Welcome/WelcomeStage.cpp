/*
 * Turns stage coordinates into view coordinates and back by plain arithmetic, keeping no state.
 */
#include "VorellApp/Welcome/WelcomeStage.h"

#include <algorithm>

namespace Vorell::WelcomeStage {

QTransform toView(const QSizeF& viewSize) {
  // In a 760 by 600 view, stage point (10, 20) lands at (390, 280).
  return QTransform(1, 0, 0, -1, viewSize.width() / 2, viewSize.height() / 2);
}

QTransform upright(const QRectF& stageRect) {
  // The rectangle's top edge in stage terms is its larger y.
  return QTransform(1, 0, 0, -1, stageRect.left(), stageRect.top() + stageRect.height());
}

QPointF offsetFromCentre(const QPointF& viewPoint, const QSizeF& viewSize) {
  const double halfWidth = std::max(1.0, viewSize.width() / 2);
  const double halfHeight = std::max(1.0, viewSize.height() / 2);
  // In a view 200 wide, x = 150 gives 50 / 100 = 0.5.
  return {(viewPoint.x() - viewSize.width() / 2) / halfWidth, (viewSize.height() / 2 - viewPoint.y()) / halfHeight};
}

}  // namespace Vorell::WelcomeStage
