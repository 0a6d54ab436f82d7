/*
 * Paints a filled rounded square with a symbol centred on it, or the bare square when no symbol
 * was found. The symbol is fetched once, while both colours are read at each paint.
 */
#include "VorellApp/Interface/IconBadge.h"

#include "VorellCore/Interface/InterfaceColors.h"

#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Vorell {

IconBadge::IconBadge(const std::string& symbol, const NamedColor& color, double size, QWidget* parent)
    : QWidget(parent), color_(color), size_(size) {
  setObjectName(QStringLiteral("iconBadge"));
  const double glyph = glyphSize();
  const double ratio = qApp ? qApp->devicePixelRatio() : 1.0;
  // For a size of 26 the glyph is 12 and the symbol's box round(15.6) = 16; the picture is asked
  // for at a ratio of at least 2.
  image_ = symbolImage(symbol, std::round(1.3 * glyph), 1.0, glyph, std::max(ratio, 2.0));
  const int side = static_cast<int>(std::round(size));
  setFixedSize(side, side);
}

void IconBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color_.current());
  painter.drawRoundedRect(QRectF(rect()), cornerRadius(), cornerRadius());
  if (!image_) return;
  const QImage shown = tintedSymbol(*image_, onColorForeground().current());
  const QSizeF side(image_->side, image_->side);
  const QRectF target(QPointF((width() - side.width()) / 2, (height() - side.height()) / 2), side);
  painter.drawImage(target, shown);
}

}  // namespace Vorell
