/*
 * Keeps the player widget fitted into the stage at the set aspect ratio and paints a soft shadow
 * beneath it. Resizes, a new aspect and appearance changes go through layOut, which places the
 * player, picks the shadow's opacity and drops the cached shadow image. The next paint builds that
 * image again and reuses it until the following layout.
 */
#include "VorellApp/Editor/VideoStage.h"

#include "VorellApp/Editor/VideoSurface.h"
#include "VorellApp/Interface/GlassPainting.h"
#include "VorellApp/Interface/TextColors.h"
#include "VorellCore/Interface/Appearance.h"
#include "VorellCore/Interface/PictureFraming.h"

#include <QPainter>

namespace Vorell {

VideoStage::VideoStage(QWidget* player, QWidget* parent) : QWidget(parent), player_(player) {
  setObjectName(QStringLiteral("videoStage"));
  // Reparenting hides a widget in Qt; layOut at the end of the constructor makes the player
  // visible again if its frame is not empty.
  player_->setParent(this);
  if (auto* surface = qobject_cast<VideoSurface*>(player_)) surface->setCornerRadius(cornerRadius);
  layOut();
}

void VideoStage::setAspect(double aspect) {
  aspect_ = aspect;
  layOut();
}

void VideoStage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layOut();
}

bool VideoStage::event(QEvent* event) {
  // The shadow follows a change between light and dark at once, without animating.
  if (event->type() == appearanceChangeEvent() || event->type() == QEvent::PaletteChange) layOut();
  return QWidget::event(event);
}

void VideoStage::layOut() {
  const QRectF frame = aspectFitRect(aspect_, QRectF(rect()), inset);
  player_->setGeometry(frame.toRect());
  player_->setVisible(!frame.isEmpty());
  const auto appearance = currentAppearance();
  const bool dark = appearance == StandardAppearance::dark || appearance == StandardAppearance::darkHighContrast;
  shadowOpacity_ = shadowOpacityFor(dark);
  shade_ = QImage();
  update();
}

void VideoStage::paintEvent(QPaintEvent*) {
  const QRect frame = player_->geometry();
  if (frame.isEmpty() || !player_->isVisible()) return;
  const int spread = GlassPainting::shadowSpread(shadowRadius);
  // The shadow falls 4 points down the screen.
  const QRect area = frame.adjusted(-spread, -spread + 4, spread, spread + 4);
  if (shade_.isNull() || shade_.size() != area.size()) {
    // The outline is offset by the spread so the blur has room on all four sides: a 400 by 225
    // frame with a spread of 20 gives a 440 by 265 image.
    const QRectF outline(QPointF(spread, spread), QSizeF(frame.size()));
    shade_ = GlassPainting::softShadow(area.size(), outline, cornerRadius, shadowRadius);
  }
  QPainter painter(this);
  painter.setOpacity(shadowOpacity_);
  painter.drawImage(area.topLeft(), shade_);
}

}  // namespace Vorell
