#pragma once

#include "VorellCore/Capture/Display.h"

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>

#include <cstdint>
#include <vector>

namespace Vorell {

// One monitor as the X server reports it: its area of the root window in pixels and
// the scale the interface uses on it.
struct Monitor {
  std::uint32_t id = 0;
  QRect pixels;
  double scale = 1.0;
  bool primary = false;

  friend bool operator==(const Monitor&, const Monitor&) = default;
};

// The one place where the spaces meet: X11 root-window pixels (top-left origin of the
// whole root), the global space in points (top-left origin of the primary monitor),
// the desktop space in which Qt places windows (points, top-left origin of the whole
// root) and the bottom-left-origin window space of placement.
//
// A monitor keeps its pixel position as its position in points; only its size is
// divided by its scale. This is how Qt lays out screens of different scales, so the
// desktop space is the global space moved by the primary monitor's position on the
// root, on every monitor alike.
class ScreenSpace {
public:
  explicit ScreenSpace(std::vector<Monitor> monitors);

  // The displays in screen order, the primary first.
  const std::vector<Display>& displays() const { return displays_; }
  const std::vector<Monitor>& monitors() const { return monitors_; }

  // A rectangle in a display's own space in root-window pixels: the monitor's origin
  // plus the display's pixel rectangle. Empty for a display no monitor has.
  QRect rootPixels(const Display& display, const QRectF& local) const;
  // A window's area on the root in global points: the position through the monitor
  // that holds its top-left corner, the size through that monitor's scale.
  QRectF globalRect(const QRect& rootPixels) const;
  QPointF globalPoint(const QPoint& rootPixel) const;
  // A global rectangle in root pixels, through the display holding its top-left corner.
  QRect rootRect(const QRectF& global) const;
  // A global point in root pixels, through the display holding it (the root space is the
  // one the accessibility bus speaks).
  QPointF rootPoint(const QPointF& global) const;

  // Where the primary monitor's top-left corner lies in the desktop space.
  QPointF desktopOrigin() const { return QPointF(primaryOrigin_); }
  // A global rectangle where Qt and the window manager place it, and back.
  QRectF desktopRect(const QRectF& global) const { return desktopRect(global, desktopOrigin()); }
  static QRectF desktopRect(const QRectF& global, const QPointF& desktopOrigin);
  QPointF globalFromDesktop(const QPointF& desktop) const { return desktop - desktopOrigin(); }

  // Global space and the bottom-left-origin window space, against the primary's height.
  QRectF bottomLeftRect(const QRectF& global) const;
  QRectF globalRectFromBottomLeft(const QRectF& bottomLeft) const;
  double primaryHeight() const;

  // The desktop space and the bottom-left-origin window space, for screens known by their
  // frames in the desktop space (as Qt gives them) rather than by their monitors: the desktop
  // moved to the primary's top-left corner is the global space, and from there the flip
  // against the primary's height is the same both ways.
  static QPointF bottomLeftFromDesktop(const QPointF& desktop, const QPointF& desktopOrigin, double primaryHeight);
  static QRectF bottomLeftFromDesktop(const QRectF& desktop, const QPointF& desktopOrigin, double primaryHeight);
  static QPointF desktopFromBottomLeft(const QPointF& bottomLeft, const QPointF& desktopOrigin, double primaryHeight);
  static QRectF desktopFromBottomLeft(const QRectF& bottomLeft, const QPointF& desktopOrigin, double primaryHeight);

private:
  const Monitor* monitorAtRoot(const QPoint& rootPixel) const;
  const Monitor* monitorAtGlobal(const QPointF& global) const;

  std::vector<Monitor> monitors_;
  std::vector<Display> displays_;
  QPoint primaryOrigin_;
};

}  // namespace Vorell
