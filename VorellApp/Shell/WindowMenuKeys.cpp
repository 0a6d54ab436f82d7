#include "VorellApp/Shell/WindowMenuKeys.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QVariant>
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
  if (window.property(keyedProperty).toBool()) return false;
  return window.findChild<QMenuBar*>(QStringLiteral("MainMenu.keys"), Qt::FindDirectChildrenOnly) == nullptr;
}

bool WindowMenuKeys::eventFilter(QObject* watched, QEvent* event) {
  if (!watched->isWidgetType()) return QObject::eventFilter(watched, event);
  auto* widget = static_cast<QWidget*>(watched);
  if (event->type() == QEvent::Show && install_ && wantsMenuKeys(*widget)) {
    widget->setProperty(keyedProperty, true);
    install_(*widget);
  } else if (event->type() == QEvent::ParentChange && !widget->isWindow() && widget->property(keyedProperty).toBool()) {
    // A window shown alone and then put into another window must not bring its keys along:
    // there they would clash with that window's own menu bar.
    widget->setProperty(keyedProperty, QVariant());
    delete widget->findChild<QMenuBar*>(QStringLiteral("MainMenu.keys"), Qt::FindDirectChildrenOnly);
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace Vorell
