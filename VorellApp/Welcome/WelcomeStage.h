#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

// The welcome's film and hero stage are written with y upwards, from the centre of their view;
// Qt draws with y downwards from the top-left corner. This is the one place where the two meet.
namespace Vorell::WelcomeStage {

// The welcome's bitmaps are drawn once at twice the pixel density, sharp on either kind of screen.
inline constexpr double bitmapScale = 2;

// Stage points to the view's own coordinates: the stage's origin at the view's centre, its y
// turned over. Paths drawn through it come out as the stage has them.
QTransform toView(const QSizeF& viewSize);

// Under toView, keeps a bitmap or a text upright: maps a top-left-origin rectangle of the
// stage rectangle's size (y downwards, as images and text are laid out) onto the stage rectangle.
QTransform upright(const QRectF& stageRect);

// A point of the view (a pointer, say) as fractions of the half-size from the view's centre,
// y upwards: 1 at the right and top edges, -1 at the left and bottom ones. A view less than two
// points across is measured in whole points, not in a fraction of one.
QPointF offsetFromCentre(const QPointF& viewPoint, const QSizeF& viewSize);

}  // namespace Vorell::WelcomeStage
