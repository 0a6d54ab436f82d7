#include "VorellApp/Interface/ColorSwatch.h"

#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Marks/ColorPalette.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace Vorell {

ColorSwatch::ColorSwatch(const RGBAColor& color, double side, QWidget* parent)
    : QAbstractButton(parent), color_(color) {
  setObjectName(QStringLiteral("colorSwatch"));
  const int length = static_cast<int>(std::round(side));
  setFixedSize(length, length);
  setFocusPolicy(Qt::NoFocus);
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

double ColorSwatch::fillFactor() const { return isEnabled() ? 1.0 : 0.3; }

QColor ColorSwatch::drawnColor() const {
  QColor drawn = color_.qColor();
  drawn.setAlphaF(static_cast<float>(fillFactor()));
  return drawn;
}

void ColorSwatch::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) update();
  QAbstractButton::changeEvent(event);
}

void ColorSwatch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds(rect());
  painter.setPen(QPen(hairlineColor().current(), 1));
  painter.setBrush(drawnColor());
  painter.drawEllipse(bounds.adjusted(3, 3, -3, -3));
  if (isChosen() && isEnabled()) {
    painter.setPen(QPen(selectionColor().current(), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(bounds.adjusted(1, 1, -1, -1));
  }
}

}  // namespace Vorell
