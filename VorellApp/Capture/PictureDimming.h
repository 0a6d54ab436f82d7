#pragma once

#include <QImage>
#include <QRectF>
#include <QRegion>
#include <QSizeF>

#include <optional>

class QPainter;

namespace Vorell {

// A black of one opacity laid over an opaque still picture of a display, outside a clear
// area. Where every pixel of the picture lands on one whole device pixel the darkened pixels
// are written straight into the image the painter ends in, the same pixels the painter would
// give, at a fraction of its cost; elsewhere the painter draws them.
class PictureDimming {
public:
  explicit PictureDimming(double opacity);

  double opacity() const { return opacity_; }
  // How much of each channel the black keeps, out of 255; none when the painter's own
  // drawing of it rounds otherwise, and then only the painter draws.
  const std::optional<uint>& kept() const { return kept_; }
  // The count pixels at `in`, darkened, written to `out` as opaque pixels (`out` may be `in`).
  // Only when kept() is known.
  void dim(QRgb* out, const QRgb* in, int count) const;

  // Draws the picture, stretched over a view of `size` points, within `area` of the view,
  // dimmed outside `clear` (empty: dimmed everywhere). True when the pixels were written
  // straight into the painter's image, so that what is drawn over them may be too.
  bool paint(QPainter& painter, const QImage& picture, const QSizeF& size, const QRegion& area,
             const QRectF& clear) const;

  // The image a painter's pixels end in: a window's drawing memory, or the picture painted
  // on; none for any other device.
  static QImage* paintedImage(QPainter& painter);
  static bool isWholeNumber(double value);

private:
  bool write(QPainter& painter, const QImage& picture, const QSizeF& size, const QRegion& area,
             const QRectF& clear) const;

  double opacity_;
  std::optional<uint> kept_;
};

}  // namespace Vorell
