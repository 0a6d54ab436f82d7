/*
 * Shows a small always-raised panel that counts down whole seconds and reports back through three
 * callbacks. The constructor builds the panel once, start places and shows it, and then timer_
 * calls tick each second until remaining_ reaches zero or stop is called. The callbacks are looked
 * up when they fire, so the owner can set them after construction, but onTick has to be set before
 * start to receive the first number.
 */
#include "VorellApp/Capture/CountdownBadge.h"

#include "VorellApp/Interface/FloatingWindow.h"
#include "VorellApp/Interface/PaintedCut.h"
#include "VorellApp/Interface/PinToEdges.h"
#include "VorellApp/Interface/Glass.h"
#include "VorellApp/Interface/GlassFill.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Interface/Screens.h"
#include "VorellApp/Interface/TextColors.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Interface/OwnPanels.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Vorell {

namespace {

constexpr double boldWeight = 0.4;

// Takes the first press even while another application is in front, and nothing else.
class ClickView : public QWidget {
public:
  std::function<void()> onClick;

protected:
  void mousePressEvent(QMouseEvent* event) override {
    event->accept();
    if (onClick) onClick();
  }
};

}  // namespace

// 880 is 11 times 80, so the result shrinks in proportion to the excess width: 88 points wide
// gives 10. Above about 97.8 the floor of 9 takes over, and the hint may then be wider than 80.
double countdownHintSize(double widthAtEleven) {
  if (widthAtEleven <= 80) return 11;
  return std::max(9.0, 880 / widthAtEleven);
}

CountdownBadge::CountdownBadge(int seconds) : remaining_(seconds) {
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("countdownBadge"));
  makeFloatingWindow(panel);
  new PaintedCut(panel);
  panel->setFixedSize(side, side);
  panel_ = panel;

  auto* glass = new GlassPiece(false, 26, panel);
  glass->setGeometry(10, 10, side - 20, side - 20);
  auto* fill = new GlassFill(warningColor().withAlpha(0.86));
  fill->setCornerRadius(26);
  glass->setContentView(fill);
  auto* click = new ClickView;
  pinToEdges(click, fill, 0);
  // The panel is a separate object, so the click handler holds a guarded pointer and does nothing
  // once the badge is gone.
  QPointer<CountdownBadge> badge(this);
  click->onClick = [badge] {
    if (badge && badge->onCancel) badge->onCancel();
  };

  const InterfaceLanguage language = currentInterfaceLanguage();
  number_ = new QLabel(QString::number(remaining_));
  number_->setObjectName(QStringLiteral("countdownBadge.number"));
  number_->setAlignment(Qt::AlignCenter);
  number_->setFont(interfaceFont(true, language, 44, boldWeight));
  setTextColor(number_, onColorForeground());
  hint_ = new QLabel(phrase(u"Esc 取消", u"Esc cancels", language));
  hint_->setAlignment(Qt::AlignCenter);
  // Sizes are whole pixels: rounding down keeps a shrunk hint inside its 80 points.
  const double widthAtEleven =
      QFontMetricsF(interfaceFont(false, language, 11, FontWeight::medium)).horizontalAdvance(hint_->text());
  hint_->setFont(interfaceFont(false, language, std::floor(countdownHintSize(widthAtEleven)), FontWeight::medium));
  // The view keeps the colour's address, so the colour lives as long as the program.
  static const NamedColor hintColor = onColorForeground().withAlpha(0.9);
  setTextColor(hint_, hintColor);
  auto* stack = new QVBoxLayout(click);
  // The style's margins would narrow the hint's line below the glass's width.
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);
  stack->addStretch(1);
  stack->addWidget(number_);
  stack->addWidget(hint_);
  stack->addStretch(1);

  // Captures and recordings leave it out.
  panel->winId();
  // windowHandle is null until the native window exists; the winId call before it forces its
  // creation.
  registerOwnPanel(panel->windowHandle());

  timer_.setInterval(1000);
  connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
}

CountdownBadge::~CountdownBadge() {
  // The panel has no parent to delete it. If it was destroyed earlier, the QPointer is null and
  // the delete does nothing.
  delete panel_;
}

void CountdownBadge::start() {
  if (auto usable = screenUnderPointer()) {
    const PlacementScreens space = currentPlacementScreens();
    // With a right edge of 1920 and a top of 0 the origin is (1782, 14). Without a screen the
    // panel is shown where it already stands.
    const QPointF origin(usable->right() - side - edgeGap, usable->top() + edgeGap);
    panel_->move(space.windowPosition(origin, QSizeF(side, side)).toPoint());
  }
  number_->setText(QString::number(remaining_));
  panel_->show();
  panel_->raise();
  if (onTick) onTick(remaining_);
  timer_.start();
}

void CountdownBadge::stop() {
  timer_.stop();
  if (panel_) panel_->hide();
}

void CountdownBadge::tick() {
  --remaining_;
  // From 3, the owner hears 3, 2, 1 and then onFinish, never 0. The timer stops first, so the
  // handler cannot be followed by another tick.
  if (remaining_ <= 0) {
    timer_.stop();
    if (onFinish) onFinish();
    return;
  }
  number_->setText(QString::number(remaining_));
  if (onTick) onTick(remaining_);
}

}  // namespace Vorell
