/*
 * Paints a label's text itself, cut afresh to the present width on each repaint, while text()
 * keeps the whole string.
 */
#include "VorellApp/Interface/ElidedLabel.h"

#include <QPainter>

namespace Vorell {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
  // paintEvent draws the string as it is, so markup would show its tags and be measured with them.
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode) {
  mode_ = mode;
  update();
}

QString ElidedLabel::shownText() const {
  return fontMetrics().elidedText(text(), mode_, contentsRect().width());
}

QSize ElidedLabel::minimumSizeHint() const {
  // Any width will do: the text is cut to fit.
  return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(palette().color(foregroundRole()));
  painter.drawText(contentsRect(), static_cast<int>(alignment()), shownText());
}

}  // namespace Vorell
