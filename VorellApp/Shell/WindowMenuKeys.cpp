/*
 * Watches the whole application for windows being shown and hands each one that qualifies to the
 * install callback, once. The filter sits on the application object, so that object must exist
 * first.
 */
#include "VorellApp/Shell/WindowMenuKeys.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QWidget>

namespace Vorell {

namespace {

const char* const keyedProperty = "vorell.menuKeysGiven";

}  // namespace

WindowMenuKeys::WindowMenuKeys(Install install, QObject* parent) : QObject(parent), install_(std::move(install)) {
  qApp->installEventFilter(this);
}

bool WindowMenuKeys::wantsMenuKeys(const QWidget& window) {
  if (!window.isWindow() || window.windowType() != Qt::Window) return false;
  if (window.windowFlags().testFlag(Qt::FramelessWindowHint)) return false;
  if (qobject_cast<const QMainWindow*>(&window)) return false;
  // The mark is set before the callback runs, so a window hidden and shown again is not handed
  // over twice, even if the callback added no menu bar.
  if (window.property(keyedProperty).toBool()) return false;
  return window.findChild<QMenuBar*>(QStringLiteral("MainMenu.keys"), Qt::FindDirectChildrenOnly) == nullptr;
}

bool WindowMenuKeys::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show && watched->isWidgetType()) {
    auto* window = static_cast<QWidget*>(watched);
    if (install_ && wantsMenuKeys(*window)) {
      window->setProperty(keyedProperty, true);
      install_(*window);
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace Vorell
