#pragma once

#include "VorellCore/Capture/PixelSize.h"

#include <QRectF>

#include <cstdint>

namespace Vorell {

// One display: its id, its frame in the top-left-origin global space (points) and
// its backing scale (pixels per point).
struct Display {
  std::uint32_t id = 0;
  QRectF frame;
  double scale = 1.0;

  // A global rectangle in this display's own space, and back.
  QRectF localRect(const QRectF& global) const;
  QRectF globalRect(const QRectF& local) const;
  // Each of x, y, width and height times the scale, rounded half away from zero.
  QRectF pixelRect(const QRectF& local) const;
  PixelSize pixelSize(const QRectF& rect) const;

  friend bool operator==(const Display& first, const Display& second);
};

}  // namespace Vorell
