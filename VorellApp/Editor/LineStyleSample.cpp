/*
 * Draws a line sample into a caller's painter, or into a new transparent image that is handed to
 * that same painter code. The line is shortened first to leave room for its heads, and the
 * triangles are then filled over its ends.
 */
#include "VorellApp/Editor/LineStyleSample.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace Vorell {

namespace {

constexpr double headHalfHeight = 4.5;

void drawHead(QPainter& painter, QPointF tip, double baseX, double middle) {
  QPainterPath head;
  head.moveTo(tip);
  head.lineTo(baseX, middle - headHalfHeight);
  head.lineTo(baseX, middle + headHalfHeight);
  head.closeSubpath();
  painter.fillPath(head, Qt::black);
}

}  // namespace

void drawLineStyleSample(QPainter& painter, ArrowHeads heads, bool dashed, double lineWidth, const QRectF& rect) {
  const double middle = rect.center().y();
  // In a rectangle 34 wide with both heads, the line runs from 10 to 24 and the tips sit at 2 and
  // 32, so each head is 8 long.
  const double start = rect.left() + 3 + (heads == ArrowHeads::both ? 7 : 0);
  const double end = rect.right() - 3 - (heads == ArrowHeads::none ? 0 : 7);
  QPen pen(Qt::black);
  // Thick lines would fill the small sample, so they are capped before scaling.
  pen.setWidthF(std::min(lineWidth, 6.0) * 0.75);
  if (dashed) {
    pen.setCapStyle(Qt::FlatCap);
    // Qt counts dashes in pen widths.
    const double width = std::max(pen.widthF(), 0.01);
    // A line width of 3 gives a pen of 2.25, so 4 / 2.25 pen widths come out 4 long. The floor
    // keeps a zero width from dividing by zero.
    pen.setDashPattern({4 / width, 3 / width});
  } else {
    pen.setCapStyle(Qt::RoundCap);
  }
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(pen);
  painter.drawLine(QPointF(start, middle), QPointF(end, middle));
  if (heads != ArrowHeads::none) drawHead(painter, QPointF(rect.right() - 2, middle), end, middle);
  if (heads == ArrowHeads::both) drawHead(painter, QPointF(rect.left() + 2, middle), start, middle);
  painter.restore();
}

QImage lineStyleSampleImage(ArrowHeads heads, bool dashed, double lineWidth, double pixelRatio) {
  QImage image(static_cast<int>(std::ceil(34 * pixelRatio)), static_cast<int>(std::ceil(14 * pixelRatio)),
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(pixelRatio);
  // A new QImage holds undefined pixels until filled.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  drawLineStyleSample(painter, heads, dashed, lineWidth, QRectF(0, 0, 34, 14));
  return image;
}

}  // namespace Vorell
