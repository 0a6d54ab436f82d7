/*
 * Hides a chosen set of windows and later shows the same set again. Between the two calls an
 * application-wide event filter watches for closes, so that a window closed while hidden is not
 * brought back. The list holds guarded pointers, because a window may be destroyed meanwhile.
 */
#include "VorellApp/Shell/WindowsAside.h"

#include "VorellCore/Interface/OwnPanels.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace Vorell {

WindowsAside::WindowsAside() = default;

WindowsAside::~WindowsAside() {
  stopWatchingCloses();
}

bool WindowsAside::stepsAside(const QWidget* window) {
  if (window == nullptr || !window->isWindow()) return false;
  const Qt::WindowFlags flags = window->windowFlags();
  const Qt::WindowType type = window->windowType();
  if (type != Qt::Window && type != Qt::Dialog) return false;
  if (flags.testFlag(Qt::FramelessWindowHint)) return false;
  return !isOwnPanel(window->windowHandle());
}

void WindowsAside::putAside(const std::vector<QWidget*>& windows) {
  if (holdsWindows()) return;
  aside_.clear();
  for (QWidget* window : windows) {
    if (window != nullptr && window->isVisible() && stepsAside(window)) aside_.emplace_back(window);
  }
  for (const auto& window : aside_) window->hide();
  // Entries whose windows were destroyed no longer count as held, so this can be reached with the
  // filter still installed; the flag keeps one installation matched by one removal.
  if (!aside_.empty() && !watchingCloses_) {
    qApp->installEventFilter(this);
    watchingCloses_ = true;
  }
}

void WindowsAside::bringBack() {
  stopWatchingCloses();
  // The list runs front to back: A, B, C is shown as C, B, A, and A ends on top.
  for (auto window = aside_.rbegin(); window != aside_.rend(); ++window) {
    if (window->isNull()) continue;
    (*window)->show();
    (*window)->raise();
  }
  aside_.clear();
}

void WindowsAside::forgetClosedWindow(QWidget* window) {
  aside_.erase(std::remove_if(aside_.begin(), aside_.end(),
                              [window](const QPointer<QWidget>& entry) { return entry.isNull() || entry == window; }),
               aside_.end());
}

std::vector<QWidget*> WindowsAside::windowsAside() const {
  std::vector<QWidget*> result;
  for (const auto& window : aside_) {
    if (!window.isNull()) result.push_back(window.data());
  }
  return result;
}

bool WindowsAside::eventFilter(QObject* watched, QEvent* event) {
  // The `sendEvent` below passes through this filter again; comparing the event's address lets
  // that second pass reach the window instead of recursing.
  if (event->type() != QEvent::Close || event == closeBeingDelivered_ || !watched->isWidgetType()) return false;
  auto* window = static_cast<QWidget*>(watched);
  const bool isAside =
      std::any_of(aside_.begin(), aside_.end(), [window](const QPointer<QWidget>& entry) { return entry == window; });
  if (!isAside) return false;
  // A window may refuse to close (unsaved work); only one that accepts is forgotten,
  // so the event is handed to it here and its answer read before the close goes on.
  QPointer<QWidget> alive(window);
  // Kept and restored because handling one close may set off the close of another window aside.
  QEvent* outer = closeBeingDelivered_;
  closeBeingDelivered_ = event;
  QCoreApplication::sendEvent(window, event);
  closeBeingDelivered_ = outer;
  // If the window was destroyed by its own close, the null passed here clears out the dead
  // entries.
  if (alive.isNull() || event->isAccepted()) forgetClosedWindow(alive.data());
  // The window has already had the event, so it must not be delivered a second time.
  return true;
}

void WindowsAside::stopWatchingCloses() {
  if (!watchingCloses_) return;
  if (qApp != nullptr) qApp->removeEventFilter(this);
  watchingCloses_ = false;
}

}  // namespace Vorell
