/*
 * Converts points and rectangles between root-window pixels, global points, desktop points and the
 * bottom-left-origin space. The constructor orders the monitors and derives one display from each,
 * so monitors_ and displays_ share their indices and a search of one list can answer from the
 * other. Conversions between pixels and global points take one monitor's origin and scale, or
 * scale 1 from the primary's corner where no monitor holds the position. Desktop and bottom-left
 * conversions need only a shift and a flip.
 */
#include "VorellCore/Capture/ScreenSpace.h"

#include "VorellCore/Capture/CaptureMetrics.h"
#include "VorellCore/Capture/Geometry.h"

#include <algorithm>
#include <cmath>

namespace Vorell {

namespace {

QPointF globalOrigin(const Monitor& monitor, const QPoint& primaryOrigin) {
  return QPointF(monitor.pixels.topLeft() - primaryOrigin);
}

// Zero, negative and NaN all fail the comparison and become 1, so later divisions by the scale
// stay meaningful.
double usableScale(double scale) {
  return scale > 0 ? scale : 1.0;
}

}  // namespace

ScreenSpace::ScreenSpace(std::vector<Monitor> monitors) : monitors_(std::move(monitors)) {
  // The primary monitor comes first; the others keep the server's order.
  std::stable_partition(monitors_.begin(), monitors_.end(), [](const Monitor& monitor) { return monitor.primary; });
  // With no monitor flagged primary, the first in the server's order serves as the origin. This
  // must be set before the loop, which measures each frame from it.
  if (!monitors_.empty()) primaryOrigin_ = monitors_.front().pixels.topLeft();
  for (auto& monitor : monitors_) {
    monitor.scale = usableScale(monitor.scale);
    // Only the size is scaled, so frames can leave gaps: a 3840-pixel-wide primary at scale 2
    // spans x 0 to 1920, while its right neighbour still starts at 3840.
    displays_.push_back(
        Display{monitor.id,
                QRectF(globalOrigin(monitor, primaryOrigin_),
                       QSizeF(monitor.pixels.width() / monitor.scale, monitor.pixels.height() / monitor.scale)),
                monitor.scale});
  }
}

const Monitor* ScreenSpace::monitorAtRoot(const QPoint& rootPixel) const {
  for (const auto& monitor : monitors_) {
    if (monitor.pixels.contains(rootPixel)) return &monitor;
  }
  return nullptr;
}

const Monitor* ScreenSpace::monitorAtGlobal(const QPointF& global) const {
  for (std::size_t index = 0; index < displays_.size(); ++index) {
    if (Geometry::contains(displays_[index].frame, global)) return &monitors_[index];
  }
  return nullptr;
}

QRect ScreenSpace::rootPixels(const Display& display, const QRectF& local) const {
  for (std::size_t index = 0; index < displays_.size(); ++index) {
    // The display is matched by id alone; its pixel rectangle comes from the one passed in, the
    // offset from the stored monitor.
    if (displays_[index].id != display.id) continue;
    const QRectF pixels = display.pixelRect(local);
    return QRect(static_cast<int>(pixels.x()), static_cast<int>(pixels.y()), static_cast<int>(pixels.width()),
                 static_cast<int>(pixels.height()))
        .translated(monitors_[index].pixels.topLeft());
  }
  return QRect();
}

QPointF ScreenSpace::globalPoint(const QPoint& rootPixel) const {
  const Monitor* monitor = monitorAtRoot(rootPixel);
  if (!monitor) return QPointF(rootPixel - primaryOrigin_);
  const QPoint inside = rootPixel - monitor->pixels.topLeft();
  // For a monitor 3840 right of the primary at scale 2, a pixel 200 inside it lands at 3840 + 200
  // / 2 = 3940.
  return globalOrigin(*monitor, primaryOrigin_) + QPointF(inside) / monitor->scale;
}

QRectF ScreenSpace::globalRect(const QRect& rootPixels) const {
  const Monitor* monitor = monitorAtRoot(rootPixels.topLeft());
  const double scale = monitor ? monitor->scale : 1.0;
  return QRectF(globalPoint(rootPixels.topLeft()), QSizeF(rootPixels.width() / scale, rootPixels.height() / scale));
}

QRect ScreenSpace::rootRect(const QRectF& global) const {
  const Monitor* monitor = monitorAtGlobal(global.topLeft());
  const double scale = monitor ? monitor->scale : 1.0;
  const QPointF origin = monitor ? globalOrigin(*monitor, primaryOrigin_) : QPointF(0, 0);
  const QPointF monitorPixels = monitor ? QPointF(monitor->pixels.topLeft()) : QPointF(primaryOrigin_);
  // Position and size are rounded separately, so the right edge can differ from a rounded edge: at
  // scale 1.6, x 1 and width 1 both become 2, ending at 4 rather than 3.
  auto round = [](double value) { return static_cast<int>(Geometry::roundHalfAwayFromZero(value)); };
  const QPointF topLeft = monitorPixels + (global.topLeft() - origin) * scale;
  return QRect(round(topLeft.x()), round(topLeft.y()), round(global.width() * scale), round(global.height() * scale));
}

QPointF ScreenSpace::rootPoint(const QPointF& global) const {
  const Monitor* monitor = monitorAtGlobal(global);
  // Also reached for points in the gaps between scaled frames.
  if (!monitor) return global + QPointF(primaryOrigin_);
  return QPointF(monitor->pixels.topLeft()) + (global - globalOrigin(*monitor, primaryOrigin_)) * monitor->scale;
}

QRectF ScreenSpace::desktopRect(const QRectF& global, const QPointF& desktopOrigin) {
  return global.translated(desktopOrigin);
}

double ScreenSpace::primaryHeight() const {
  return displays_.empty() ? 0.0 : displays_.front().frame.height();
}

QRectF ScreenSpace::bottomLeftRect(const QRectF& global) const {
  // The flip is its own inverse.
  return CaptureMetrics::topLeftRect(global, primaryHeight());
}

QRectF ScreenSpace::globalRectFromBottomLeft(const QRectF& bottomLeft) const {
  return CaptureMetrics::topLeftRect(bottomLeft, primaryHeight());
}

QPointF ScreenSpace::bottomLeftFromDesktop(const QPointF& desktop, const QPointF& desktopOrigin, double primaryHeight) {
  // The shift comes before the flip because the height is measured from the primary's top edge,
  // not the root's.
  return CaptureMetrics::topLeftPoint(desktop - desktopOrigin, primaryHeight);
}

QRectF ScreenSpace::bottomLeftFromDesktop(const QRectF& desktop, const QPointF& desktopOrigin, double primaryHeight) {
  return CaptureMetrics::topLeftRect(desktop.translated(-desktopOrigin), primaryHeight);
}

QPointF ScreenSpace::desktopFromBottomLeft(const QPointF& bottomLeft, const QPointF& desktopOrigin,
                                           double primaryHeight) {
  // Undoes bottomLeftFromDesktop in reverse order: flip first, then shift.
  return CaptureMetrics::topLeftPoint(bottomLeft, primaryHeight) + desktopOrigin;
}

QRectF ScreenSpace::desktopFromBottomLeft(const QRectF& bottomLeft, const QPointF& desktopOrigin,
                                          double primaryHeight) {
  return CaptureMetrics::topLeftRect(bottomLeft, primaryHeight).translated(desktopOrigin);
}

}  // namespace Vorell
