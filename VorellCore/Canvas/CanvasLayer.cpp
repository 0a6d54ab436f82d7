/*
 * Keeps the picture and its finished marks drawn in one image at device resolution, so that
 * repainting a small area is a copy. Paint asks holds whether the image still fits the view, the
 * picture and the marks, and if not draws it again and records what it was made for. The exposed
 * part is then copied from it.
 */
#include "VorellCore/Canvas/CanvasLayer.h"

#include "VorellCore/Canvas/CanvasPainter.h"
#include "VorellCore/Canvas/PicturePyramid.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Vorell {

// Marks are compared by shared storage, not content, so an equal mark in other storage causes a
// new drawing.
bool CanvasLayer::holds(const CanvasModel& canvas, const QRect& visible, double magnification,
                        double devicePixelRatio) const {
  if (image_.isNull() || visible != visible_ || magnification != magnification_ ||
      devicePixelRatio != devicePixelRatio_ || canvas.document().picture().cacheKey() != pictureKey_) {
    return false;
  }
  const std::vector<SharedAnnotation> marks = CanvasPainter::finishedMarks(canvas);
  return std::equal(marks.begin(), marks.end(), marks_.begin(), marks_.end(),
                    [](const SharedAnnotation& a, const SharedAnnotation& b) { return a.sharesStorageWith(b); });
}

bool CanvasLayer::paint(const CanvasModel& canvas, PicturePyramid& picture, QPainter& painter, const QRect& visible,
                        const QRect& exposed, double magnification, double devicePixelRatio) {
  // Written as !(x > 0) so that NaN is turned away too.
  if (visible.isEmpty() || !visible.contains(exposed) || !(magnification > 0) || !(devicePixelRatio > 0)) return false;
  if (!holds(canvas, visible, magnification, devicePixelRatio)) {
    // Releases the old pixels before the new ones are allocated. If that fails, the layer is empty
    // rather than out of date.
    image_ = QImage();
    const QSize pixels(static_cast<int>(std::ceil(visible.width() * devicePixelRatio)),
                       static_cast<int>(std::ceil(visible.height() * devicePixelRatio)));
    // A blank document has no picture: what lies under the canvas shows between the marks.
    const QImage documentPicture = canvas.document().picture();
    const bool opaque = !documentPicture.isNull() && !documentPicture.hasAlphaChannel();
    QImage image(pixels, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return false;
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    {
      QPainter layer(&image);
      layer.translate(-visible.topLeft());
      // In picture points: a view x of 200 at magnification 2 is 100.
      const QRectF shown(visible.x() / magnification, visible.y() / magnification, visible.width() / magnification,
                         visible.height() / magnification);
      CanvasPainter::paintPicture(canvas, picture, layer, shown, magnification, devicePixelRatio);
    }
    image_ = std::move(image);
    visible_ = visible;
    magnification_ = magnification;
    devicePixelRatio_ = devicePixelRatio;
    pictureKey_ = canvas.document().picture().cacheKey();
    marks_ = CanvasPainter::finishedMarks(canvas);
    ++makes_;
  }
  // The source is in image pixels: 10 points into the visible part at ratio 2 is pixel 20.
  const QPointF from = QPointF(exposed.topLeft() - visible_.topLeft()) * devicePixelRatio;
  painter.drawImage(QRectF(exposed), image_, QRectF(from, QSizeF(exposed.size()) * devicePixelRatio));
  return true;
}

void CanvasLayer::clear() {
  // The null image alone makes holds fail, so the other recorded values may stay.
  image_ = QImage();
  marks_.clear();
}

}  // namespace Vorell
