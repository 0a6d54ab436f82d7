/*
 * Carries out the canvas's key presses and edit commands and picks its cursor. Commands that alter
 * marks read the document's current edit, build a whole new list and hand it over through apply,
 * so each is one edit. Cut is a copy followed by a delete, while paste and duplicate both end in
 * addCopies, which also selects what it added. A record of the last copy, shared by the models of
 * the process, lets paste tell marks of this document from those of another.
 */
#include "VorellCore/Canvas/CanvasModel.h"
#include "VorellCore/Canvas/MarksClipboard.h"

#include <algorithm>

namespace Vorell {

// Static, so a copy made in one canvas is known to a paste in another. It is empty until the first
// copy succeeds.
std::optional<CanvasModel::LastCopy>& CanvasModel::lastCopy() {
  static std::optional<LastCopy> copy;
  return copy;
}

bool CanvasModel::keyPress(Key key, bool autoRepeat) {
  // The crop tool takes Return and Escape ahead of the switch, so Escape puts the old crop back
  // instead of clearing the selection.
  if (tool_ == Tool::crop && (key == Key::returnKey || key == Key::keypadEnter)) {
    endCropping(false);
    return true;
  }
  if (tool_ == Tool::crop && key == Key::escape) {
    endCropping(true);
    return true;
  }
  switch (key) {
    case Key::space: {
      // A held space bar repeats; only the press that starts it refreshes the cursor.
      const bool first = !autoRepeat && !spaceIsDown_;
      spaceIsDown_ = true;
      if (first) host_->cursorMayHaveChanged();
      return true;
    }
    case Key::deleteBackward:
    case Key::deleteForward:
      deleteSelection();
      return true;
    case Key::escape:
      clearSelection();
      return true;
    default:
      return false;
  }
}

bool CanvasModel::keyRelease(Key key) {
  if (key != Key::space) return false;
  const bool wasDown = spaceIsDown_;
  spaceIsDown_ = false;
  if (wasDown) host_->cursorMayHaveChanged();
  return true;
}

bool CanvasModel::isEnabled(Action action) const {
  switch (action) {
    case Action::cut:
    case Action::duplicate:
    case Action::deleteSelection:
      return !selectedIDs_.empty();
    case Action::selectAll:
      return !isLocked_ && !isSketching_ && tool_ != Tool::crop && !shown_.empty();
    // Paste, undo and redo stay enabled on a locked canvas, where they answer through onRefused
    // instead of acting.
    default:
      return true;
  }
}

bool CanvasModel::hasTypedText() const {
  return textEditorOpen_ && !oneLine(host_->textEditorText()).isEmpty();
}

PictureRect CanvasModel::visiblePicture() const {
  const std::optional<PictureRect>& crop = document_->currentEdit().crop;
  return crop ? crop->standardized() : pictureRect();
}

bool CanvasModel::copySelection(MarksPasteboard& pasteboard) {
  const Marks marks = selectedAnnotations();
  if (marks.empty()) return false;
  const std::optional<QByteArray> data = MarksClipboard::encoded(marks);
  if (!data) return false;
  if (!pasteboard.addData(MarksClipboard::annotationsType(), *data)) return false;
  // Recorded only after the data went in, with the count read after that write, because paste
  // compares it with the count it finds.
  lastCopy() = LastCopy{pasteboard.changeCount(), document_->url()};
  return true;
}

void CanvasModel::cut() {
  if (isLocked_ || selectedIDs_.empty() || pasteboard_ == nullptr) return;
  // The marks go only once they are safely on the clipboard.
  if (!pasteboard_->clearContents()) return;
  if (!copySelection(*pasteboard_)) return;
  deleteSelection();
}

void CanvasModel::copy() {
  if (onCopy) onCopy();
}

void CanvasModel::deleteSelection() {
  if (isLocked_ || selectedIDs_.empty()) return;
  // Only the document's list is filtered here. The ids of the deleted marks leave the selection
  // when reloadMarks finds them gone.
  Marks kept;
  for (const SharedAnnotation& mark : document_->currentEdit().annotations) {
    if (selectedIDs_.count(mark->id()) == 0) kept.push_back(mark);
  }
  apply(kept);
}

void CanvasModel::paste() {
  if (isLocked_) {
    if (onRefused) onRefused();
    return;
  }
  if (pasteboard_ == nullptr) {
    host_->beep();
    return;
  }
  std::vector<Annotation> marks;
  // Stays true for plain text, which is therefore stepped like marks copied from this document.
  bool fromHere = true;
  std::optional<std::vector<Annotation>> decoded;
  if (const std::optional<QByteArray> data =
          pasteboard_->data(MarksClipboard::annotationsType(), MarksClipboard::largestData)) {
    decoded = MarksClipboard::decoded(*data);
  }
  const std::int64_t changeCount = pasteboard_->changeCount();
  if (decoded) {
    marks = std::move(*decoded);
    const std::optional<LastCopy>& copied = lastCopy();
    // Both must match: another count means the clipboard changed since the copy, another url that
    // the marks came from elsewhere.
    fromHere = copied && copied->changeCount == changeCount && copied->url == document_->url();
  } else if (const std::optional<QString> text = pasteboard_->string()) {
    const QString line = oneLine(*text);
    if (!line.isEmpty()) {
      const PictureRect visible = host_->visibleRect().value_or(pictureRect());
      marks.emplace_back(Annotation::Text{{visible.midX(), visible.midY()}, line}, style_);
    }
  }
  if (marks.empty()) {
    host_->beep();
    return;
  }
  // Done before addCopies reads the current edit, so that whatever the commit writes is in the
  // list the copies join.
  commitTextEditing();
  if (changeCount != pastesCounted_) {
    pastes_ = 0;
    pastesCounted_ = changeCount;
  }
  ++pastes_;
  // Marks from this document start one step off so that they don't cover their originals: pastes
  // 1, 2 and 3 shift by 16, 32 and 48. Marks from elsewhere keep their place first and shift by 0,
  // 16 and 32.
  const int step = fromHere ? pastes_ : pastes_ - 1;
  Marks shared(marks.begin(), marks.end());
  addCopies(shared, 16.0 * step);
}

void CanvasModel::addCopies(const Marks& marks, double offset) {
  const PictureRect visible = visiblePicture();
  std::vector<Annotation> copies;
  copies.reserve(marks.size());
  PictureRect united = PictureRect::null();
  for (const SharedAnnotation& mark : marks) {
    copies.push_back(Annotation(mark->shape(), mark->style()).moved(offset, offset));
    united = united.united(copies.back().bounds());
  }
  if (!copies.empty() && united.intersected(visible).isNull()) {
    // A group that would land wholly out of sight is brought to the middle, its layout kept.
    const double dx = visible.midX() - united.midX();
    // With the visible part's middle at y 200 and the group's at y 500, dy is -300. Every copy
    // gets the same shift.
    const double dy = visible.midY() - united.midY();
    for (Annotation& copy : copies) copy = copy.moved(dx, dy);
  }
  Marks result = document_->currentEdit().annotations;
  IDs ids;
  for (const Annotation& copy : copies) {
    result.emplace_back(copy);
    ids.insert(copy.id());
  }
  // The copies are applied before they are selected, so the document already holds them when
  // onSelectionChange fires.
  apply(result);
  setSelectedIDs(std::move(ids));
}

void CanvasModel::duplicateSelection() {
  if (selectedIDs_.empty()) {
    host_->beep();
    return;
  }
  // The offset is fixed, but addCopies selects the new marks, so a repeat duplicates those and
  // lands 32 points from the first ones.
  addCopies(selectedAnnotations(), 16);
}

void CanvasModel::selectAll() {
  if (isLocked_ || isSketching_ || tool_ == Tool::crop) return;
  commitTextEditing();
  const PictureRect visible = visiblePicture();
  IDs ids;
  for (const SharedAnnotation& mark : shown_) {
    // Growing the bounds by a point on each side gives a flat mark an area to intersect: a level
    // line at y 50 spans 49 to 51.
    if (!mark->bounds().insetBy(-1, -1).intersected(visible).isNull()) ids.insert(mark->id());
  }
  setSelectedIDs(std::move(ids));
}

void CanvasModel::undo() {
  if (isLocked_) {
    if (onRefused) onRefused();
    return;
  }
  document_->undo();
}

void CanvasModel::redo() {
  if (isLocked_) {
    if (onRefused) onRefused();
    return;
  }
  document_->redo();
}

void CanvasModel::exportImage() {
  if (onExport) onExport();
}

CanvasCursor CanvasModel::baseCursor() const {
  if (tool_ == Tool::select) return CanvasCursor::system(CanvasCursor::Kind::arrow);
  if (tool_ == Tool::blur && hiding_ == Annotation::Hiding::block) return CanvasCursor::named("vorell.tool.block");
  return CanvasCursor::named(canvasToolImageName(tool_));
}

// The order of the tests is the precedence: a held space bar wins over every tool, and the eraser
// shows its own cursor even over marks. Handles come before marks because they can lie on top of
// them. With the crop tool on a locked canvas the frame is passed over.
CanvasCursor CanvasModel::cursorAt(PicturePoint point) const {
  if (spaceIsDown_) return CanvasCursor::system(CanvasCursor::Kind::openHand);
  if (tool_ == Tool::eraser) return CanvasCursor::named(canvasToolImageName(Tool::eraser));
  if (tool_ == Tool::crop && !isLocked_) {
    if (const auto handle = Cropping::handleAt(point, cropFrame_, cropHandleReach * unit())) {
      return CanvasCursor::forCropHandle(*handle);
    }
    if (isInsideCropFrame(point)) return CanvasCursor::system(CanvasCursor::Kind::openHand);
    return CanvasCursor::named(canvasToolImageName(Tool::crop));
  }
  if (const std::optional<Annotation> single = singleSelectedAnnotation()) {
    if (handleAt(*single, point)) return CanvasCursor::system(CanvasCursor::Kind::crosshair);
  }
  if (markAt(point)) return CanvasCursor::system(CanvasCursor::Kind::openHand);
  return baseCursor();
}

}  // namespace Vorell
