/*
 * Paints the swatch in layers from the base class's state: hue ring, colour disc, then an outer
 * ring when chosen and enabled.
 */
#include "VorellApp/Interface/PaletteSwatch.h"

#include "VorellCore/Interface/InterfaceColors.h"

#include <QPainter>

namespace Vorell {

PaletteSwatch::PaletteSwatch(const RGBAColor& color, double side, QWidget* parent) : ColorSwatch(color, side, parent) {
  setObjectName(QStringLiteral("paletteSwatch"));
}

void PaletteSwatch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds(rect());
  // At a width of 24 the radius is 8.4, so the 2.4 wide pen covers 7.2 to 9.6 from the centre.
  const double radius = bounds.width() / 2 - 3.6;
  const QRectF wheel(bounds.center() - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius));
  const auto alpha = static_cast<float>(fillFactor());
  // Each arc reaches a little into the next, so no seam shows between them.
  for (int arc = 0; arc < wheelArcs; ++arc) {
    QColor hue = QColor::fromHsvF(static_cast<float>(arc) / wheelArcs, 0.75f, 0.95f, alpha);
    painter.setPen(QPen(hue, 2.4, Qt::SolidLine, Qt::FlatCap));
    // Angles count sixteenths of a degree; the 10 degree step closes the circle only with 36 arcs.
    painter.drawArc(wheel, arc * 10 * 16, static_cast<int>(10.6 * 16));
  }
  painter.setPen(QPen(hairlineColor().current(), 0.8));
  painter.setBrush(drawnColor());
  painter.drawEllipse(bounds.adjusted(6.5, 6.5, -6.5, -6.5));
  if (isChosen() && isEnabled()) {
    painter.setPen(QPen(selectionColor().current(), 1.5));
    // The disc's brush is still set and would fill over disc and hues.
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(bounds.adjusted(0.75, 0.75, -0.75, -0.75));
  }
}

}  // namespace Vorell
