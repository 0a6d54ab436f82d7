#include "VorellApp/Interface/SoftBackdrop.h"

#include "VorellCore/Interface/Appearance.h"
#include "VorellApp/Interface/GlassPainting.h"
#include "VorellApp/Interface/StillBackdrop.h"
#include "VorellCore/Interface/InterfaceColors.h"

#include <QEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Vorell {

namespace {

// Copies an opaque picture's pixels under the region (the widget's points) row by row into the
// image the painter paints, when it paints a 32-bit image in software at the picture's own scale
// moved by whole pixels; false, copying nothing, otherwise. Qt hands a large copy to its pool of
// threads, and waking them costs more than the copy.
bool copyRows(QPainter& painter, const QImage& picture, const QRegion& region) {
  QPaintEngine* engine = painter.paintEngine();
  if (!engine || engine->type() != QPaintEngine::Raster) return false;
  QPaintDevice* device = engine->paintDevice();
  if (!device || device->devType() != QInternal::Image) return false;
  auto* image = static_cast<QImage*>(device);
  if (image->format() != QImage::Format_ARGB32_Premultiplied && image->format() != QImage::Format_RGB32) {
    return false;
  }
  if (picture.format() != QImage::Format_ARGB32_Premultiplied) return false;
  const QTransform toPixels = painter.deviceTransform();
  const double ratio = picture.devicePixelRatio();
  if (toPixels.type() > QTransform::TxScale || toPixels.m11() != ratio || toPixels.m22() != ratio ||
      toPixels.dx() != std::round(toPixels.dx()) || toPixels.dy() != std::round(toPixels.dy())) {
    return false;
  }
  const QPoint origin(static_cast<int>(toPixels.dx()), static_cast<int>(toPixels.dy()));
  QRegion pixels = toPixels.map(region) & QRect(origin, picture.size()) & image->rect();
  if (!engine->systemClip().isEmpty()) pixels &= engine->systemClip();
  // The engine paints into the image's own buffer: a detaching call would hand out a copy.
  auto* bits = const_cast<uchar*>(image->constBits());
  for (const QRect& rect : pixels) {
    for (int row = rect.top(); row <= rect.bottom(); ++row) {
      const auto* from =
          reinterpret_cast<const QRgb*>(picture.constScanLine(row - origin.y())) + (rect.left() - origin.x());
      auto* to = reinterpret_cast<QRgb*>(bits + row * image->bytesPerLine()) + rect.left();
      std::memcpy(to, from, static_cast<std::size_t>(rect.width()) * sizeof(QRgb));
    }
  }
  return true;
}

}  // namespace

SoftBackdrop::SoftBackdrop(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("softBackdrop"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

bool SoftBackdrop::drawsDark() {
  const auto appearance = currentAppearance();
  return appearance == StandardAppearance::dark || appearance == StandardAppearance::darkHighContrast;
}

void SoftBackdrop::setOpacity(double opacity) {
  const double kept = std::clamp(opacity, 0.0, 1.0);
  if (kept == opacity_) return;
  opacity_ = kept;
  update();
}

std::vector<QRgb> SoftBackdrop::colours() const {
  const bool dark = drawsDark();
  std::vector<QRgb> colours;
  for (const NamedColor* hue : dark ? backdropHuesDark() : backdropHuesLight()) {
    colours.push_back(resolvedColor(*hue, dark).rgba());
  }
  colours.push_back(colorInAppearance(backdropColor(), dark).rgba());
  return colours;
}

void SoftBackdrop::paintColours(QPainter& painter, const std::vector<QRgb>& colours) const {
  const QRectF bounds = rect();
  const std::size_t hues = colours.size() - 1;
  if (hues > 0) {
    QLinearGradient gradient = GlassPainting::angledGradient(bounds, -35);
    for (std::size_t index = 0; index < hues; ++index) {
      const double at = hues > 1 ? static_cast<double>(index) / static_cast<double>(hues - 1) : 0;
      gradient.setColorAt(at, QColor::fromRgba(colours[index]));
    }
    painter.fillRect(bounds, gradient);
  }
  painter.fillRect(bounds, QColor::fromRgba(colours.back()));
}

void SoftBackdrop::paintEvent(QPaintEvent* event) {
  const QRegion shown = StillBackdrop::uncovered(*this, event->region());
  if (shown.isEmpty()) return;
  const std::vector<QRgb> now = colours();
  QPainter painter(this);
  if (opacity_ < 1) {
    painter.setClipRegion(shown);
    // What lay under it in a see-through window must not show through the faded colours.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(opacity_);
    paintColours(painter, now);
    return;
  }
  // Kept at the scale the painter paints at, which a render into a picture sets apart from the
  // screen's; drawn turned or stretched, it is painted afresh.
  const QTransform toDevice = painter.deviceTransform();
  const double ratio = toDevice.m11();
  if (toDevice.type() > QTransform::TxScale || ratio <= 0 || toDevice.m22() != ratio) {
    painter.setClipRegion(shown);
    paintColours(painter, now);
    return;
  }
  const QSize pixels = (QSizeF(size()) * ratio).toSize();
  if (kept_.size() != pixels || kept_.devicePixelRatio() != ratio || keptColours_ != now) {
    kept_ = QImage(pixels.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    kept_.setDevicePixelRatio(ratio);
    kept_.fill(Qt::transparent);
    QPainter keeping(&kept_);
    paintColours(keeping, now);
    keeping.end();
    keptColours_ = now;
    keptOpaque_ = true;
    for (int row = 0; keptOpaque_ && row < kept_.height(); ++row) {
      const auto* line = reinterpret_cast<const QRgb*>(kept_.constScanLine(row));
      keptOpaque_ = std::all_of(line, line + kept_.width(), [](QRgb pixel) { return qAlpha(pixel) == 255; });
    }
  }
  if (keptOpaque_ && copyRows(painter, kept_, shown)) return;
  // An opaque picture is copied; each part cut to itself alone, since under a clip of many
  // rectangles it would be blended pixel by pixel instead.
  if (keptOpaque_) painter.setCompositionMode(QPainter::CompositionMode_Source);
  for (const QRect& part : shown) {
    painter.setClipRect(part);
    painter.drawImage(QRectF(part), kept_, QRectF(QPointF(part.topLeft()) * ratio, QSizeF(part.size()) * ratio));
  }
}

void SoftBackdrop::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange ||
      event->type() == QEvent::ThemeChange) {
    update();
  }
}

}  // namespace Vorell
