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
  // An image's own pixels, `fromView` taking the view's points to them (a scale and a move at
  // most); none for other formats. The image must stay where it is while the canvas is used.
  static std::optional<PixelCanvas> of(QImage& image, const QTransform& fromView, const QSizeF& viewSize);

  // The pixels the canvas may touch.
  const QRegion& clip() const { return clip_; }
  // The same pixels, touching nothing outside `pixels`.
  PixelCanvas limitedTo(const QRect& pixels) const;
  // `rows` rows from `top` as a picture over the same pixels: nothing is copied, and what is drawn
  // into it lands in the canvas.
  QImage rowsPicture(int top, int rows) const;

  // From the view's points to the canvas's pixels.
  const QTransform& fromView() const { return fromView_; }

  // Lays a premultiplied picture over the canvas: each pixel whose centre lies inside `inside`, a
  // convex polygon in pixels with its edges smoothed, takes the picture's colour where
  // `pixelsToPicture` puts its centre (picture pixels; a perspective transform is fine), at
  // `opacity`. Nothing outside the picture is laid. `opaque` says every pixel of the picture is,
  // so that whole runs of it are copied.
  void blendPicture(const QImage& picture, const QTransform& pixelsToPicture, const QPolygonF& inside, double opacity,
                    Sampling sampling, bool opaque = false);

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

  // Lays a premultiplied colour at `opacity` over everything but a rectangle (pixels), whose
  // edges are smoothed by how much of each pixel they cover: a frame dimmed around a selection.
  void dimOutside(const QRectF& kept, QRgb colour, double opacity);

private:
  friend class RowBands;
  PixelCanvas() = default;

  uchar* bits_ = nullptr;
  qsizetype bytesPerLine_ = 0;
  int width_ = 0;
  int height_ = 0;
  QImage::Format format_ = QImage::Format_Invalid;
  QRegion clip_;
  QTransform fromView_;
};

}  // namespace Vorell
