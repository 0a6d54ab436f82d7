/*
 * Paints a round colour button from three things: its colour, its enabled and chosen state, and
 * the current appearance. The setters leave early when nothing changes; otherwise they store the
 * value and request a repaint, in which fill, edge and ring are worked out afresh.
 */
#include "VorellApp/Interface/ColorSwatch.h"

#include "VorellCore/Interface/Appearance.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Marks/ColorPalette.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Vorell {

ColorSwatch::ColorSwatch(const RGBAColor& color, double side, QWidget* parent)
    : QAbstractButton(parent), color_(color) {
  setObjectName(QStringLiteral("colorSwatch"));
  const int length = static_cast<int>(std::round(side));
  setFixedSize(length, length);
  setFocusPolicy(Qt::NoFocus);
  // Without a title, the hex text is what a screen reader has to go by; setColor keeps it in step.
  setAccessibleName(QString::fromStdString(ColorPalette::hexText(color_)));
}

void ColorSwatch::setColor(const RGBAColor& color) {
  if (color == color_) return;
  color_ = color;
  setAccessibleName(QString::fromStdString(ColorPalette::hexText(color_)));
  update();
}

void ColorSwatch::setChosen(bool chosen) {
  if (chosen == chosen_) return;
  chosen_ = chosen;
  update();
}

double ColorSwatch::fillFactor() const {
  return isEnabled() ? 1.0 : 0.3;
}

QColor ColorSwatch::drawnColor() const {
  QColor drawn = color_.qColor();
  drawn.setAlphaF(static_cast<float>(fillFactor()));
  return drawn;
}

QColor ColorSwatch::edgeColor() const {
  const auto appearance = currentAppearance();
  const bool dark = appearance == StandardAppearance::dark || appearance == StandardAppearance::darkHighContrast;
  const QColor fill = color_.qColor();
  const double luma = 0.299 * fill.redF() + 0.587 * fill.greenF() + 0.114 * fill.blueF();
  // Glass in the dark look is nearly black, in the light look nearly white.
  const double glassLuma = dark ? 0.1 : 0.9;
  // Nearness is 1 at equal brightness and 0 from a luma distance of 0.6 on: on dark glass black
  // gives 1 - 0.1 / 0.6, about 0.83, and white -0.5, clamped to 0.
  const double nearness = std::clamp(1 - std::abs(luma - glassLuma) / 0.6, 0.0, 1.0);
  QColor edge = hairlineColor().current();
  const double strongest = 0.6;
  // Moves the alpha towards 0.6 by the nearness; the max keeps a hairline already stronger than
  // that from being weakened.
  edge.setAlphaF(static_cast<float>(edge.alphaF() + nearness * std::max(strongest - edge.alphaF(), 0.0)));
  if (nearness > 0) {
    const int away = dark ? 255 : 0;
    edge.setRgb(away, away, away, edge.alpha());
  }
  return edge;
}

void ColorSwatch::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) update();
  QAbstractButton::changeEvent(event);
}

void ColorSwatch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds(rect());
  painter.setPen(QPen(edgeColor(), 1));
  painter.setBrush(drawnColor());
  // The edge pen reaches out to 2.5 from the border and the ring below covers 0 to 2, so the two
  // do not touch.
  painter.drawEllipse(bounds.adjusted(3, 3, -3, -3));
  if (isChosen() && isEnabled()) {
    painter.setPen(QPen(selectionColor().current(), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(bounds.adjusted(1, 1, -1, -1));
  }
}

}  // namespace Vorell
