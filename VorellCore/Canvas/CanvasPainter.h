#pragma once

#include "VorellCore/Canvas/CanvasModel.h"

#include <optional>
#include <vector>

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
// The part of it that stays put while a mark is drawn: the picture and the finished marks.
void paintPicture(const CanvasModel& canvas, PicturePyramid& picture, QPainter& painter, const QRectF& exposed,
                  double magnification, double devicePixelRatio);
// The part that moves: the mark being drawn, selection outlines, edit boxes and the crop overlay.
void paintOver(const CanvasModel& canvas, QPainter& painter, const QRectF& exposed, double magnification,
               const std::optional<PictureRect>& textEditorFrame);

// The marks on show but the text being typed, in drawing order.
std::vector<SharedAnnotation> finishedMarks(const CanvasModel& canvas);
void drawFinishedMarks(const CanvasModel& canvas, QPainter& painter, const std::optional<PictureRect>& within);
void drawOver(const CanvasModel& canvas, QPainter& painter, double u,
              const std::optional<PictureRect>& textEditorFrame);
void drawSelection(const Annotation& mark, bool withHandles, QPainter& painter, double u);
void drawEditBox(const QRectF& rect, QPainter& painter, double u);
void drawCropOverlay(const CanvasModel& canvas, QPainter& painter, double u);

}  // namespace Vorell::CanvasPainter
