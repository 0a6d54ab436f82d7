#pragma once

#include <QRectF>
#include <QSizeF>

#include <optional>

// The geometry of a picture shown in a zooming scroll view: where the view may be
// scrolled, which part of the picture is shown, and the hairline and shadow around it.
namespace Vorell::PictureFraming {

// Room left on every side when a picture is fitted into the view, in screen points.
inline constexpr double fitMargin = 24;

// The visible rectangle the scroll view takes for a proposed one (document points):
// a document narrower or lower than the visible area is centred on that axis; a larger
// one can be pulled until either edge reaches the middle of the visible area.
QRectF centredBounds(const QRectF& proposed, const std::optional<QRectF>& document);

// The hairline and the shadow around the shown part, in the part's own points; every
// length is one screen point at the magnification, so the look does not change with zoom.
struct EdgeLayout {
  QRectF edge;               // the hairline's outer rectangle: the part grown by one screen point
  double borderWidth = 1;    // one screen point
  double shadowOpacity = 0;  // black at this opacity
  double shadowRadius = 0;
  QPointF shadowOffset;  // downwards on screen
  bool dark = false;
  friend bool operator==(const EdgeLayout&, const EdgeLayout&) = default;
};
EdgeLayout edgeLayout(const QSizeF& partSize, double magnification, bool dark);

// The part of the picture the frame shows: the whole picture while the crop tool works on
// an unlocked canvas or when there is no crop, else the crop.
QRectF wantedPart(const QSizeF& pictureSize, const std::optional<QRectF>& crop, bool croppingNow);

// The zoom that fits the part into the view with the margin on every side, up to 8;
// shrinking only never goes above 1. A part without area gives 1.
double fitZoom(const QSizeF& partSize, const QSizeF& viewSize, bool shrinkOnly);

}  // namespace Vorell::PictureFraming

namespace Vorell {

// The rectangle inset by the margin on every side, and within it the largest rectangle of the
// aspect (width over height) centred in it, on whole points; empty when the aspect is not above
// 0 or nothing is left inside the margin.
QRectF aspectFitRect(double aspect, const QRectF& rect, double margin);

}  // namespace Vorell
