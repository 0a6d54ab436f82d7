/*
 * Runs the one tip through a single-shot timer: show() stores the words and a weak anchor and
 * starts the wait, the timeout calls present(), and present() replaces the panel that is up.
 * hide() cancels the wait and notes the time, from which delaySeconds() decides whether the next
 * tip may come at once.
 */
#include "VorellApp/Interface/HoverTip.h"

#include "VorellApp/Interface/TextColors.h"

#include "VorellApp/Interface/GlassPanel.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellApp/Interface/Screens.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Placement/HoverTipPlacement.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QWindow>

namespace Vorell {

HoverTip& HoverTip::shared() {
  // Never deleted, so no timer or panel is torn down while the program's statics are destroyed.
  static HoverTip* tip = new HoverTip;
  return *tip;
}

HoverTip::HoverTip() {
  pending_.setSingleShot(true);
  connect(&pending_, &QTimer::timeout, this, [this] {
    // The anchor may have been destroyed during the wait; its weak pointer is then null.
    if (pendingAnchor_) present(pendingWords_, pendingAnchor_);
  });
}

// No wait while a tip is up or within 300 ms of hiding one: asked 200 ms after, the answer is 0,
// after 400 ms it is 0.25.
double HoverTip::delaySeconds() const {
  if (panel_) return 0;
  if (lastHidden_.isValid() && lastHidden_.msecsTo(QDateTime::currentDateTimeUtc()) < followOnSeconds * 1000) return 0;
  return firstDelaySeconds;
}

void HoverTip::show(const QString& words, QWidget* anchor) {
  pending_.stop();
  pendingWords_ = words;
  pendingAnchor_ = anchor;
  pending_.start(static_cast<int>(delaySeconds() * 1000));
}

void HoverTip::present(const QString& words, QWidget* anchor) {
  if (!anchor || !anchor->window() || !anchor->window()->isVisible()) return;
  // An open list or menu holds the pointer; a tip would lie over it.
  if (QApplication::activePopupWidget() != nullptr) return;
  if (panel_) {
    panel_->hide();
    panel_->deleteLater();
    panel_ = nullptr;
  }

  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("hoverTipContent"));
  auto* stack = new QHBoxLayout(content);
  stack->setContentsMargins(11, 5, 11, 5);
  auto* label = new QLabel(words);
  label->setObjectName(QStringLiteral("hoverTipLabel"));
  label->setFont(interfaceFont(false, currentInterfaceLanguage(), 12, FontWeight::medium));
  setTextColor(label, primaryTextColor());
  stack->addWidget(label);

  auto* panel = makeGlassPanel(content, hintFillColor(), std::nullopt, true);
  panel->setObjectName(QStringLiteral("hoverTipPanel"));

  const PlacementScreens space = currentPlacementScreens();
  const QRectF anchorRect = placementRect(space, anchor, anchor->rect());
  const QWidget* window = anchor->window();
  // The frame to stay within is the usable area of the anchor's screen, else the first usable
  // frame, else the anchor's own rectangle.
  std::optional<QRectF> visible;
  if (const QScreen* screen = window->screen()) visible = space.toPlacement(QRectF(screen->availableGeometry()));
  if (!visible && !space.screens().empty()) visible = space.usableFrames().front();
  const QRectF frame = visible.value_or(anchorRect);
  const QPointF origin = placeHoverTip(anchorRect, frame, QSizeF(panel->size()));
  panel->move(space.windowPosition(origin, QSizeF(panel->size())).toPoint());
  panel->show();
  panel_ = panel;
}

void HoverTip::hide() {
  pending_.stop();
  pendingAnchor_ = nullptr;
  if (panel_) {
    panel_->hide();
    panel_->deleteLater();
    panel_ = nullptr;
    // Noted only when a tip was really up, so cancelling a pending one does not shorten the next
    // wait.
    lastHidden_ = QDateTime::currentDateTimeUtc();
  }
}

}  // namespace Vorell
