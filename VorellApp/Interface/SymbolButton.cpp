/*
 * Shows a symbol as a flat button and keeps the image untinted, so its icon can be recoloured
 * without fetching the symbol again. The constructor fetches the image once and tintSymbol makes
 * the icon from it, at first there and later whenever event receives the appearance change. Words
 * take their colour through setTextColor instead, which refreshNamedColors applies anew before it
 * sends that event.
 */
#include "VorellApp/Interface/SymbolButton.h"

#include "VorellApp/Interface/TextColors.h"

#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace Vorell {

SymbolButton::SymbolButton(const std::string& symbol, const std::optional<QString>& words,
                           const std::optional<NamedColor>& color, const QString& tip, double size,
                           [[maybe_unused]] double weight, std::function<void()> handler, QWidget* parent)
    : QToolButton(parent), handler_(std::move(handler)), color_(color) {
  setObjectName(QStringLiteral("symbolButton"));
  setAutoRaise(true);
  setFocusPolicy(Qt::NoFocus);
  const double ratio = qApp ? qApp->devicePixelRatio() : 1.0;
  // The icon theme's symbols take the weight from the theme; own art is drawn at stroke weight 1.
  image_ = symbolImage(symbol, std::round(1.3 * size), 1.0, size, std::max(ratio, 2.0));
  if (image_) {
    tintSymbol();
    const int side = static_cast<int>(std::round(image_->side));
    setIconSize(QSize(side, side));
  }
  setAccessibleDescription(tip);
  if (words) {
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setText(QStringLiteral(" ") + *words);
    setFont(interfaceFont(false, currentInterfaceLanguage(), size, FontWeight::medium));
    // The member is passed, not the parameter: setTextColor stores the address, which must outlast
    // this call.
    if (color_) setTextColor(this, *color_);
  } else {
    setToolButtonStyle(Qt::ToolButtonIconOnly);
  }
  setToolTip(tip);
  connect(this, &QToolButton::clicked, this, [this] {
    if (handler_) handler_();
  });
}

void SymbolButton::tintSymbol() {
  if (!image_) return;
  QImage shown = tintedSymbol(*image_, (color_ ? *color_ : primaryTextColor()).current());
  // Taken from the real pixel width, since a theme may give another size than asked for: 32 pixels
  // for a side of 20 make 1.6, still 20 points wide.
  shown.setDevicePixelRatio(shown.width() / image_->side);
  setIcon(QIcon(QPixmap::fromImage(shown)));
}

bool SymbolButton::event(QEvent* event) {
  if (event->type() == appearanceChangeEvent()) tintSymbol();
  return QToolButton::event(event);
}

}  // namespace Vorell
