#include "VorellApp/Interface/SoftBackdrop.h"

#include "VorellCore/Interface/Appearance.h"
#include "VorellApp/Interface/GlassPainting.h"
#include "VorellApp/Interface/PixelCanvas.h"
#include "VorellApp/Interface/StillBackdrop.h"
#include "VorellCore/Interface/InterfaceColors.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace Vorell {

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
    keptOpaque_ = PixelCanvas::isOpaque(kept_);
  }
  if (keptOpaque_) {
    // Copied row by row: Qt hands a large copy to its pool of threads, and waking them costs more
    // than the copy.
    painter.setClipRegion(shown);
    if (auto canvas = PixelCanvas::of(painter, size()); canvas && canvas->layPicture(kept_, rect(), true)) return;
  }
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
