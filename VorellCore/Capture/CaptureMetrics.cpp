/*
 * Flips bottom-left-origin coordinates to a top-left origin and works out a picture's scale and
 * whether it is too large.
 */
#include "VorellCore/Capture/CaptureMetrics.h"

#include "VorellCore/Capture/Geometry.h"

#include <algorithm>

namespace Vorell::CaptureMetrics {

QRectF topLeftRect(const QRectF& bottomLeft, double primaryHeight) {
  // The upper edge is what becomes the new y: with a primary height of 900, y 100 and height 200
  // give 900 - 300 = 600.
  const double maxY = bottomLeft.y() + bottomLeft.height();
  return QRectF(bottomLeft.x(), primaryHeight - maxY, bottomLeft.width(), bottomLeft.height());
}

QPointF topLeftPoint(const QPointF& bottomLeft, double primaryHeight) {
  return QPointF(bottomLeft.x(), primaryHeight - bottomLeft.y());
}

double scaleForResolution(double dotsPerInch) {
  return std::max(1.0, Geometry::roundHalfAwayFromZero(dotsPerInch / 72.0));
}

bool exceedsMaximumPixels(double width, double height) {
  // Multiplied as doubles, so large sides cannot overflow an integer; exactly the maximum still
  // passes.
  return width * height > maximumPixels;
}

}  // namespace Vorell::CaptureMetrics
