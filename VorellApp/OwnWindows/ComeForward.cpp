/*
 * Picks one of the application's windows, raises it and asks for the keyboard, through Qt and then
 * through the platform layer. comeForward first notes the request in a process-wide record, which
 * is also told when the application stops being active.
 */
#include "VorellApp/OwnWindows/ComeForward.h"

#include <QGuiApplication>
#include <QWindow>

#include "VorellPlatform/Display/WindowActivation.h"

namespace Vorell {
namespace {

OwnComingForward& record() {
  static OwnComingForward shared;
  return shared;
}

bool isCandidate(const QWindow* window) {
  if (!window->isVisible() || window->parent() != nullptr) return false;
  const Qt::WindowType type = window->type();
  return type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop;
}

// Connects once per process; without the flag, every later comeForward would add another handler.
void watchLeavingActive() {
  static bool watching = false;
  if (watching) return;
  watching = true;
  QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, qGuiApp, [](Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive) record().clearAway();
  });
}

}  // namespace

QWindow* windowComingForward() {
  if (QWindow* focused = QGuiApplication::focusWindow(); focused && isCandidate(focused)) return focused;
  QWindow* chosen = nullptr;
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    // No break here, so a later match replaces an earlier one and the last candidate in Qt's list
    // wins.
    if (isCandidate(window) && !window->flags().testFlag(Qt::WindowDoesNotAcceptFocus)) chosen = window;
  }
  return chosen;
}

void comeForward() {
  if (qGuiApp == nullptr) return;
  watchLeavingActive();
  // Read before any window is raised, since asking for activation can change the very state being
  // noted.
  const bool wasActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
  record().noteAsked(wasActive, OwnComingForward::clockNow());

  if (QWindow* window = windowComingForward()) {
    window->raise();
    window->requestActivate();
    VorellPlatform::requestWindowActivation(window);
  }
}

void bringAllWindowsForward() {
  if (qGuiApp == nullptr) return;
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (isCandidate(window)) window->raise();
  }
  comeForward();
}

const OwnComingForward& ownComingForward() {
  return record();
}

}  // namespace Vorell
