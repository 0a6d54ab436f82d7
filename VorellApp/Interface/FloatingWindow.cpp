/*
 * Sets up floating tool windows and offers a steady clock.
 */
#include "VorellApp/Interface/FloatingWindow.h"

#include "VorellApp/Interface/WindowTranslucency.h"

#include <QElapsedTimer>
#include <QWidget>

namespace Vorell {

void makeFloatingWindow(QWidget* window) {
  // Setting flags hides a window already shown, so call this before show().
  window->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                         Qt::NoDropShadowWindowHint);
  window->setAttribute(Qt::WA_ShowWithoutActivating);
  window->setFocusPolicy(Qt::NoFocus);
  if (windowsCanBeTranslucent()) {
    window->setAttribute(Qt::WA_TranslucentBackground);
  } else {
    window->setAttribute(Qt::WA_NoSystemBackground);
  }
}

double steadySeconds() {
  // Started once, on the first call, which therefore returns almost 0; later calls measure from
  // there.
  static QElapsedTimer clock = [] {
    QElapsedTimer started;
    started.start();
    return started;
  }();
  return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

}  // namespace Vorell
