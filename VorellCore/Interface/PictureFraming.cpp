/*
 * Works out where a zoomed picture sits and how its frame is drawn. Scroll positions are settled
 * one axis at a time, frame lengths are divided by the magnification, and fitting is left to
 * ZoomScale, while the aspect fit at the end does its own arithmetic.
 */
#include "VorellCore/Interface/PictureFraming.h"

#include "VorellCore/Interface/ZoomScale.h"

#include <algorithm>
#include <cmath>

namespace Vorell::PictureFraming {

namespace {

// One axis of the centring: start and length of the visible area, start and length of
// the document.
double centredStart(double proposed, double visible, double documentStart, double documentLength) {
  if (documentLength > visible) {
    // With 100 visible of a document from 0 to 300, the start stays within -50 to 250; at 250 the
    // document's end lies in the middle.
    return std::clamp(proposed, documentStart - visible / 2, documentStart + documentLength - visible / 2);
  }
  // The proposal is ignored here: a document of 60 in 100 visible starts at -20, leaving 20 free
  // on both sides.
  return documentStart + (documentLength - visible) / 2;
}

}  // namespace

QRectF centredBounds(const QRectF& proposed, const std::optional<QRectF>& document) {
  if (!document) return proposed;
  const double x = centredStart(proposed.x(), proposed.width(), document->x(), document->width());
  const double y = centredStart(proposed.y(), proposed.height(), document->y(), document->height());
  return QRectF(x, y, proposed.width(), proposed.height());
}

EdgeLayout edgeLayout(const QSizeF& partSize, double magnification, bool dark) {
  // At magnification 2 a unit is 0.5, so the shadow radius becomes 7 and its offset 2; a
  // magnification of 0 or below counts as 1.
  const double unit = magnification > 0 ? 1 / magnification : 1;
  EdgeLayout layout;
  layout.edge = QRectF(QPointF(0, 0), partSize).adjusted(-unit, -unit, unit, unit);
  layout.borderWidth = unit;
  layout.shadowOpacity = dark ? 0.55 : 0.22;
  layout.shadowRadius = 14 * unit;
  layout.shadowOffset = QPointF(0, 4 * unit);
  layout.dark = dark;
  return layout;
}

QRectF wantedPart(const QSizeF& pictureSize, const std::optional<QRectF>& crop, bool croppingNow) {
  if (croppingNow || !crop) return QRectF(QPointF(0, 0), pictureSize);
  return *crop;
}

double fitZoom(const QSizeF& partSize, const QSizeF& viewSize, bool shrinkOnly) {
  // The flag is inverted because fitScale asks whether enlarging is allowed.
  return ZoomScale::fitScale(!shrinkOnly, partSize.width(), partSize.height(), viewSize.width(), viewSize.height(),
                             fitMargin);
}

}  // namespace Vorell::PictureFraming

namespace Vorell {

QRectF aspectFitRect(double aspect, const QRectF& rect, double margin) {
  const QRectF inset = rect.adjusted(margin, margin, -margin, -margin);
  if (!(aspect > 0) || !std::isfinite(aspect) || !(inset.width() > 0) || !(inset.height() > 0)) return {};
  QSizeF size(inset.width(), inset.width() / aspect);
  // Full width is tried first. Aspect 2 in 100 by 40 would need a height of 50, so the height is
  // held at 40 and the width becomes 80.
  if (size.height() > inset.height()) size = QSizeF(inset.height() * aspect, inset.height());
  QRectF fitted(QPointF(), size);
  fitted.moveCenter(inset.center());
  // Integral as the layout places views: the outer edges rounded outwards from the exact rectangle.
  const double left = std::floor(fitted.left()), top = std::floor(fitted.top());
  return {left, top, std::ceil(fitted.right()) - left, std::ceil(fitted.bottom()) - top};
}

}  // namespace Vorell
