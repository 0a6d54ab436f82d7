/*
 * Paints the application icon as an overlay whose place, size and opacity are set from outside.
 * Each call to place stores a new square and requests a repaint; paintEvent draws from that state,
 * and screenRect derives the icon's body from the same square.
 */
#include "VorellApp/Welcome/WelcomeEndMark.h"

#include "VorellApp/Interface/Screens.h"
#include "VorellCore/Icons/BrandImages.h"
#include "VorellCore/Interface/InterfaceColors.h"

#include <QPainter>

#include <algorithm>

namespace Vorell {

namespace {

// The application icon's plate lies this far inside its artwork on every side.
constexpr double bodyInset = 100.0 / 1024;

}  // namespace

WelcomeEndMark::WelcomeEndMark(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("welcomeEndMark"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  // Without a bitmap icon_ stays null and paintEvent draws nothing.
  if (auto bitmap = appIconBitmap(0, 512, iconThemes().front().colors)) icon_ = *bitmap;
}

void WelcomeEndMark::place(double dx, double dy, double side, double opacity) {
  const QRectF before = mark_;
  const double kept = std::max(0.0, side);
  // Widget y runs downwards, so dy is subtracted: in a view 400 high, dy = 50 and a side of 100
  // put the top at 200 - 50 - 50 = 100.
  mark_ = QRectF(width() / 2.0 + dx - kept / 2, height() / 2.0 - dy - kept / 2, kept, kept);
  opacity_ = std::clamp(opacity, 0.0, 1.0);
  // The old square is repainted along with the new one, or the moving icon would leave a trail;
  // the extra pixel allows for smoothed edges.
  update(before.united(mark_).toAlignedRect().adjusted(-1, -1, 1, 1));
}

std::optional<QRectF> WelcomeEndMark::screenRect() const {
  if (!isVisible() || mark_.isEmpty()) return std::nullopt;
  // A mark 512 wide loses 50 on each side, which leaves a body of 412.
  const QRectF body = mark_.adjusted(bodyInset * mark_.width(), bodyInset * mark_.height(), -bodyInset * mark_.width(),
                                     -bodyInset * mark_.height());
  const QPointF topLeft = mapToGlobal(body.topLeft());
  return currentPlacementScreens().toPlacement(QRectF(topLeft, body.size()));
}

void WelcomeEndMark::paintEvent(QPaintEvent*) {
  if (icon_.isNull() || mark_.isEmpty() || opacity_ <= 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.setOpacity(opacity_);
  painter.drawImage(mark_, icon_);
}

}  // namespace Vorell
