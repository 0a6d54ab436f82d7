/*
 * Draws a glass button with a symbol, words or both, and runs its action on a click. The button is
 * the innermost of three widgets: it sits in a fill, which is the content of a glass piece, so
 * background colour and fading are set on those while paintEvent draws the content and the pressed
 * shade. configure() settles what is shown, and later state changes adjust it. Once hover tips are
 * switched on, the words are moved out of Qt's tool tip and handed to a hover watcher.
 */
#include "VorellApp/Interface/GlassButton.h"

#include "VorellApp/Interface/PinToEdges.h"
#include "VorellApp/Interface/GlassFill.h"
#include "VorellApp/Interface/GlassPainting.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Interface/HoverTip.h"
#include "VorellApp/Interface/HoverWatcher.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>

#include <cmath>

namespace Vorell {

namespace {

constexpr int buttonHeight = 32;
constexpr double ownArtSide = 17;
constexpr double symbolPointSize = 13;
constexpr double titleSize = 13;

}  // namespace

double GlassButton::disabledGlassAlpha = 0.45;
double GlassButton::standOutStrokeWeight = 1.0;

GlassButton::GlassButton(const QString& toolTip, std::function<void()> action)
    : glass_(new GlassPiece(false, 16)), fill_(new GlassFill(glassFillColor())) {
  setObjectName(QStringLiteral("glassButton"));
  setCheckable(false);
  setFocusPolicy(Qt::NoFocus);
  if (!toolTip.isEmpty()) setToolTip(toolTip);
  // An empty function is not connected, since calling one would throw.
  if (action) connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
  glass_->setInteractive(true);
  pinToEdges(this, fill_, 0);
  glass_->setContentView(fill_);
  glass_->setFixedHeight(buttonHeight);
}

void GlassButton::setTipAnchor(QWidget* anchor) {
  // Kept even without a watcher; watchHover() passes it on when it makes one.
  tipAnchor_ = anchor;
  if (hover_) hover_->anchor = anchor;
}

std::optional<SymbolImage> GlassButton::makeSymbol(const std::string& name, double strokeWeight) const {
  const double ratio = qApp ? qApp->devicePixelRatio() : 1.0;
  // Asks for a ratio of at least 2, even on a screen whose ratio is 1.
  return symbolImage(name, ownArtSide, strokeWeight, symbolPointSize, std::max(ratio, 2.0));
}

void GlassButton::setImage(std::optional<SymbolImage> image) {
  image_ = std::move(image);
  updateGeometry();
  update();
}

void GlassButton::configure(const std::string& symbol, const std::optional<std::string>& fallbackSymbol,
                            const std::optional<QString>& words, const std::optional<NamedColor>& tint,
                            const std::optional<NamedColor>& symbolColor, bool dimmed, bool symbolAfterWords) {
  tint_ = tint;
  symbolShown_ = symbol;
  symbolColor_ = symbolColor;
  dimmed_ = dimmed;

  fill_->setColor(tint ? tint->withAlpha(0.86) : glassFillColor());

  std::optional<SymbolImage> image = makeSymbol(symbol, 1.0);
  QString imageDescription = words.value_or(toolTip());
  // The fallback is tried only when the first symbol cannot be made; if no image results, the
  // description is cleared and just the words remain.
  if (!image && fallbackSymbol) {
    image = makeSymbol(*fallbackSymbol, 1.0);
    imageDescription = toolTip();
  }
  setAccessibleDescription(image ? imageDescription : QString());

  hasWords_ = words.has_value();
  if (words) {
    imagePosition_ = symbolAfterWords ? ImagePosition::trailing : ImagePosition::leading;
    // The space keeps words and symbol apart.
    title_ = symbolAfterWords ? *words + QLatin1Char(' ') : QLatin1Char(' ') + *words;
  } else {
    imagePosition_ = ImagePosition::only;
    title_.clear();
  }
  setText(title_);
  // Comes last because it calls updateGeometry(): the size hint read after it needs the new words,
  // tint and image.
  setImage(std::move(image));
}

void GlassButton::setInPopover(bool inPopover) {
  inPopover_ = inPopover;
  update();
}

void GlassButton::setDarkLook(std::optional<bool> dark) {
  darkLook_ = dark;
  // The fill and the content resolve their colours apart, so both must be told.
  fill_->setDarkLook(dark);
  update();
}

QColor GlassButton::shown(const NamedColor& color) const {
  return darkLook_ ? resolvedColor(color, *darkLook_) : color.current();
}

QColor GlassButton::contentTintColor() const {
  // An explicit symbol colour wins over dimming and popover colours, here and in titleColor();
  // dimming affects the symbol alone.
  if (symbolColor_) return shown(*symbolColor_);
  const NamedColor& text = dimmed_ ? secondaryTextColor() : primaryTextColor();
  return shown(inPopover_ ? popoverTextColor(text) : text);
}

QColor GlassButton::titleColor() const {
  if (symbolColor_) return shown(*symbolColor_);
  return shown(inPopover_ ? popoverPrimaryTextColor() : primaryTextColor());
}

const QFont& GlassButton::titleFont() const {
  // A tint makes the title heavier, which can change its width; measuring and painting both ask
  // here, which keeps them in agreement.
  return interfaceFont(false, currentInterfaceLanguage(), titleSize, tint_ ? FontWeight::semibold : FontWeight::medium);
}

double GlassButton::contentWidth() const {
  double width = image_ ? image_->side : 0;
  if (!title_.isEmpty()) width += QFontMetricsF(titleFont()).horizontalAdvance(title_);
  return width;
}

QSize GlassButton::sizeHint() const {
  if (!hasWords_) return QSize(buttonHeight, buttonHeight);
  // Leaves 14 on either side of the centred content: 60.3 wide becomes 61 + 28 = 89.
  return QSize(static_cast<int>(std::ceil(contentWidth())) + 28, buttonHeight);
}

QSize GlassButton::minimumSizeHint() const {
  return sizeHint();
}

void GlassButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF bounds = rect();
  const double width = contentWidth();
  // A running left edge: each lambda draws at x and moves it on, so the order of the calls below
  // is the order on screen.
  double x = bounds.center().x() - width / 2;
  const double middle = bounds.center().y();

  auto drawImage = [&] {
    if (!image_) return;
    const QImage shown = tintedSymbol(*image_, contentTintColor());
    const QSizeF drawn = QSizeF(shown.size()) / shown.devicePixelRatio();
    const double side = image_->side;
    // Centred in a square slot of the symbol's side; a width of 13 in a slot of 17 starts 2 in.
    painter.drawImage(
        QRectF(x + (side - drawn.width()) / 2, middle - drawn.height() / 2, drawn.width(), drawn.height()), shown);
    x += side;
  };
  auto drawTitle = [&] {
    if (title_.isEmpty()) return;
    painter.setFont(titleFont());
    painter.setPen(titleColor());
    const QFontMetricsF metrics(titleFont());
    const double advance = metrics.horizontalAdvance(title_);
    // One extra unit of width keeps rounding from clipping the last letter.
    painter.drawText(QRectF(x, 0, advance + 1, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter, title_);
    x += advance;
  };
  if (imagePosition_ == ImagePosition::trailing) {
    drawTitle();
    drawImage();
  } else {
    drawImage();
    drawTitle();
  }

  // A pushed-in button darkens while it is held.
  if (isDown()) {
    const double radius = fill_->drawnCornerRadius();
    painter.fillPath(GlassPainting::roundedRect(bounds, radius), QColor(0, 0, 0, 36));
  }
}

void GlassButton::mousePressEvent(QMouseEvent* event) {
  // A press ends the tip even though the pointer has not left the button.
  if (hover_) HoverTip::shared().hide();
  QAbstractButton::mousePressEvent(event);
}

void GlassButton::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) updateEnabledLook();
}

bool GlassButton::event(QEvent* event) {
  if (tipsOnHover_) {
    // The system's tip never shows; a new tool tip becomes the hover tip's words.
    if (event->type() == QEvent::ToolTip) return true;
    // Clearing the tool tip sends this same event again; the flag lets that inner one pass to the
    // base class instead of wiping the words just taken.
    if (event->type() == QEvent::ToolTipChange && !movingToolTip_) {
      const QString text = toolTip();
      hoverTip_ = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
      movingToolTip_ = true;
      setToolTip(QString());
      movingToolTip_ = false;
      watchHover();
      return true;
    }
  }
  return QAbstractButton::event(event);
}

void GlassButton::updateEnabledLook() {
  const bool enabled = isEnabled();
  glass_->setAlpha(enabled ? 1.0 : disabledGlassAlpha);
  if (standsOutWhenEnabled_ && symbolShown_) {
    auto image = makeSymbol(*symbolShown_, enabled ? standOutStrokeWeight : 1.0);
    setAccessibleDescription(image ? toolTip() : QString());
    setImage(std::move(image));
  }
}

GlassButton* GlassButton::useHoverTip() {
  tipsOnHover_ = true;
  const QString text = toolTip();
  movingToolTip_ = true;
  setToolTip(QString());
  movingToolTip_ = false;
  hoverTip_ = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
  watchHover();
  return this;
}

void GlassButton::watchHover() {
  // The watcher is made on the first words and then kept; when the words go away it is given an
  // empty value instead.
  if (hoverTip_ && !hover_) {
    hover_ = new HoverWatcher(this);
    hover_->watch();
  }
  if (hover_) {
    hover_->words = hoverTip_;
    hover_->anchor = tipAnchor_;
  }
  setAccessibleName(hoverTip_.value_or(QString()));
}

void useHoverTipsIn(QWidget* view) {
  // Children come first: the recursion finishes the view's child list before anything is attached
  // to the view itself.
  for (QObject* child : view->children()) {
    if (auto* widget = qobject_cast<QWidget*>(child)) useHoverTipsIn(widget);
  }
  if (auto* button = qobject_cast<GlassButton*>(view)) {
    button->useHoverTip();
  } else {
    useHoverTipOn(view);
  }
}

}  // namespace Vorell
