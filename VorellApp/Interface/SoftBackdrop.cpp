#include "VorellApp/Interface/SoftBackdrop.h"

#include "VorellCore/Interface/Appearance.h"
#include "VorellApp/Interface/GlassPainting.h"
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

void SoftBackdrop::paintEvent(QPaintEvent* event) {
  const QRegion shown = StillBackdrop::uncovered(*this, event->region());
  if (shown.isEmpty()) return;
  QPainter painter(this);
  painter.setClipRegion(shown);
  if (opacity_ < 1) {
    // What lay under it in a see-through window must not show through the faded colours.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(opacity_);
  }
  const QRectF bounds = rect();
  const bool dark = drawsDark();
  const auto& hues = dark ? backdropHuesDark() : backdropHuesLight();
  if (!hues.empty()) {
    QLinearGradient gradient = GlassPainting::angledGradient(bounds, -35);
    for (size_t index = 0; index < hues.size(); ++index) {
      const double at = hues.size() > 1 ? static_cast<double>(index) / static_cast<double>(hues.size() - 1) : 0;
      gradient.setColorAt(at, resolvedColor(*hues[index], dark));
    }
    painter.fillRect(bounds, gradient);
  }
  painter.fillRect(bounds, colorInAppearance(backdropColor(), dark));
}

void SoftBackdrop::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange ||
      event->type() == QEvent::ThemeChange) {
    update();
  }
}

}  // namespace Vorell
