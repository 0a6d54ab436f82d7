#include "VorellApp/Interface/Popover.h"

#include "VorellApp/Interface/FittingSize.h"
#include "VorellApp/Interface/WindowTranslucency.h"
#include "VorellApp/Interface/PinToEdges.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/GlassPainting.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellApp/Interface/TextColors.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QPainter>
#include <QRegion>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace Vorell {

namespace {

QRectF visibleFrameFor(const QRectF& anchor, QWidget* anchorView) {
  QScreen* screen = QGuiApplication::screenAt(anchor.center().toPoint());
  if (!screen) screen = anchorView->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? QRectF(screen->availableGeometry()) : anchor;
}

void adoptOne(QWidget* view) {
  if (const NamedColor* text = textColorOf(view)) {
    const NamedColor& mapped = popoverTextColor(*text);
    if (&mapped != text) setTextColor(view, mapped);
  }
  if (const NamedColor* placeholder = placeholderColorOf(view)) {
    const NamedColor& mapped = popoverTextColor(*placeholder);
    if (&mapped != placeholder) setPlaceholderColor(view, mapped);
  }
  if (auto* button = qobject_cast<GlassButton*>(view)) button->setInPopover(true);
}

}  // namespace

Popover::Popover(QWidget* content, const QSize& contentSize, QWidget* owner)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      content_(content),
      contentSize_(contentSize),
      translucent_(windowsCanBeTranslucent()) {
  setObjectName(QStringLiteral("popover"));
  setAttribute(Qt::WA_DeleteOnClose);
  if (translucent_) setAttribute(Qt::WA_TranslucentBackground);
  content->resize(contentSize);
  pinToEdges(content, this, 0);
  resize(contentSize);
  if (!translucent_) {
    // Without a compositor the window itself takes the rounded shape.
    const QPainterPath body = GlassPainting::roundedRect(QRectF(rect()), cornerRadius);
    setMask(QRegion(body.toFillPolygon().toPolygon()));
  }
}

void Popover::showRelativeTo(QWidget* anchor, PopoverEdge edge) {
  anchor_ = anchor;
  edge_ = edge;
  const QRectF bounds(QPointF(anchor->mapToGlobal(QPoint(0, 0))), QSizeF(anchor->size()));
  const QPointF origin = placePopover(bounds, QSizeF(size()), edge, visibleFrameFor(bounds, anchor));
  move(static_cast<int>(std::round(origin.x())), static_cast<int>(std::round(origin.y())));
  show();
}

void Popover::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Popovers sit over anything, so their face is opaque; only the corners are clear.
  QColor face = hintFillColor().current();
  face.setAlpha(255);
  const QRectF inner = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const QPainterPath body = GlassPainting::roundedRect(inner, cornerRadius - 0.5);
  painter.fillPath(body, face);
  painter.setPen(QPen(hairlineColor().current(), 1));
  painter.drawPath(body);
}

void Popover::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (event->isAccepted() && !closedOnce_) {
    closedOnce_ = true;
    emit closed();
  }
}

Popover* showPopover(QWidget* view, QWidget* anchor, PopoverEdge edge) {
  if (!view || !anchor) return nullptr;
  adoptPopoverTextColors(view);
  const QSize size = fittingSize(view);
  view->setGeometry(QRect(QPoint(0, 0), size));
  auto* popover = new Popover(view, size, anchor->window());
  popover->showRelativeTo(anchor, edge);
  return popover;
}

void adoptPopoverTextColors(QWidget* view) {
  if (!view) return;
  adoptOne(view);
  for (QObject* child : view->children()) {
    if (auto* inner = qobject_cast<QWidget*>(child)) adoptPopoverTextColors(inner);
  }
}

}  // namespace Vorell
