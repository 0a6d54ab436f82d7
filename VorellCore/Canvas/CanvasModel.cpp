/*
 * Holds the canvas's tool, style, selection and crop frame and turns changes to them into document
 * edits. The document's current edit is the source: operations build a new mark list from it and
 * pass it to apply, and reloadMarks later brings shown_, the selection and the crop frame in line
 * with it. Entering the crop tool records the earlier tool and crop, which endCropping uses on the
 * way out. The editing state carries all this to another model, with the crop part taken over only
 * if canRestore finds the same picture and edit.
 */
#include "VorellCore/Canvas/CanvasModel.h"

#include "VorellCore/Marks/TextLayout.h"

#include <QColorSpace>
#include <QCryptographicHash>

#include <algorithm>
#include <cmath>
#include <utility>

namespace Vorell {

namespace {

// Stands in for a missing host with the default behaviour of CanvasHost, so calls through host_
// need no null check.
CanvasHost& nobody() {
  static CanvasHost host;
  return host;
}

bool sameCrop(const std::optional<PictureRect>& a, const std::optional<PictureRect>& b) {
  return a == b;
}

}  // namespace

CanvasModel::CanvasModel(std::shared_ptr<CanvasDocument> document, CanvasHost* host)
    : document_(std::move(document)), host_(host != nullptr ? host : &nobody()) {
  shown_ = document_->currentEdit().annotations;
}

void CanvasModel::setHost(CanvasHost* host) {
  host_ = host != nullptr ? host : &nobody();
}

double CanvasModel::unit() const {
  const double m = host_->magnification();
  // Magnification 2 gives 0.5. Zero, negative, infinite and NaN values fall back to 1, which keeps
  // the reaches computed from it finite.
  return m > 0 && std::isfinite(m) ? 1 / m : 1;
}

PictureRect CanvasModel::pictureRect() const {
  const PictureSize size = document_->size();
  return {0, 0, size.width, size.height};
}

void CanvasModel::redraw() {
  host_->redraw();
}

void CanvasModel::redrawAround(const PictureRect& part) {
  if (part.isNull()) return;
  // Handles, outlines and edit boxes reach this many screen points past a mark's drawing.
  constexpr double guideReach = 12;
  // At magnification 2 the 12 screen points are 6 picture points. The negative inset below grows
  // the part by that much.
  const double reach = guideReach * unit();
  host_->redrawPart(part.insetBy(-reach, -reach));
}

void CanvasModel::apply(const Marks& marks) {
  apply(marks, document_->currentEdit().crop);
}

// Replaces marks and crop together, so a caller changing one must pass the other along. It leaves
// shown_ alone, which follows in reloadMarks.
void CanvasModel::apply(const Marks& marks, const std::optional<PictureRect>& crop) {
  PictureEdit edit;
  edit.annotations = marks;
  edit.crop = crop;
  document_->apply(edit);
}

void CanvasModel::setTool(Tool tool) {
  const Tool previous = tool_;
  tool_ = tool;
  commitTextEditing();
  if (tool != Tool::select) clearSelection();
  // Choosing the crop tool again must not start over, or cropOnEntry_ would take the crop changed
  // meanwhile and Escape could no longer bring back the first one.
  if (tool == Tool::crop && previous != Tool::crop) startCropping(previous);
  host_->cursorMayHaveChanged();
  redraw();
  // Comes last, so that a listener finds the selection and crop frame already settled.
  if (tool != previous && onToolChange) onToolChange();
}

void CanvasModel::startCropping(Tool previous) {
  toolBeforeCrop_ = previous;
  cropOnEntry_ = document_->currentEdit().crop;
  // Without a crop the frame starts at the whole picture, while cropOnEntry_ stays empty to
  // remember that there was none.
  cropFrame_ = cropOnEntry_ ? *cropOnEntry_ : pictureRect();
}

void CanvasModel::setHiding(Annotation::Hiding hiding) {
  const bool changed = hiding != hiding_;
  hiding_ = hiding;
  if (changed) host_->cursorMayHaveChanged();
}

void CanvasModel::setLocked(bool locked) {
  const bool changed = locked != isLocked_;
  isLocked_ = locked;
  // Setting the same value again keeps the selection and any text being typed.
  if (!changed) return;
  commitTextEditing();
  clearSelection();
  host_->cursorMayHaveChanged();
}

void CanvasModel::setStyle(const AnnotationStyle& style) {
  style_ = style;
  // An editor open on an existing mark keeps that mark's look, since this style is for new marks.
  // restyleSelection changes the look of an edited mark.
  if (!editedTextID_) styleTextEditor(style);
}

void CanvasModel::setSelectedIDs(IDs ids) {
  const bool changed = ids != selectedIDs_;
  selectedIDs_ = std::move(ids);
  redraw();
  // Fires only on a real change, though the redraw above happens either way.
  if (changed && onSelectionChange) onSelectionChange();
}

void CanvasModel::clearSelection() {
  setSelectedIDs({});
}

void CanvasModel::chooseHiding(Annotation::Hiding hiding) {
  setHiding(hiding);
  // A locked canvas still takes the new kind for later marks but leaves the existing ones as they
  // are.
  if (isLocked_) return;
  const Marks& current = document_->currentEdit().annotations;
  Marks converted;
  converted.reserve(current.size());
  for (const SharedAnnotation& mark : current) {
    const std::optional<Annotation::Hiding> kind = mark->hidingKind();
    if (kind && *kind != hiding && selectedIDs_.count(mark->id()) != 0) {
      // Keeps the id, so the mark stays selected, and rebuilds the shape from the old one's
      // bounds.
      converted.emplace_back(Annotation(mark->id(), Annotation::hidingShape(hiding, mark->bounds()), mark->style()));
    } else {
      converted.push_back(mark);
    }
  }
  // When no selected mark needed converting, the document gets no edit.
  if (converted != current) apply(converted);
}

void CanvasModel::reloadMarks() {
  shown_ = document_->currentEdit().annotations;
  // Ids whose marks are gone, for instance after a delete, are dropped from the selection.
  IDs kept;
  for (const SharedAnnotation& mark : shown_) {
    if (selectedIDs_.count(mark->id()) != 0) kept.insert(mark->id());
  }
  if (kept != selectedIDs_) setSelectedIDs(std::move(kept));
  // During a drag the frame belongs to the gesture. Otherwise it follows the document's crop, or
  // the whole picture when there is none.
  if (tool_ == Tool::crop && !drag_) {
    const std::optional<PictureRect>& crop = document_->currentEdit().crop;
    cropFrame_ = crop ? *crop : pictureRect();
  }
  redraw();
}

// Runs the change on a copy of each selected mark's style and puts the mark back in its place with
// the same id and shape. Unselected marks are passed on as they are, and everything goes out as
// one edit.
template <typename Change>
void CanvasModel::restyleSelection(Change change) {
  if (selectedIDs_.empty()) return;
  Marks restyled;
  const Marks& current = document_->currentEdit().annotations;
  restyled.reserve(current.size());
  std::optional<AnnotationStyle> editedStyle;
  for (const SharedAnnotation& mark : current) {
    if (selectedIDs_.count(mark->id()) == 0) {
      restyled.push_back(mark);
      continue;
    }
    AnnotationStyle style = mark->style();
    change(style);
    restyled.emplace_back(Annotation(mark->id(), mark->shape(), style));
    if (editedTextID_ && *editedTextID_ == mark->id()) editedStyle = style;
  }
  apply(restyled);
  // The text being typed takes the new look at once.
  if (editedStyle) styleTextEditor(*editedStyle);
}

void CanvasModel::applyColor(const RGBAColor& color) {
  restyleSelection([&](AnnotationStyle& style) { style.color = color; });
}

void CanvasModel::applyLineWidth(double lineWidth) {
  restyleSelection([&](AnnotationStyle& style) { style.lineWidth = lineWidth; });
}

void CanvasModel::applyArrowHeads(ArrowHeads heads) {
  restyleSelection([&](AnnotationStyle& style) { style.arrowHeads = heads; });
}

void CanvasModel::applyDashed(bool dashed) {
  restyleSelection([&](AnnotationStyle& style) { style.isDashed = dashed; });
}

void CanvasModel::applyFontSize(double fontSize) {
  restyleSelection([&](AnnotationStyle& style) { style.fontSize = fontSize; });
}

CanvasModel::Marks CanvasModel::selectedAnnotations() const {
  Marks selected;
  // Walks shown_ rather than the id set, so the result keeps the order of the marks and skips ids
  // that are not on show.
  for (const SharedAnnotation& mark : shown_) {
    if (selectedIDs_.count(mark->id()) != 0) selected.push_back(mark);
  }
  return selected;
}

std::optional<Annotation> CanvasModel::singleSelectedAnnotation() const {
  if (selectedIDs_.size() != 1) return std::nullopt;
  const QUuid& id = *selectedIDs_.begin();
  for (const SharedAnnotation& mark : shown_) {
    if (mark->id() == id) return *mark;
  }
  return std::nullopt;
}

bool CanvasModel::selectionIsAllHiding() const {
  // Needed because all_of is true for an empty list.
  if (selectedIDs_.empty()) return false;
  const Marks selected = selectedAnnotations();
  return std::all_of(selected.begin(), selected.end(),
                     [](const SharedAnnotation& mark) { return mark->hidingKind().has_value(); });
}

bool CanvasModel::selectionIsAllSteps() const {
  if (selectedIDs_.empty()) return false;
  const Marks selected = selectedAnnotations();
  return std::all_of(selected.begin(), selected.end(), [](const SharedAnnotation& mark) {
    return std::holds_alternative<Annotation::Step>(mark->shape());
  });
}

void CanvasModel::endCropping(bool restore) {
  if (tool_ != Tool::crop) return;
  // Skipped when the crop is what it was on entry, so leaving without a change makes no edit.
  if (restore && !isLocked_ && !sameCrop(document_->currentEdit().crop, cropOnEntry_)) {
    apply(document_->currentEdit().annotations, cropOnEntry_);
  }
  // Going back to the crop tool itself would never leave cropping, so select takes its place.
  setTool(toolBeforeCrop_ == Tool::crop ? Tool::select : toolBeforeCrop_);
}

void CanvasModel::keepWholePicture() {
  if (isLocked_) {
    if (onRefused) onRefused();
    return;
  }
  cropFrame_ = pictureRect();
  // With no crop set there is nothing to remove, and only the frame is reset.
  if (document_->currentEdit().crop) apply(document_->currentEdit().annotations, std::nullopt);
  redraw();
  if (onCropFrameChange) onCropFrameChange();
}

std::optional<QByteArray> CanvasModel::pictureDigest(const QImage& picture) {
  if (picture.isNull()) return std::nullopt;
  QImage source = picture;
  if (source.colorSpace().isValid() && source.colorSpace() != QColorSpace(QColorSpace::SRgb)) {
    source = source.convertedToColorSpace(QColorSpace(QColorSpace::SRgb));
  }
  // Drawn over transparent, premultiplied: the same bytes for the same picture whatever its format.
  const QImage bitmap = source.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  if (bitmap.isNull()) return std::nullopt;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  // Four bytes per pixel, so a row 100 wide adds 400 bytes and any padding stays out. The
  // picture's dimensions are not hashed; canRestore compares them separately.
  const auto rowBytes = static_cast<qsizetype>(bitmap.width()) * 4;
  for (int y = 0; y < bitmap.height(); ++y) {
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(bitmap.constScanLine(y)), rowBytes));
  }
  return hash.result();
}

CanvasModel::EditingState CanvasModel::editingState() const {
  EditingState state;
  state.tool = tool_;
  state.style = style_;
  state.hiding = hiding_;
  state.selectedIDs = selectedIDs_;
  state.cropFrame = cropFrame_;
  state.toolBeforeCrop = toolBeforeCrop_;
  state.cropOnEntry = cropOnEntry_;
  state.source = document_;
  state.edit = document_->currentEdit();
  // Hashing reads every pixel, and restoring asks canRestore only for the crop tool, so other
  // tools go without a digest.
  if (tool_ == Tool::crop) state.pixelDigest = pictureDigest(document_->picture());
  return state;
}

bool CanvasModel::canRestore(const EditingState& state) const {
  if (!state.source) return false;
  if (!(state.edit == document_->currentEdit())) return false;
  if (!(state.source->size() == document_->size())) return false;
  // The same document object needs no further proof. A different one must have the same opened
  // identity and equal pixels, and a missing identity or digest on either side refuses.
  if (state.source == document_) return true;
  const auto theirs = state.source->openedIdentity();
  const auto ours = document_->openedIdentity();
  if (!theirs || !ours || !(*theirs == *ours)) return false;
  if (!state.pixelDigest) return false;
  const std::optional<QByteArray> digest = pictureDigest(document_->picture());
  return digest && *digest == *state.pixelDigest;
}

void CanvasModel::restoreEditingState(const EditingState& state) {
  bool restoresCropping = false;
  Tool tool = state.tool;
  if (state.tool == Tool::crop) {
    restoresCropping = canRestore(state);
    if (!restoresCropping) tool = state.toolBeforeCrop == Tool::crop ? Tool::select : state.toolBeforeCrop;
  }
  // Must come before the selection and crop fields are set: setTool clears the selection for tools
  // other than select, and entering the crop tool overwrites the frame, the earlier tool and the
  // crop on entry.
  setTool(tool);
  setStyle(state.style);
  setHiding(state.hiding);
  IDs selection;
  // A locked canvas ends up with nothing selected, and ids without a mark on show are left out.
  if (!isLocked_) {
    for (const SharedAnnotation& mark : shown_) {
      if (state.selectedIDs.count(mark->id()) != 0) selection.insert(mark->id());
    }
  }
  setSelectedIDs(std::move(selection));
  if (restoresCropping) {
    cropFrame_ = state.cropFrame;
    toolBeforeCrop_ = state.toolBeforeCrop;
    cropOnEntry_ = state.cropOnEntry;
    if (onCropFrameChange) onCropFrameChange();
  }
  redraw();
}

}  // namespace Vorell
