#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

namespace Vorell {

// What one display's overlay wants to show, in the display's own space (points,
// top-left origin): the drag, the window under the pointer, the pointer itself,
// the readout text and whether the magnifier is wanted.
struct OverlayState {
  std::optional<QRectF> selection;      // clipped and pixel-aligned
  std::optional<QRectF> hoveredWindow;  // clipped and pixel-aligned
  std::optional<QPointF> pointer;
  std::optional<QString> readout;
  bool showsMagnifier = false;

  // Exact: rectangles and points by all their numbers, with no tolerance.
  friend bool operator==(const OverlayState& first, const OverlayState& second);
};

}  // namespace Vorell
