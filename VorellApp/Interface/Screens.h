#pragma once

#include "VorellCore/Placement/PlacementScreens.h"

#include <QPointF>
#include <QRect>
#include <QRectF>

#include <optional>

class QWidget;

namespace Vorell {

// The screens as Qt sees them now, the primary one first, in placement terms.
PlacementScreens currentPlacementScreens();

// The pointer's location in placement space.
QPointF pointerLocation(const PlacementScreens& space);

// The usable frame (placement space) of the first screen that holds the
// pointer, else of the main screen; none when there is no screen.
std::optional<QRectF> screenUnderPointer();

// A window's frame on screen, title bar and borders included, as the window manager last told it.
// QWidget::frameGeometry() can keep an empty frame after its native window was made anew.
QRect windowFrame(const QWidget& window);

// Whether the middle of a window's rectangle (Qt's global coordinates) lies in the usable part of
// an attached screen: a frame kept on a monitor since taken away would open the window out of sight.
bool middleIsOnAScreen(const QRect& frame);

// A widget's rectangle on screen, in placement space.
QRectF placementRect(const PlacementScreens& space, const QWidget* widget, const QRect& localRect);

}  // namespace Vorell
