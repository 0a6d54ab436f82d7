/*
 * Keeps the picture at several sizes and draws the exposed part from the one that fits the zoom.
 * update takes a picture and drops all copies of the former one; draw then tries the copy scaled
 * for the screen when the picture is shrunk, and otherwise draws from a level. Levels are made on
 * demand, each by halving the one before.
 */
#include "VorellCore/Canvas/PicturePyramid.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace Vorell {

namespace {

// Smaller copies stop here; scaling a copy this small costs nothing worth saving.
constexpr int smallestSide = 64;

}  // namespace

bool PicturePyramid::update(const QImage& picture) {
  // holds_ is needed besides the key: a null image has cache key 0, the same as the initial key_,
  // and would otherwise not count as taken.
  if (holds_ && picture.cacheKey() == key_) return false;
  key_ = picture.cacheKey();
  holds_ = true;
  levels_.clear();
  scaled_ = QImage();
  ++takes_;
  // A null picture is taken too, but leaves no levels, so draw paints nothing.
  if (picture.isNull()) return true;
  const QImage::Format fast = picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
  levels_.push_back(picture.format() == fast ? picture : picture.convertToFormat(fast));
  return true;
}

// A 4000 by 3000 picture at 0.2 halves to 0.5 and 0.25 but not to 0.125, so level 2 is used: 1000
// by 750 pixels for the 800 by 600 drawn. A 200 by 100 picture stays at level 0, as half its
// height is under smallestSide.
std::size_t PicturePyramid::levelFor(double devicePixelsPerPixel) const {
  if (levels_.empty() || !(devicePixelsPerPixel > 0)) return 0;
  const QImage& full = levels_.front();
  std::size_t index = 0;
  double levelScale = 1;
  int width = full.width();
  int height = full.height();
  // A copy is used only while it still has at least a pixel for every device pixel drawn.
  while (levelScale / 2 >= devicePixelsPerPixel && width / 2 >= smallestSide && height / 2 >= smallestSide) {
    levelScale /= 2;
    width /= 2;
    height /= 2;
    ++index;
  }
  return index;
}

// The result refers into levels_, so it must not be kept across a call that adds levels, takes a
// picture or scales for the screen.
const QImage& PicturePyramid::level(std::size_t index) {
  while (levels_.size() <= index && !levels_.empty()) {
    const QImage& larger = levels_.back();
    levels_.push_back(larger.scaled(std::max(1, larger.width() / 2), std::max(1, larger.height() / 2),
                                    Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  }
  static const QImage none;
  return levels_.empty() ? none : levels_[std::min(index, levels_.size() - 1)];
}

void PicturePyramid::draw(QPainter& painter, QSizeF size, const QRectF& exposed, double devicePixelsPerPoint) {
  if (levels_.empty() || !(size.width() > 0) || !(size.height() > 0)) return;
  const QRectF target = exposed.intersected(QRectF(QPointF(0, 0), size));
  if (target.isEmpty()) return;
  const double pixelsPerPoint = levels_.front().width() / size.width();
  // Compares device pixels with picture pixels: 2000 pixels over 1000 points, drawn at 1 device
  // pixel per point, gives 0.5 and counts as shrunk. The small tolerance keeps rounding errors at
  // full size from counting.
  if (devicePixelsPerPoint / pixelsPerPoint < 1 - 1e-9) {
    if (drawScaled(painter, size, target, devicePixelsPerPoint)) return;
  } else {
    // At full size or larger the scaled copy is of no use, so its memory is released.
    scaled_ = QImage();
  }
  const QImage& image = level(levelFor(devicePixelsPerPoint / pixelsPerPoint));
  const double sx = image.width() / size.width();
  const double sy = image.height() / size.height();
  const QRectF source(target.x() * sx, target.y() * sy, target.width() * sx, target.height() * sy);
  painter.save();
  const double drawnScale = devicePixelsPerPoint / sx;
  // Smoothing is left off when image pixels map one to one to device pixels.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, std::fabs(drawnScale - 1) > 1e-9);
  painter.drawImage(target, image, source);
  painter.restore();
}

bool PicturePyramid::drawScaled(QPainter& painter, QSizeF size, const QRectF& target, double devicePixelsPerPoint) {
  const QTransform world = painter.worldTransform();
  // Rotated or sheared painters cannot be served by copying upright pixels.
  if (world.type() > QTransform::TxScale || painter.device() == nullptr) return false;
  const double ratio = painter.device()->devicePixelRatioF();
  const double sx = world.m11() * ratio;
  const double sy = world.m22() * ratio;
  const QSize wanted(static_cast<int>(std::lround(size.width() * devicePixelsPerPoint)),
                     static_cast<int>(std::lround(size.height() * devicePixelsPerPoint)));
  // Within a device pixel over the whole picture, and the picture's corner on a whole pixel.
  const QPointF origin(world.dx() * ratio, world.dy() * ratio);
  if (wanted.isEmpty() || std::fabs(sx * size.width() - wanted.width()) > 1 ||
      std::fabs(sy * size.height() - wanted.height()) > 1 || std::fabs(origin.x() - std::round(origin.x())) > 1e-6 ||
      std::fabs(origin.y() - std::round(origin.y())) > 1e-6) {
    return false;
  }
  // Comparing sizes is enough, because update clears the copy when the picture changes.
  if (scaled_.size() != wanted) {
    const double scale = static_cast<double>(wanted.width()) / levels_.front().width();
    scaled_ = level(levelFor(scale)).scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    ++scalings_;
    // The smaller copies were only the way there; the full picture stays for other zooms.
    levels_.resize(1);
    // Scaling failed, so the caller draws from a level instead.
    if (scaled_.isNull()) return false;
  }
  const QRect source =
      QRectF(target.x() * sx, target.y() * sy, target.width() * sx, target.height() * sy).toAlignedRect() &
      scaled_.rect();
  // True because nothing is left to paint; false would send the caller on to the slower way.
  if (source.isEmpty()) return true;
  painter.save();
  // Makes one painter unit one device pixel. This drops the old translation, so origin is added
  // back below.
  painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(
      source.topLeft() + QPoint(static_cast<int>(std::lround(origin.x())), static_cast<int>(std::lround(origin.y()))),
      scaled_, source);
  painter.restore();
  return true;
}

}  // namespace Vorell
