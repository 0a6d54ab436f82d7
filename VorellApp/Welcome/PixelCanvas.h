#pragma once

#include <QImage>
#include <QPolygonF>
#include <QRegion>
#include <QTransform>

#include <optional>
#include <vector>

class QPainter;

namespace Vorell {

// The pixels a painter draws into, where the welcome's views lay their turned, zoomed and
// perspective pictures themselves: Qt's software engine places such a picture several times more
// slowly than a plain loop over the covered pixels, and the welcome redraws them at every frame.
class PixelCanvas {
public:
  enum class Sampling { nearest, bilinear };

  // The painter's pixels, when it paints a 32-bit image in software with no more than a scale and
  // a move, else none (the caller then paints through the painter). `viewSize` is the view's size
  // in points: nothing outside it, nor outside the painter's system clip, is touched. Call it
  // while the painter's own transform is the identity.
  static std::optional<PixelCanvas> of(QPainter& painter, const QSizeF& viewSize);

  // From the view's points to the canvas's pixels.
  const QTransform& fromView() const { return fromView_; }

  // Lays a premultiplied picture over the canvas: each pixel whose centre lies inside `inside`, a
  // convex polygon in pixels with its edges smoothed, takes the picture's colour where
  // `pixelsToPicture` puts its centre (picture pixels; a perspective transform is fine), at
  // `opacity`. Nothing outside the picture is laid.
  void blendPicture(const QImage& picture, const QTransform& pixelsToPicture, const QPolygonF& inside, double opacity,
                    Sampling sampling);

  // Lays a premultiplied picture pixel for pixel over `viewRect` (view points), copied where
  // `opaque` says every pixel of it is; false, laying nothing, unless the rectangle covers exactly
  // the picture's pixels.
  bool layPicture(const QImage& picture, const QRectF& viewRect, bool opaque);

  // Whether every pixel of a premultiplied picture is opaque.
  static bool isOpaque(const QImage& picture);

  // Lays a band whose colour depends only on one picture row coordinate: `column` holds
  // premultiplied colours at rows 0, 1, …; `pixelsToRow` gives each pixel centre's row position
  // in its y (its x is unused), between which the colours are blended.
  void blendBand(const std::vector<QRgb>& column, const QTransform& pixelsToRow, double opacity);

private:
  PixelCanvas() = default;

  uchar* bits_ = nullptr;
  qsizetype bytesPerLine_ = 0;
  QRegion clip_;
  QTransform fromView_;
};

}  // namespace Vorell
