/*
 * Paints a rounded sheet background in layers: a slanted gradient, a wash, a highlight over the
 * upper half and a thin outline. The first three are clipped to the rounded body, and their order
 * matters because each is blended over the one before.
 */
#include "VorellApp/Interface/SheetFill.h"

#include "VorellApp/Interface/GlassPainting.h"
#include "VorellCore/Interface/InterfaceColors.h"

#include <QEvent>
#include <QPainter>

namespace Vorell {

SheetFill::SheetFill(double cornerRadius, QWidget* parent) : QWidget(parent), cornerRadius_(cornerRadius) {
  setObjectName(QStringLiteral("sheetFill"));
}

void SheetFill::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds = rect();
  // The sheet's radius is taken as given, even past half a side.
  const QPainterPath body = GlassPainting::roundedRect(bounds, cornerRadius_);

  painter.save();
  painter.setClipPath(body);
  QLinearGradient hues = GlassPainting::angledGradient(bounds, -35);
  const auto& colours = sheetGradientColors();
  for (size_t index = 0; index < colours.size(); ++index) {
    QColor colour = colours[index]->current();
    colour.setAlphaF(0.46f);
    // The colours are spread evenly from 0 to 1: three land at 0, 0.5 and 1. A single colour goes
    // to 0, which avoids dividing by zero.
    hues.setColorAt(colours.size() > 1 ? static_cast<double>(index) / static_cast<double>(colours.size() - 1) : 0,
                    colour);
  }
  painter.fillRect(bounds, hues);
  painter.fillRect(bounds, sheetWashColor().current());
  const QColor highlight = sheetHighlightColor().current();
  // The same colour at zero alpha lets the highlight fade out exactly at half height, with no step
  // where its rectangle ends.
  QColor highlightGone = highlight;
  highlightGone.setAlpha(0);
  QLinearGradient upperHalf(0, 0, 0, bounds.height() / 2);
  upperHalf.setColorAt(0, highlight);
  upperHalf.setColorAt(1, highlightGone);
  painter.fillRect(QRectF(0, 0, bounds.width(), bounds.height() / 2), upperHalf);
  // Drops the clip, so the outline is not cut by the body's edge.
  painter.restore();

  painter.setPen(QPen(sheetOutlineColor().current(), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(GlassPainting::roundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius_));
}

void SheetFill::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The colours are looked up while painting, so a repaint is enough to pick up new ones.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) update();
}

}  // namespace Vorell
