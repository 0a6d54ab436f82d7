/*
 * Turns Qt's screens, pointer, windows and widgets into the rectangles and points that placement
 * works with. Each call to currentPlacementScreens reads the screens afresh, so a space kept by a
 * caller does not follow later changes to them.
 */
#include "VorellApp/Interface/Screens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace Vorell {

namespace {

QtScreen described(const QScreen* screen) {
  return QtScreen{QRectF(screen->geometry()), QRectF(screen->availableGeometry())};
}

}  // namespace

PlacementScreens currentPlacementScreens() {
  std::vector<QtScreen> screens;
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (primary) screens.push_back(described(primary));
  for (const QScreen* screen : QGuiApplication::screens()) {
    // The primary screen is already in the list and would otherwise appear twice.
    if (screen != primary) screens.push_back(described(screen));
  }
  return PlacementScreens(std::move(screens));
}

bool middleIsOnAScreen(const QRect& frame) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  // With no screens attached the answer is false.
  return std::any_of(screens.begin(), screens.end(),
                     [&](const QScreen* screen) { return screen->availableGeometry().contains(frame.center()); });
}

QRect windowFrame(const QWidget& window) {
  const QWindow* handle = window.windowHandle();
  // The native window's frame is used only once a platform window exists behind the handle.
  return handle != nullptr && handle->handle() != nullptr ? handle->frameGeometry() : window.frameGeometry();
}

QPointF pointerLocation(const PlacementScreens& space) {
  return space.toPlacement(QPointF(QCursor::pos()));
}

std::optional<QRectF> screenUnderPointer() {
  const PlacementScreens space = currentPlacementScreens();
  // One snapshot serves both the conversion and the lookup, so they agree on the same screens.
  return space.usableFrameUnder(pointerLocation(space));
}

QRectF placementRect(const PlacementScreens& space, const QWidget* widget, const QRect& localRect) {
  return space.toPlacement(QRectF(QRect(widget->mapToGlobal(localRect.topLeft()), localRect.size())));
}

}  // namespace Vorell
