#pragma once

#include "VorellCore/Marks/PictureGeometry.h"

#include <QColor>
#include <QLineF>
#include <QPainterPath>
#include <QPen>
#include <QRectF>

#include <array>

// The guides drawn over a picture on the canvas, in picture points. Every length is given in
// screen points and multiplied by `u`, the size of one screen point in picture points, so the
// guides look the same at every zoom.
namespace Vorell::CanvasGuides {

inline constexpr double outlineGrowth = 3;
inline constexpr double outlineDashOn = 4;
inline constexpr double outlineDashOff = 3;
inline constexpr double handleSide = 8;
inline constexpr double handleLineWidth = 1.5;
inline constexpr double editBoxLineWidth = 1.5;
inline constexpr double editBoxDash = 5;
inline constexpr double cropArm = 16;
inline constexpr double cropHandleWidth = 4;
inline constexpr double cropRimExtra = 1.5;
inline constexpr double thirdsAlpha = 0.55;

QRectF rectF(const PictureRect& rect);
// The dashed outline around a selected mark's bounds.
QRectF selectionOutline(const PictureRect& bounds, double u);
// The dashed pen of selection outlines: one screen point wide, dashes of 4 on and 3 off.
QPen outlinePen(const QColor& color, double u);
// The square of a mark's handle.
QRectF handleSquare(PicturePoint handle, double u);
// The box around the in-place text editor: its frame grown by 5 points sideways and 3 up and down.
QRectF editBox(const PictureRect& editorFrame);

// The shade outside the crop frame: the picture and the frame in one even-odd path.
QPainterPath cropShade(const PictureRect& picture, const PictureRect& frame);
// The two vertical and two horizontal thirds of the frame.
std::array<QLineF, 4> cropThirds(const PictureRect& frame);
// The frame's line lies just outside the crop.
QRectF cropFrameLine(const PictureRect& frame, double u);
// The length of a crop handle's arms: 16 screen points, at most half the frame's sides.
double cropArmLength(const PictureRect& frame, double u);
// The corner brackets and edge bars of the crop handles, around the frame grown by half their width.
QPainterPath cropHandles(const PictureRect& frame, double u);

}  // namespace Vorell::CanvasGuides
