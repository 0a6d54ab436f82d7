/*
 * Passes canvas calls straight to one shared document and keeps no copy of its size, edit or
 * history, so edits and undo steps made here act on the document itself. A blank document yields
 * an empty picture and an empty path.
 */
#include "VorellApp/Editor/EditorCanvasDocument.h"

#include "VorellCore/Document/EditorDocument.h"

namespace Vorell {

// Must not be null, as the methods dereference it unchecked; shared ownership keeps the document
// alive as long as this object.
EditorCanvasDocument::EditorCanvasDocument(std::shared_ptr<EditorDocument> document) : document_(std::move(document)) {}

PictureSize EditorCanvasDocument::size() const {
  return document_->size();
}

const PictureEdit& EditorCanvasDocument::currentEdit() const {
  return document_->history().current;
}

QImage EditorCanvasDocument::picture() const {
  // A blank document has no picture of its own to show.
  if (document_->blankSize()) return {};
  return document_->image();
}

const QImage* EditorCanvasDocument::obscured() {
  const QImage& obscured = document_->obscured();
  // A null image becomes a null pointer, so callers need only test the pointer.
  return obscured.isNull() ? nullptr : &obscured;
}

void EditorCanvasDocument::apply(const PictureEdit& edit) {
  document_->apply(edit);
}

void EditorCanvasDocument::undo() {
  document_->undo();
}

void EditorCanvasDocument::redo() {
  document_->redo();
}

std::filesystem::path EditorCanvasDocument::url() const {
  if (document_->blankSize()) return {};
  return document_->currentURL();
}

std::optional<FileIdentity> EditorCanvasDocument::openedIdentity() const {
  return document_->openedIdentity();
}

}  // namespace Vorell
