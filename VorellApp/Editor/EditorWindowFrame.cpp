/*
 * Places the editor window from a stored text of x, y, width and height parted by spaces, and
 * writes the same form back. place() takes the stored size or works one out from the screen and
 * the picture, then settles the position and, last, the minimum size. keep() writes nothing until
 * startKeeping() has been called, so moves and resizes made before that leave the stored frame
 * alone.
 */
#include "VorellApp/Editor/EditorWindowFrame.h"

#include "VorellApp/Interface/Screens.h"
#include "VorellApp/OwnWindows/SettingMirrors.h"
#include "VorellCore/Placement/PlacementScreens.h"
#include "VorellCore/Placement/WindowPlacement.h"
#include "VorellCore/Settings/SettingsStore.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <string>

namespace Vorell {

namespace {

// The key the frame is kept under, as the settings carried over from earlier versions name it.
std::string frameKey() {
  return std::string("NSWindow Frame ") + EditorWindowFrame::frameName;
}

}  // namespace

// On a 1920 by 1080 screen the allowance is 1152 by 669.6. A picture of 800 by 600 asks for 1060
// by 750, so the result is 1060 by 669.6: the picture limits the width and the screen the height.
QSizeF EditorWindowFrame::defaultContentSize(std::optional<QSizeF> visibleScreen, std::optional<QSizeF> picture) {
  const QSizeF allowance =
      visibleScreen ? QSizeF(visibleScreen->width() * 0.6, visibleScreen->height() * 0.62) : QSizeF(768, 496);
  const QSizeF shown = picture.value_or(QSizeF(960, 540));
  // The width is raised to 720 on a small screen; the height is not, the minimum size sees to it.
  const double width = std::min(std::max(720.0, allowance.width()), std::max(720.0, shown.width() + 260));
  // A screen 600 high allows 372 here, which place() then raises to 400.
  const double height = std::min(allowance.height(), std::max(480.0, shown.height() + 150));
  return {width, height};
}

EditorWindowFrame::EditorWindowFrame(QWidget& window, SettingsStore& settings) : window_(window), settings_(settings) {}

void EditorWindowFrame::place(std::optional<QSizeF> picture, double minimumContentWidth) {
  const auto stored = settings_.defaults().stringForKey(frameKey());
  QRect frame;
  if (stored) {
    const QStringList parts = QString::fromStdString(*stored).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() >= 4) {
      // A field that is not a number reads as 0, and a zero width or height makes the frame
      // invalid, so damaged text falls back to the default size.
      frame = QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
    }
  }
  if (!frame.isValid()) {
    std::optional<QSizeF> visible;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) visible = QSizeF(screen->availableGeometry().size());
    const QSizeF size = defaultContentSize(visible, picture);
    window_.resize(static_cast<int>(size.width()), static_cast<int>(size.height()));
  } else {
    // Stored as the frame's corner and the inside's size; moving places the frame.
    window_.resize(frame.size());
  }
  // A stored frame whose middle lies on no screen keeps its size but is placed by the pointer's
  // screen instead.
  if (frame.isValid() && middleIsOnAScreen(frame)) {
    window_.move(frame.topLeft());
  } else if (const auto usable = screenUnderPointer()) {
    const PlacementScreens space = currentPlacementScreens();
    const QRectF placed =
        space.fromPlacement(placeWindow(true, space.toPlacement(QRectF(window_.geometry())), *usable));
    window_.move(placed.topLeft().toPoint());
  }
  // A saved frame smaller than the bar needs is enlarged.
  const QSize content = window_.size();
  if (content.width() < minimumContentWidth || content.height() < minimumContentHeight) {
    window_.resize(std::max(content.width(), static_cast<int>(minimumContentWidth)),
                   std::max(content.height(), static_cast<int>(minimumContentHeight)));
  }
}

void EditorWindowFrame::placeByPointer() {
  if (const auto usable = screenUnderPointer()) {
    const PlacementScreens space = currentPlacementScreens();
    const QRectF placed =
        space.fromPlacement(placeWindow(false, space.toPlacement(QRectF(windowFrame(window_))), *usable));
    window_.move(placed.topLeft().toPoint());
  }
}

void EditorWindowFrame::keep() const {
  if (!keeping_ || !window_.isVisible() || !keepsWindowFramesFlag.load()) return;
  // The outer corner goes with the inner size because move() counts the window's border and
  // resize() does not. Storing the outer size would make the window grow by its title bar at each
  // reopening.
  const QRect frame(windowFrame(window_).topLeft(), window_.size());
  settings_.defaults().setString(frameKey(), std::to_string(frame.x()) + " " + std::to_string(frame.y()) + " " +
                                                 std::to_string(frame.width()) + " " + std::to_string(frame.height()));
}

}  // namespace Vorell
