#include "VorellApp/Interface/HoverWatcher.h"

#include "VorellApp/Interface/HoverTip.h"

#include <QEvent>

namespace Vorell {

HoverWatcher::HoverWatcher(QWidget* view) : QObject(view), view_(view) {
  setObjectName(QStringLiteral("hoverWatcher"));
}

void HoverWatcher::watch() {
  if (watching_ || !view_) return;
  view_->installEventFilter(this);
  // Enter and leave arrive also in windows that are not active.
  view_->setAttribute(Qt::WA_Hover);
  watching_ = true;
}

void HoverWatcher::entered() {
  if (!words || !view_) return;
  HoverTip::shared().show(*words, anchor ? anchor.data() : view_.data());
}

void HoverWatcher::exited() {
  HoverTip::shared().hide();
}

bool HoverWatcher::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_) {
    if (event->type() == QEvent::Enter) entered();
    if (event->type() == QEvent::Leave) exited();
    // A press starts what the control does (a list opens, a menu drops); the tip goes first.
    if (event->type() == QEvent::MouseButtonPress) exited();
  }
  return QObject::eventFilter(watched, event);
}

void useHoverTipOn(QWidget* view) {
  const QString text = view->toolTip();
  if (text.isEmpty()) return;
  auto* watcher = new HoverWatcher(view);
  watcher->watch();
  watcher->words = text;
  view->setToolTip(QString());
  view->setAccessibleDescription(text);
}

HoverWatcher* hoverWatcherOf(const QWidget* view) {
  return view->findChild<HoverWatcher*>(QStringLiteral("hoverWatcher"), Qt::FindDirectChildrenOnly);
}

}  // namespace Vorell
