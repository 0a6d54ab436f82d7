#pragma once

#include <QImage>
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

// A black soft shadow of a rounded outline on a transparent picture of `size`:
// the outline filled, then blurred with the given radius (three box passes
// each way, close to the bell curve of a cast shadow).
QImage softShadow(const QSize& size, const QRectF& outline, double cornerRadius, double blurRadius);
// How far past its outline a soft shadow of that blur radius shows at all.
int shadowSpread(double blurRadius);
// The same, blurred over the whole picture (what softShadow saves time on).
QImage softShadowWhole(const QSize& size, const QRectF& outline, double cornerRadius, double blurRadius);
// The same of any shape: the picture's coverage blurred, black, at the picture's size in pixels
// (leave room around the shape for the blur).
QImage softShadowOf(const QImage& shape, double blurRadius);

}  // namespace Vorell::GlassPainting
