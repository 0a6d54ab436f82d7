/*
 * Covers a widget with a snapshot of its present look and fades that out over whatever the widget
 * shows next.
 */
#include "VorellApp/Editor/RoomFade.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>

namespace Vorell {

QWidget* fadeRoom(QWidget* room) {
  if (!room) return nullptr;
  auto* picture = new QLabel(room);
  picture->setObjectName(QStringLiteral("vorell.roomFade"));
  picture->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The label is still hidden here, so the picture holds only the room; contents must change after
  // this call, not before.
  picture->setPixmap(room->grab());
  picture->setGeometry(room->rect());
  auto* opacity = new QGraphicsOpacityEffect(picture);
  opacity->setOpacity(1);
  picture->setGraphicsEffect(opacity);
  picture->show();
  picture->raise();
  // Parented to the label, so it ends with it.
  auto* fade = new QPropertyAnimation(opacity, "opacity", picture);
  fade->setDuration(roomFadeMilliseconds);
  fade->setStartValue(1.0);
  fade->setEndValue(0.0);
  fade->setEasingCurve(QEasingCurve::InOutQuad);
  QObject::connect(fade, &QPropertyAnimation::finished, picture, &QObject::deleteLater);
  fade->start();
  return picture;
}

}  // namespace Vorell
