/*
 * Paints a rounded rectangle in one colour and, where the system supplies no glass of its own,
 * lays a sheen and a rim over it. The setters only store a value and ask for a repaint; radius and
 * colours are worked out afresh in each paintEvent, so a resize or a change of look needs no
 * cached state refreshed. With system glass the flat colour is all that is drawn.
 */
#include "VorellApp/Interface/GlassFill.h"

#include "VorellApp/Interface/Glass.h"
#include "VorellApp/Interface/GlassPainting.h"
#include "VorellCore/Interface/InterfaceColors.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

namespace Vorell {

GlassFill::GlassFill(const NamedColor& color, QWidget* parent)
    : QWidget(parent), color_(color), drawsGlass_(!usesSystemGlass()) {
  setObjectName(QStringLiteral("glassFill"));
}

void GlassFill::setColor(const NamedColor& color) {
  color_ = color;
  update();
}

void GlassFill::setDarkLook(std::optional<bool> dark) {
  darkLook_ = dark;
  update();
}

void GlassFill::setCornerRadius(std::optional<double> radius) {
  cornerRadius_ = radius;
  update();
}

// Without a set radius the ends become half circles: a height of 32 gives 16. The clamp to half of
// either side applies only when the glass is drawn here; otherwise the wanted radius is returned
// as it is.
double GlassFill::drawnCornerRadius() const {
  const double wanted = cornerRadius_.value_or(height() / 2.0);
  return drawsGlass_ ? GlassPainting::clampedRadius(size(), wanted) : wanted;
}

void GlassFill::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds = rect();
  const double radius = drawnCornerRadius();
  const QPainterPath body = GlassPainting::roundedRect(bounds, radius);
  const auto shown = [this](const NamedColor& color) {
    // A set dark look fixes the variant for the fill, sheen and rim alike; without one the
    // colour's current variant is taken.
    return darkLook_ ? resolvedColor(color, *darkLook_) : color.current();
  };
  painter.fillPath(body, shown(color_));
  if (!drawsGlass_) return;

  // The sheen is strongest at the top edge and gone 58 % of the way down.
  const QColor sheen = shown(glassSheenColor());
  QColor sheenGone = sheen;
  // Same colour with zero alpha, so along the gradient only the opacity changes.
  sheenGone.setAlpha(0);
  QLinearGradient sheenGradient(0, 0, 0, 0.58 * bounds.height());
  sheenGradient.setColorAt(0, sheen);
  sheenGradient.setColorAt(1, sheenGone);
  painter.save();
  // The sheen is filled as a plain rectangle, so without the clip it would show outside the
  // rounded corners.
  painter.setClipPath(body);
  painter.fillRect(QRectF(0, 0, bounds.width(), 0.58 * bounds.height()), sheenGradient);
  painter.restore();

  // Two nested outlines under the odd-even rule leave only the ring between them filled. The inner
  // radius is one less to keep the ring even around the corners: 16 outside goes with 15 inside.
  QPainterPath rim = body;
  rim.setFillRule(Qt::OddEvenFill);
  rim.addPath(GlassPainting::roundedRect(bounds.adjusted(1, 1, -1, -1), std::max(radius - 1, 0.0)));
  QLinearGradient rimGradient(0, 0, 0, bounds.height());
  rimGradient.setColorAt(0, shown(glassRimTopColor()));
  rimGradient.setColorAt(1, shown(glassRimBottomColor()));
  painter.fillPath(rim, rimGradient);
}

void GlassFill::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The painted colours can depend on the look, so a new palette or style needs a repaint.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) update();
}

}  // namespace Vorell
