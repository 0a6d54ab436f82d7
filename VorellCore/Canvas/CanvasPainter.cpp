/*
 * Paints the canvas in two layers that can be called apart: the picture with its finished marks,
 * and over it the draft, selection, edit boxes and crop overlay. The two layer functions scale the
 * painter from screen points to picture points, clip it to the exposed part and hand on to the
 * draw functions, which expect that scale to be set. Sizes meant to look the same at any zoom are
 * multiplied by u, the inverse of the magnification. Functions that change the painter's state
 * restore it before they return.
 */
#include "VorellCore/Canvas/CanvasPainter.h"

#include "VorellCore/Canvas/CanvasGuides.h"
#include "VorellCore/Canvas/PicturePyramid.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Marks/AnnotationRenderer.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

namespace Vorell::CanvasPainter {

namespace {

// Blur marks are drawn from the document's obscured picture, so this decides whether it is asked
// for.
bool isBlur(const SharedAnnotation& mark) {
  return std::holds_alternative<Annotation::Blur>(mark->shape());
}

}  // namespace

void paintCanvas(const CanvasModel& canvas, PicturePyramid& picture, QPainter& painter, const QRectF& exposed,
                 double magnification, double devicePixelRatio, const std::optional<PictureRect>& textEditorFrame) {
  paintPicture(canvas, picture, painter, exposed, magnification, devicePixelRatio);
  paintOver(canvas, painter, exposed, magnification, textEditorFrame);
}

void paintPicture(const CanvasModel& canvas, PicturePyramid& picture, QPainter& painter, const QRectF& exposed,
                  double magnification, double devicePixelRatio) {
  // Zero, negative and NaN magnifications fall back to 1.
  const double m = magnification > 0 ? magnification : 1;
  const PictureSize size = canvas.document().size();
  // Must come before draw, which paints whatever the pyramid holds. A picture it already holds
  // costs only a key comparison.
  picture.update(canvas.document().picture());
  painter.save();
  painter.scale(m, m);
  // Set after the scale because exposed is in picture points. Intersecting keeps a clip the caller
  // has set.
  painter.setClipRect(exposed, Qt::IntersectClip);
  // The last argument is device pixels per picture point: magnification 0.5 at a pixel ratio of 2
  // gives 1.
  picture.draw(painter, QSizeF(size.width, size.height), exposed, m * devicePixelRatio);
  drawFinishedMarks(canvas, painter, PictureRect{exposed.x(), exposed.y(), exposed.width(), exposed.height()});
  painter.restore();
}

void paintOver(const CanvasModel& canvas, QPainter& painter, const QRectF& exposed, double magnification,
               const std::optional<PictureRect>& textEditorFrame) {
  const double m = magnification > 0 ? magnification : 1;
  painter.save();
  painter.scale(m, m);
  painter.setClipRect(exposed, Qt::IntersectClip);
  // At magnification 2, u is 0.5, so a line u wide covers one screen point again.
  drawOver(canvas, painter, 1 / m, textEditorFrame);
  painter.restore();
}

std::vector<SharedAnnotation> finishedMarks(const CanvasModel& canvas) {
  const std::optional<QUuid>& edited = canvas.editedTextID();
  std::vector<SharedAnnotation> drawn;
  drawn.reserve(canvas.shown().size());
  for (const SharedAnnotation& mark : canvas.shown()) {
    // The text being typed is shown by its editor.
    if (!edited || mark->id() != *edited) drawn.push_back(mark);
  }
  return drawn;
}

void drawFinishedMarks(const CanvasModel& canvas, QPainter& painter, const std::optional<PictureRect>& within) {
  const std::vector<SharedAnnotation> drawn = finishedMarks(canvas);
  const bool needsObscured = std::any_of(drawn.begin(), drawn.end(), isBlur);
  const QImage* obscured = needsObscured ? canvas.document().obscured() : nullptr;
  const PictureSize size = canvas.document().size();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  AnnotationRenderer::drawAnnotations(drawn, painter, obscured, size.width, size.height, within);
  painter.restore();
}

// Paints from bottom to top: draft, selection, edit boxes, crop overlay. Reordering the blocks
// changes what covers what.
void drawOver(const CanvasModel& canvas, QPainter& painter, double u,
              const std::optional<PictureRect>& textEditorFrame) {
  const std::optional<QUuid>& edited = canvas.editedTextID();
  if (const std::optional<Annotation>& draft = canvas.draft()) {
    // The mark being drawn comes last, numbered after every step on show.
    const std::vector<SharedAnnotation> drawn = finishedMarks(canvas);
    // With two finished steps on show the draft gets number 3. The number is passed along whatever
    // the draft's shape.
    const int step = 1 + static_cast<int>(std::count_if(drawn.begin(), drawn.end(), [](const SharedAnnotation& mark) {
                       return std::holds_alternative<Annotation::Step>(mark->shape());
                     }));
    const bool blur = std::holds_alternative<Annotation::Blur>(draft->shape());
    const PictureSize size = canvas.document().size();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    AnnotationRenderer::drawAnnotation(*draft, step, painter, blur ? canvas.document().obscured() : nullptr, size.width,
                                       size.height);
    painter.restore();
  }

  if (!canvas.isSketching()) {
    // Two or more selected marks get outlines only, without handles.
    const bool withHandles = canvas.selectedIDs().size() < 2;
    for (const SharedAnnotation& mark : canvas.shown()) {
      if (canvas.selectedIDs().count(mark->id()) == 0 || (edited && mark->id() == *edited)) continue;
      drawSelection(*mark, withHandles, painter, u);
    }
  }
  // A blur draft gets a box around its bounds, drawn after the mark so that the effect does not
  // cover it.
  if (canvas.draft() && std::holds_alternative<Annotation::Blur>(canvas.draft()->shape())) {
    drawEditBox(CanvasGuides::rectF(canvas.draft()->bounds()), painter, u);
  }
  if (canvas.isEditingText() && !canvas.isSketching() && textEditorFrame) {
    drawEditBox(CanvasGuides::editBox(*textEditorFrame), painter, u);
  }
  if (canvas.tool() == CanvasTool::crop && !canvas.isLocked()) drawCropOverlay(canvas, painter, u);
}

void drawSelection(const Annotation& mark, bool withHandles, QPainter& painter, double u) {
  const std::map<Annotation::Handle, PicturePoint> handles = mark.handlePositions();
  const QColor blue = selectionColor().current();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setBrush(Qt::NoBrush);
  // A mark with exactly two handles shows just those. With handles off it gets the outline like
  // other marks, or its selection would not show at all.
  if (!(withHandles && handles.size() == 2)) {
    painter.setPen(CanvasGuides::outlinePen(blue, u));
    painter.drawRect(CanvasGuides::selectionOutline(mark.bounds(), u));
  }
  if (withHandles) {
    painter.setPen(QPen(blue, CanvasGuides::handleLineWidth * u));
    painter.setBrush(Qt::white);
    for (const auto& [handle, point] : handles) painter.drawRect(CanvasGuides::handleSquare(point, u));
  }
  painter.restore();
}

// Strokes the rectangle solid black, then dashed white along the same line, so black shows in the
// gaps and the box stands out on light and dark pictures.
void drawEditBox(const QRectF& rect, QPainter& painter, double u) {
  const double width = CanvasGuides::editBoxLineWidth * u;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  painter.drawRect(rect);
  QPen dashes(Qt::white, width, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
  // Qt measures dash patterns in pen widths, hence the division: a dash of 6 on a line of 2
  // becomes 3. The u in the pen's width then scales the dashes too.
  const double dash = CanvasGuides::editBoxDash / CanvasGuides::editBoxLineWidth;
  dashes.setDashPattern({dash, dash});
  dashes.setDashOffset(0);
  painter.setPen(dashes);
  painter.drawRect(rect);
  painter.restore();
}

void drawCropOverlay(const CanvasModel& canvas, QPainter& painter, double u) {
  const PictureRect frame = canvas.cropFrame().standardized();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.fillPath(CanvasGuides::cropShade(canvas.pictureRect(), frame), cropShadeColor().current());

  const QColor white = cropLineColor().current();
  // The thirds show only during a drag. Their alpha multiplies the line color's own, so a factor
  // of 0.5 on an alpha of 0.8 gives 0.4.
  if (canvas.drag()) {
    QColor faint = white;
    faint.setAlphaF(static_cast<float>(CanvasGuides::thirdsAlpha * white.alphaF()));
    painter.setPen(QPen(faint, u));
    for (const QLineF& line : CanvasGuides::cropThirds(frame)) painter.drawLine(line);
  }
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(white, u, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  painter.drawRect(CanvasGuides::cropFrameLine(frame, u));

  const double w = CanvasGuides::cropHandleWidth * u;
  const QPainterPath handles = CanvasGuides::cropHandles(frame, u);
  // The wider stroke goes first; the white one over it leaves a rim of half cropRimExtra on each
  // side, in screen points.
  painter.strokePath(handles, QPen(cropShadeColor().current(), CanvasGuides::cropRimExtra * u + w, Qt::SolidLine,
                                   Qt::RoundCap, Qt::RoundJoin));
  painter.strokePath(handles, QPen(white, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.restore();
}

}  // namespace Vorell::CanvasPainter
