/*
 * A small symbol button that opens its explanation in a popover when clicked. The text also serves
 * as tool tip and accessible description, and explanationLabel builds the popover's content from
 * it. The symbol is fetched once and tinted with the accent colour at each paint.
 */
#include "VorellApp/Interface/InfoButton.h"

#include "VorellApp/Interface/TextWidth.h"
#include "VorellApp/Interface/PinToEdges.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellApp/Interface/TextColors.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Vorell {

namespace {
constexpr double ownArtSide = 17;
constexpr double symbolPointSize = 13;
constexpr int explanationWidth = 260;
constexpr int explanationInset = 16;
constexpr double explanationSize = 12.5;
}  // namespace

InfoButton::InfoButton(const QString& explanation, QWidget* parent)
    : QAbstractButton(parent), explanation_(explanation) {
  setObjectName(QStringLiteral("infoButton"));
  // A click leaves the keyboard focus where it was.
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::ArrowCursor);
  const double ratio = qApp ? qApp->devicePixelRatio() : 1.0;
  image_ = symbolImage("vorell.info", ownArtSide, 1.0, symbolPointSize, std::max(ratio, 2.0));
  setAccessibleDescription(explanation);
  setToolTip(explanation);
  connect(this, &QAbstractButton::clicked, this, &InfoButton::showExplanation);
}

void InfoButton::showExplanation() {
  // Below the symbol, as widgets count y downward.
  popover_ = showPopover(explanationLabel(explanation_), this, PopoverEdge::maxY);
}

QSize InfoButton::sizeHint() const {
  // Rounded up so a fractional side is not cut off. Without a picture the button still takes 17 by
  // 17 and can be clicked, though nothing is painted.
  const int side = image_ ? static_cast<int>(std::ceil(image_->side)) : static_cast<int>(ownArtSide);
  return {side, side};
}

void InfoButton::paintEvent(QPaintEvent*) {
  if (!image_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QImage shown = tintedSymbol(*image_, accentColor().current());
  const QSizeF side(image_->side, image_->side);
  painter.drawImage(QRectF(QPointF((width() - side.width()) / 2, (height() - side.height()) / 2), side), shown);
}

// Returns a holder without a parent, so the caller must place or free it.
QWidget* explanationLabel(const QString& text) {
  auto* holder = new QWidget;
  holder->setObjectName(QStringLiteral("explanation"));
  auto* label = new QLabel(text);
  label->setObjectName(QStringLiteral("explanationText"));
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  // Plain text shows characters such as < and & as written instead of reading them as markup.
  label->setTextFormat(Qt::PlainText);
  // The font has to be set before the width is measured below, or the width would be that of
  // another font.
  label->setFont(interfaceFont(false, currentInterfaceLanguage(), explanationSize, FontWeight::regular));
  // As wide as the text needs, up to 260: a short explanation stays on one
  // line, a long one wraps at 260.
  label->setFixedWidth(wrappingLabelWidth(*label, explanationWidth));
  setTextColor(label, primaryTextColor());
  pinToEdges(label, holder, explanationInset);
  return holder;
}

}  // namespace Vorell
