/*
 * Computes the shapes drawn as guides over the picture: selection outlines, handles, the text box
 * and the crop frame. The functions keep no state and return Qt geometry in the picture's
 * coordinates. `u` is the length of one screen point in those coordinates, so sizes multiplied by
 * it look the same at any zoom.
 */
#include "VorellCore/Canvas/CanvasGuides.h"

#include <algorithm>
#include <cmath>

namespace Vorell::CanvasGuides {

QRectF rectF(const PictureRect& rect) {
  const PictureRect r = rect.standardized();
  return {r.x, r.y, r.width, r.height};
}

QRectF selectionOutline(const PictureRect& bounds, double u) {
  const double g = outlineGrowth * u;
  return rectF(bounds).adjusted(-g, -g, g, g);
}

QPen outlinePen(const QColor& color, double u) {
  QPen pen(color, u, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
  // Qt counts dashes in line widths, and the line is one screen point wide.
  pen.setDashPattern({outlineDashOn, outlineDashOff});
  pen.setDashOffset(0);
  return pen;
}

QRectF handleSquare(PicturePoint handle, double u) {
  const double side = handleSide * u;
  return {handle.x - side / 2, handle.y - side / 2, side, side};
}

QRectF editBox(const PictureRect& editorFrame) {
  // This margin is not scaled by a unit, so it stays 5 and 3 in the editor frame's own
  // coordinates.
  return rectF(editorFrame).adjusted(-5, -3, 5, 3);
}

QPainterPath cropShade(const PictureRect& picture, const PictureRect& frame) {
  QPainterPath path;
  // Under the odd-even rule the frame, covered by both rectangles, becomes a hole, and only the
  // picture around it is shaded.
  path.setFillRule(Qt::OddEvenFill);
  path.addRect(rectF(picture));
  path.addRect(rectF(frame));
  return path;
}

std::array<QLineF, 4> cropThirds(const PictureRect& frame) {
  const QRectF f = rectF(frame);
  const double x1 = f.left() + f.width() / 3;
  const double x2 = f.left() + 2 * f.width() / 3;
  const double y1 = f.top() + f.height() / 3;
  const double y2 = f.top() + 2 * f.height() / 3;
  return {QLineF(x1, f.top(), x1, f.bottom()), QLineF(x2, f.top(), x2, f.bottom()), QLineF(f.left(), y1, f.right(), y1),
          QLineF(f.left(), y2, f.right(), y2)};
}

QRectF cropFrameLine(const PictureRect& frame, double u) {
  // Grown by half of u, so that a line u wide lies just outside the frame.
  return rectF(frame).adjusted(-u / 2, -u / 2, u / 2, u / 2);
}

double cropArmLength(const PictureRect& frame, double u) {
  const QRectF f = rectF(frame);
  // Capped at half of each side so that opposite arms do not cross: with cropArm * u at 20, a
  // frame 30 wide and 100 high gets arms of 15.
  return std::min({cropArm * u, f.width() / 2, f.height() / 2});
}

QPainterPath cropHandles(const PictureRect& frame, double u) {
  const double l = cropArmLength(frame, u);
  const double w = cropHandleWidth * u;
  // Moved out by half the stroke's width, so the strokes' inner edges touch the frame.
  const QRectF r = rectF(frame).adjusted(-w / 2, -w / 2, w / 2, w / 2);
  QPainterPath path;
  // Corner brackets: from one arm's end to the corner and along the other edge.
  path.moveTo(r.left() + l, r.top());
  path.lineTo(r.topLeft());
  path.lineTo(r.left(), r.top() + l);
  path.moveTo(r.right() - l, r.top());
  path.lineTo(r.topRight());
  path.lineTo(r.right(), r.top() + l);
  path.moveTo(r.right(), r.bottom() - l);
  path.lineTo(r.bottomRight());
  path.lineTo(r.right() - l, r.bottom());
  path.moveTo(r.left() + l, r.bottom());
  path.lineTo(r.bottomLeft());
  path.lineTo(r.left(), r.bottom() - l);
  // Edge bars, centred on each edge's middle.
  const QPointF centre = r.center();
  path.moveTo(centre.x() - l / 2, r.top());
  path.lineTo(centre.x() + l / 2, r.top());
  path.moveTo(centre.x() - l / 2, r.bottom());
  path.lineTo(centre.x() + l / 2, r.bottom());
  path.moveTo(r.left(), centre.y() - l / 2);
  path.lineTo(r.left(), centre.y() + l / 2);
  path.moveTo(r.right(), centre.y() - l / 2);
  path.lineTo(r.right(), centre.y() + l / 2);
  return path;
}

}  // namespace Vorell::CanvasGuides
