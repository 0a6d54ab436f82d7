#pragma once

#include "VorellCore/Canvas/CanvasModel.h"

#include <optional>

class QPainter;

namespace Vorell {
class PicturePyramid;
}

// Draws what lies over the picture on the canvas: the marks, the mark being drawn, selection
// outlines and handles, the box around in-place text and the crop overlay. The painter's
// coordinates are picture points; `u` is one screen point in picture points.
namespace Vorell::CanvasPainter {

// The whole canvas as the screen shows it: the picture's exposed part, then everything over it.
// The painter's coordinates are device-independent screen points of the canvas at
// `magnification`; `exposed` is in picture points.
void paintCanvas(const CanvasModel& canvas, PicturePyramid& picture, QPainter& painter, const QRectF& exposed,
                 double magnification, double devicePixelRatio, const std::optional<PictureRect>& textEditorFrame);

void drawMarks(const CanvasModel& canvas, QPainter& painter, double u,
               const std::optional<PictureRect>& textEditorFrame);
void drawSelection(const Annotation& mark, bool withHandles, QPainter& painter, double u);
void drawEditBox(const QRectF& rect, QPainter& painter, double u);
void drawCropOverlay(const CanvasModel& canvas, QPainter& painter, double u);

}  // namespace Vorell::CanvasPainter
