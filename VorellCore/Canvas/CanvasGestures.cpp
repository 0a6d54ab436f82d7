/*
 * Turns pointer presses, drags and releases on the canvas into edits of the document: drawing,
 * moving, resizing and erasing marks, cropping, and panning the view. A press picks one gesture
 * and stores it in drag_, dragTo continues whichever is stored, and release commits the result and
 * ends the gesture. Until then the changes live only in shown_, draft_ and cropFrame_, and apply
 * hands them to the document. Moved and resized marks are computed afresh from the marks as they
 * stood at the press, so errors do not add up over a long drag.
 */
#include "VorellCore/Canvas/CanvasModel.h"
#include "VorellCore/Marks/AnnotationRenderer.h"
#include "VorellCore/Marks/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Vorell {

namespace {

double distance(PicturePoint a, PicturePoint b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

// The shape a drawing tool makes for the drag from `from` to `to`.
Annotation::Shape withRectangle(const Annotation::Shape& shape, const PictureRect& rect) {
  if (std::holds_alternative<Annotation::Rectangle>(shape)) return Annotation::Rectangle{rect};
  if (std::holds_alternative<Annotation::Ellipse>(shape)) return Annotation::Ellipse{rect};
  if (std::holds_alternative<Annotation::Blur>(shape)) return Annotation::Blur{rect};
  if (std::holds_alternative<Annotation::Block>(shape)) return Annotation::Block{rect};
  return Annotation::Highlight{rect};
}

bool isRectangleLike(const Annotation::Shape& shape) {
  return std::holds_alternative<Annotation::Rectangle>(shape) || std::holds_alternative<Annotation::Ellipse>(shape) ||
         std::holds_alternative<Annotation::Blur>(shape) || std::holds_alternative<Annotation::Block>(shape) ||
         std::holds_alternative<Annotation::Highlight>(shape);
}

// Where a mark drawn before and after a change colours either; of a pen stroke that grew by a
// point, only its last stretch.
PictureRect changedPart(const Annotation& before, const Annotation& after) {
  const auto* pen = std::get_if<Annotation::Pen>(&before.shape());
  const auto* longer = std::get_if<Annotation::Pen>(&after.shape());
  // The shortcut needs the new stroke to be the old one plus one point: growing from 5 to 6 points
  // redraws around points 4 to 6 only. A one-point stroke is measured whole, since size() - 2
  // would wrap below zero.
  if (pen == nullptr || longer == nullptr || pen->points.size() < 2 ||
      longer->points.size() != pen->points.size() + 1 ||
      !std::equal(pen->points.begin(), pen->points.end(), longer->points.begin())) {
    return AnnotationRenderer::drawnBounds(before).united(AnnotationRenderer::drawnBounds(after));
  }
  // A stroke of one spot draws a dot; after that, the new segment and the join before it.
  const Annotation::Pen tail{{pen->points[pen->points.size() - 2], pen->points.back(), longer->points.back()}};
  return AnnotationRenderer::drawnBounds(Annotation(after.id(), tail, after.style()));
}

// Where a mark colours, as parts: an empty rectangle's four sides, or everything it may colour.
std::vector<PictureRect> drawnParts(const Annotation& mark) {
  const PictureRect drawn = AnnotationRenderer::drawnBounds(mark);
  const auto* rectangle = std::get_if<Annotation::Rectangle>(&mark.shape());
  if (rectangle == nullptr) return {drawn};
  const PictureRect box = rectangle->rect.standardized();
  // How far drawing reaches past the box. Each side gets a strip 2 * reach thick; with reach 3, a
  // box under 12 in width or height is returned whole.
  const double reach = box.minX() - drawn.minX();
  // Sides closer than this together leave too little inside to be worth leaving out.
  if (box.width < 4 * reach || box.height < 4 * reach) return {drawn};
  return {{drawn.x, drawn.y, drawn.width, 2 * reach},
          {drawn.x, box.maxY() - reach, drawn.width, 2 * reach},
          {drawn.x, drawn.y, 2 * reach, drawn.height},
          {box.maxX() - reach, drawn.y, 2 * reach, drawn.height}};
}

// Where two lists of the same marks differ, as drawn before and after; null when they do not.
PictureRect changedBetween(const CanvasModel::Marks& before, const CanvasModel::Marks& after) {
  // Lists of different lengths cannot be paired by index, so a rectangle of 2e9 a side stands for
  // everything.
  if (before.size() != after.size()) return PictureRect{-1e9, -1e9, 2e9, 2e9};
  PictureRect part = PictureRect::null();
  for (std::size_t index = 0; index < before.size(); ++index) {
    // Marks that still share storage are skipped, so only those the drag replaced add to the area.
    if (before[index].sharesStorageWith(after[index])) continue;
    part = part.united(AnnotationRenderer::drawnBounds(*before[index]))
               .united(AnnotationRenderer::drawnBounds(*after[index]));
  }
  return part;
}

}  // namespace

std::optional<Annotation::Handle> CanvasModel::handleAt(const Annotation& mark, PicturePoint point) const {
  const double reach = handleReach * unit();
  for (const auto& [handle, position] : mark.handlePositions()) {
    // The first handle within reach wins, in the order handlePositions gives, even if a later one
    // is nearer.
    if (distance(position, point) <= reach) return handle;
  }
  return std::nullopt;
}

std::optional<Annotation> CanvasModel::markAt(PicturePoint point) const {
  const double tolerance = markReach * unit();
  // Goes from the last drawn mark to the first, so the topmost of overlapping marks is picked.
  for (auto mark = shown_.rbegin(); mark != shown_.rend(); ++mark) {
    if ((*mark)->hitTest(point, tolerance)) return **mark;
  }
  return std::nullopt;
}

bool CanvasModel::isInsideCropFrame(PicturePoint point) const {
  // When clamped finds no crop in the current frame there is nothing to move, and a press inside
  // it draws a new frame instead.
  return cropFrame_.contains(point) && Cropping::clamped(cropFrame_, document_->size()).has_value();
}

void CanvasModel::beginPanning(const Pointer& pointer) {
  drag_ = Panning{pointer.windowPosition, host_->scrollOrigin().value_or(QPointF(0, 0))};
  host_->showPanningCursor();
}

void CanvasModel::panTo(QPointF windowPosition) {
  const auto* panning = drag_ ? std::get_if<Panning>(&*drag_) : nullptr;
  if (panning == nullptr || !host_->scrollOrigin()) return;
  // Window and canvas coordinates both grow downwards here.
  const double u = unit();
  // Window coordinates stay put while scrolling shifts the canvas under the pointer, so the
  // distance is taken in them and then scaled. With u at 0.5, a drag of 40 to the right lowers the
  // stored scroll origin by 20.
  host_->scrollTo(panning->view - (windowPosition - panning->from) * u);
}

void CanvasModel::press(const Pointer& pointer) {
  // Read before commitTextEditing can close the editor. With the text tool, a press on empty
  // picture that ends one text must not start another at once.
  const bool editorWasOpen = textEditorOpen_;
  host_->takeFocus();
  commitTextEditing();
  const PicturePoint p = pointer.point;

  // Comes before the lock check, so a locked canvas can still be panned.
  if (spaceIsDown_) {
    beginPanning(pointer);
    return;
  }
  if (isLocked_) {
    if (onRefused) onRefused();
    return;
  }
  if (tool_ == Tool::eraser) {
    clearSelection();
    drag_ = Erasing{};
    eraseAt(p);
    return;
  }
  if (tool_ == Tool::crop) {
    clearSelection();
    // Handles are tried before the frame's inside, since their reach extends into it.
    if (const auto handle = Cropping::handleAt(p, cropFrame_, cropHandleReach * unit())) {
      drag_ = CropResizing{*handle};
    } else if (isInsideCropFrame(p)) {
      drag_ = CropMoving{p, cropFrame_};
      host_->showPanningCursor();
    } else {
      drag_ = CropDrawing{p, cropFrame_};
    }
    redraw();
    return;
  }
  // While sketching, existing marks are passed over, so a new one can start on top of them.
  if (!isSketching_) {
    if (const std::optional<Annotation> single = singleSelectedAnnotation()) {
      if (const auto handle = handleAt(*single, p)) {
        drag_ = Resizing{*handle, shown_};
        return;
      }
    }
    if (const std::optional<Annotation> mark = markAt(p)) {
      const bool wasSelected = selectedIDs_.count(mark->id()) != 0;
      if (pointer.shift || pointer.command) {
        IDs toggled = selectedIDs_;
        if (wasSelected) {
          toggled.erase(mark->id());
        } else {
          toggled.insert(mark->id());
        }
        setSelectedIDs(std::move(toggled));
        return;
      }
      // A mark that is already selected leaves the selection as it is, so pressing one of several
      // drags them all.
      if (!wasSelected) setSelectedIDs({mark->id()});
      const bool isText = std::holds_alternative<Annotation::Text>(mark->shape());
      if (isText && pointer.clickCount == 2) {
        editTextMark(*mark);
        return;
      }
      drag_ = Moving{p, shown_};
      // Remembered as a possible click: unless the pointer travels beyond the threshold in dragTo,
      // release opens this text for editing.
      if (isText && tool_ == Tool::text && selectedIDs_.size() == 1) pressedText_ = *mark;
      return;
    }
  }
  pressOnEmptyPicture(pointer, editorWasOpen);
}

void CanvasModel::pressOnEmptyPicture(const Pointer& pointer, bool editorWasOpen) {
  const PicturePoint p = pointer.point;
  std::optional<Annotation::Shape> shape;
  switch (tool_) {
    case Tool::select:
      clearSelection();
      beginPanning(pointer);
      return;
    case Tool::text: {
      if (editorWasOpen) return;
      editedTextID_.reset();
      const double h = TextLayout::textSize(QStringLiteral("X"), style_.fontSize).height;
      // Raised by half a line's height to centre the line on the pointer: with h at 20, a press at
      // y 100 starts the editor at y 90.
      beginTextEditing(QString(), style_, {p.x, p.y - h / 2});
      return;
    }
    case Tool::arrow:
      shape = Annotation::Arrow{p, p};
      break;
    case Tool::rectangle:
      shape = Annotation::Rectangle{{p.x, p.y, 0, 0}};
      break;
    case Tool::ellipse:
      shape = Annotation::Ellipse{{p.x, p.y, 0, 0}};
      break;
    case Tool::blur:
      shape = Annotation::hidingShape(hiding_, {p.x, p.y, 0, 0});
      break;
    case Tool::pen:
      shape = Annotation::Pen{{p}};
      break;
    case Tool::highlight:
      shape = Annotation::Highlight{{p.x, p.y, 0, 0}};
      break;
    case Tool::step:
      shape = Annotation::Step{p};
      break;
    case Tool::eraser:
    case Tool::crop:
      return;
  }
  // The draft stays apart from the document's marks until release appends it.
  draft_ = Annotation(std::move(*shape), style_);
  drag_ = Creating{p};
  redraw();
}

void CanvasModel::dragTo(const Pointer& pointer) {
  if (!drag_) return;
  const PicturePoint p = pointer.point;
  const PictureSize size = document_->size();
  if (const auto* creating = std::get_if<Creating>(&*drag_)) {
    if (!draft_) return;
    const Annotation::Shape& shape = draft_->shape();
    std::optional<Annotation::Shape> changed;
    if (const auto* arrow = std::get_if<Annotation::Arrow>(&shape)) {
      changed = Annotation::Arrow{arrow->from, p};
    } else if (isRectangleLike(shape)) {
      const PicturePoint corner = pointer.shift ? Annotation::squareCorner(creating->from, p) : p;
      changed = withRectangle(shape, PictureRect::spanning(creating->from, corner));
    } else if (const auto* pen = std::get_if<Annotation::Pen>(&shape)) {
      // Points too close to the last one are dropped, which keeps strokes short; changed then
      // stays empty and nothing is redrawn.
      if (pen->points.empty() || distance(pen->points.back(), p) >= penStep * unit()) {
        Annotation::Pen longer = *pen;
        longer.points.push_back(p);
        changed = std::move(longer);
      }
    } else if (std::holds_alternative<Annotation::Step>(shape)) {
      changed = Annotation::Step{p};
    }
    if (!changed) return;
    const Annotation before = *draft_;
    draft_ = Annotation(draft_->id(), std::move(*changed), draft_->style());
    if (std::holds_alternative<Annotation::Rectangle>(draft_->shape())) {
      // A rectangle's inside shows what was there all along; only its sides move.
      for (const PictureRect& part : drawnParts(before)) redrawAround(part);
      for (const PictureRect& part : drawnParts(*draft_)) redrawAround(part);
    } else {
      redrawAround(changedPart(before, *draft_));
    }
  } else if (const auto* moving = std::get_if<Moving>(&*drag_)) {
    const double dx = p.x - moving->from.x;
    const double dy = p.y - moving->from.y;
    // Once the threshold is passed the press is a move for good; coming back to the start does not
    // make it a click again.
    if (pressedText_ && std::hypot(dx, dy) > moveThreshold * unit()) pressedText_.reset();
    Marks moved;
    moved.reserve(moving->original.size());
    for (const SharedAnnotation& mark : moving->original) {
      if (selectedIDs_.count(mark->id()) != 0) {
        moved.emplace_back(mark->moved(dx, dy));
      } else {
        moved.push_back(mark);
      }
    }
    // Must be worked out before shown_ is replaced, because the places the marks leave need
    // redrawing too.
    const PictureRect changedPart = changedBetween(shown_, moved);
    shown_ = std::move(moved);
    redrawAround(changedPart);
  } else if (const auto* resizing = std::get_if<Resizing>(&*drag_)) {
    Marks resized = resizing->original;
    if (selectedIDs_.size() == 1) {
      for (SharedAnnotation& mark : resized) {
        if (mark->id() == *selectedIDs_.begin()) mark = mark->resized(resizing->handle, p);
      }
    }
    const PictureRect changedPart = changedBetween(shown_, resized);
    shown_ = std::move(resized);
    redrawAround(changedPart);
  } else if (std::holds_alternative<Panning>(*drag_)) {
    panTo(pointer.windowPosition);
  } else if (const auto* cropResizing = std::get_if<CropResizing>(&*drag_)) {
    // Each step starts from the frame the last step left, as CropResizing stores only the handle;
    // a crop move starts from the frame at the press.
    cropFrame_ = Cropping::dragged(cropResizing->handle, cropFrame_, p, size);
    if (onCropFrameChange) onCropFrameChange();
    redraw();
  } else if (const auto* cropMoving = std::get_if<CropMoving>(&*drag_)) {
    cropFrame_ = Cropping::moved(cropMoving->original, p.x - cropMoving->from.x, p.y - cropMoving->from.y, size);
    if (onCropFrameChange) onCropFrameChange();
    redraw();
  } else if (const auto* cropDrawing = std::get_if<CropDrawing>(&*drag_)) {
    cropFrame_ = Cropping::between(cropDrawing->from, p, size);
    if (onCropFrameChange) onCropFrameChange();
    redraw();
  } else if (std::holds_alternative<Erasing>(*drag_)) {
    eraseAt(p);
    redraw();
  }
}

void CanvasModel::release(const Pointer& /*pointer*/) {
  if (!drag_) return;
  if (std::holds_alternative<Creating>(*drag_)) {
    if (draft_) {
      const PictureRect bounds = draft_->bounds();
      // A draft is dropped only when it is small in both directions, so a level arrow with no
      // height still counts.
      if (!(bounds.width >= smallestNewMark || bounds.height >= smallestNewMark)) {
        finishGesture();
        return;
      }
      const Annotation created = *draft_;
      Marks marks = document_->currentEdit().annotations;
      marks.emplace_back(created);
      apply(marks);
      if (!isSketching_) setSelectedIDs({created.id()});
    }
  } else if (std::holds_alternative<CropResizing>(*drag_) || std::holds_alternative<CropMoving>(*drag_) ||
             std::holds_alternative<CropDrawing>(*drag_)) {
    releaseCrop();
  } else if (std::holds_alternative<Erasing>(*drag_)) {
    if (shown_ != document_->currentEdit().annotations) apply(shown_);
  } else if (std::holds_alternative<Moving>(*drag_) || std::holds_alternative<Resizing>(*drag_)) {
    // Still set when the pointer stayed within the threshold, so this was a click. The document's
    // marks are put back first, which undoes any slight shift the drag made in shown_.
    if (pressedText_) {
      const Annotation mark = *pressedText_;
      pressedText_.reset();
      shown_ = document_->currentEdit().annotations;
      editTextMark(mark);
      finishGesture();
      return;
    }
    // A press that moved nothing is no change, so it leaves the files alone.
    if (shown_ != document_->currentEdit().annotations) apply(shown_);
  }
  host_->settleCursor();
  finishGesture();
}

void CanvasModel::releaseCrop() {
  const PictureSize size = document_->size();
  if (const auto* drawing = std::get_if<CropDrawing>(&*drag_)) {
    // Being too small in one direction is enough here. The frame from before the press returns,
    // and the document's crop is left alone.
    const PictureRect drawn = cropFrame_.standardized();
    if (drawn.width < smallestCropFrame || drawn.height < smallestCropFrame) {
      cropFrame_ = drawing->original;
      if (onCropFrameChange) onCropFrameChange();
      return;
    }
  }
  const std::optional<PictureRect> kept = Cropping::clamped(cropFrame_, size);
  cropFrame_ = kept ? *kept : pictureRect();
  // An unchanged crop is not applied again; an empty `kept` takes the crop away.
  if (kept != document_->currentEdit().crop) apply(document_->currentEdit().annotations, kept);
  if (onCropFrameChange) onCropFrameChange();
}

void CanvasModel::otherPress(const Pointer& pointer) {
  // Pans with any tool and on a locked canvas, as none of the checks in press come first.
  beginPanning(pointer);
}

void CanvasModel::otherDragTo(const Pointer& pointer) {
  if (drag_ && std::holds_alternative<Panning>(*drag_)) panTo(pointer.windowPosition);
}

void CanvasModel::otherRelease(const Pointer& /*pointer*/) {
  drag_.reset();
  host_->settleCursor();
}

void CanvasModel::eraseAt(PicturePoint point) {
  const double tolerance = eraserReach * unit();
  // Takes out each mark within reach, not just the topmost, and only from shown_. Release applies
  // what is left, so a whole sweep becomes one edit.
  std::erase_if(shown_, [&](const SharedAnnotation& mark) { return mark->hitTest(point, tolerance); });
}

void CanvasModel::finishGesture() {
  drag_.reset();
  draft_.reset();
  redraw();
}

}  // namespace Vorell
