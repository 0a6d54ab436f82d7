/*
 * Paints the player's current picture so that it covers the widget inside a rounded clip, on
 * black. The player's pictureChanged signal asks for a repaint, and paintEvent then fetches the
 * picture itself. Setting a player or resizing the widget requests pictures in device pixels, so
 * that they match a scaled screen.
 */
#include "VorellApp/Editor/VideoSurface.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace Vorell {

VideoSurface::VideoSurface(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("videoSurface"));
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void VideoSurface::setPlayer(VorellPlatform::CompositionPlayer* player) {
  // Without this the former player would go on triggering repaints here.
  if (player_) disconnect(player_, nullptr, this, nullptr);
  player_ = player;
  if (player_) {
    connect(player_, &VorellPlatform::CompositionPlayer::pictureChanged, this, qOverload<>(&QWidget::update));
    askForSize();
  }
  update();
}

void VideoSurface::setCornerRadius(double radius) {
  cornerRadius_ = radius;
  update();
}

// The larger scale wins and the overflow is split evenly: a 100 by 100 picture in a 200 by 100
// view is drawn 200 by 200 at y -50.
QRectF VideoSurface::fillRect(QSizeF picture, QSizeF view) {
  if (picture.isEmpty() || view.isEmpty()) return {};
  QRectF drawn(QPointF(), picture.scaled(view, Qt::KeepAspectRatioByExpanding));
  drawn.moveCenter(QRectF(QPointF(), view).center());
  return drawn;
}

void VideoSurface::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath rounded;
  rounded.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
  painter.setClipPath(rounded);
  painter.fillPath(rounded, Qt::black);
  if (!player_) return;
  const QImage picture = player_->currentPicture();
  if (picture.isNull()) return;
  // The player renders at this view's size already; while a resize is on its way the last
  // picture is scaled to fill.
  const QSizeF pictureSize = QSizeF(picture.size()) / devicePixelRatioF();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(fillRect(pictureSize, QSizeF(size())), picture);
  ++painted_;
}

void VideoSurface::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  askForSize();
}

void VideoSurface::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

void VideoSurface::askForSize() {
  // No request goes out for a view without area. At a ratio of 1.5, 200 by 101 points become 300
  // by 152 pixels.
  if (!player_ || width() <= 0 || height() <= 0) return;
  const double ratio = devicePixelRatioF();
  player_->setPictureSize(
      QSize(static_cast<int>(std::lround(width() * ratio)), static_cast<int>(std::lround(height() * ratio))));
}

}  // namespace Vorell
