#pragma once

#include <QPointF>
#include <QRectF>

namespace Vorell::CaptureMetrics {

// The largest picture, in pixels, that the program opens (2 to the 28th).
inline constexpr double maximumPixels = 268'435'456.0;

// A rectangle or point of the bottom-left-origin window space in the top-left-origin
// global space, against the primary screen's height.
QRectF topLeftRect(const QRectF& bottomLeft, double primaryHeight);
QPointF topLeftPoint(const QPointF& bottomLeft, double primaryHeight);
// Dots per inch over 72, rounded half away from zero, at least 1.
double scaleForResolution(double dotsPerInch);
bool exceedsMaximumPixels(double width, double height);

}  // namespace Vorell::CaptureMetrics
