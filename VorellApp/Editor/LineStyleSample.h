#pragma once

#include "VorellCore/Marks/AnnotationStyle.h"

#include <QImage>
#include <QRectF>

class QPainter;

namespace Vorell {

// One sample of a line style in black, for the editor's width and line-style menus: a
// horizontal line through the rectangle's middle with the heads as small triangles.
void drawLineStyleSample(QPainter& painter, ArrowHeads heads, bool dashed, double lineWidth, const QRectF& rect);
// The 34 by 14 point template image the menus show, at the pixel ratio.
QImage lineStyleSampleImage(ArrowHeads heads, bool dashed, double lineWidth, double pixelRatio);

}  // namespace Vorell
