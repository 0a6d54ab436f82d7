#pragma once

#include <QLinearGradient>
#include <QPainterPath>
#include <QRectF>

namespace Vorell::GlassPainting {

// A corner radius no larger than half of either side, and never negative.
double clampedRadius(const QSizeF& size, double radius);

QPainterPath roundedRect(const QRectF& rect, double radius);

// A linear gradient across the rectangle at an angle measured counter-clockwise
// from the rightward axis with y upward (-90 runs from the top edge down),
// reaching from corner to corner so the whole rectangle is covered.
QLinearGradient angledGradient(const QRectF& rect, double degrees);

}  // namespace Vorell::GlassPainting
