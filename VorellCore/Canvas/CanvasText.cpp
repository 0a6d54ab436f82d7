/*
 * Runs in-place text editing for the canvas: opens the host's editor, styles it, and turns the
 * typed text into a change of the document's marks. textEditorOpen_ guards styling, closing and
 * committing, which do nothing without an open editor. editedTextID_ tells an edit of an existing
 * mark from a new text.
 */
#include "VorellCore/Canvas/CanvasModel.h"

#include <algorithm>

namespace Vorell {

QString CanvasModel::oneLine(const QString& text) {
  QString line = text;
  // Pairs go first, or "a\r\nb" would end up with two spaces instead of one.
  line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  for (const QChar lineBreak : {QChar(u'\n'), QChar(u'\r'), QChar(0x2028), QChar(0x2029)}) {
    line.replace(lineBreak, QChar(u' '));
  }
  return line.trimmed();
}

void CanvasModel::beginTextEditing(const QString& text, const AnnotationStyle& style, PicturePoint origin) {
  textOrigin_ = origin;
  // Set before styleTextEditor, which returns at once while this is false.
  textEditorOpen_ = true;
  host_->openTextEditor(text, style, origin);
  styleTextEditor(style);
  redraw();
}

void CanvasModel::editTextMark(const Annotation& mark) {
  const auto* text = std::get_if<Annotation::Text>(&mark.shape());
  if (text == nullptr) return;
  // Set before the redraws that follow, since the painter leaves out the mark with this ID while
  // its editor shows the text.
  editedTextID_ = mark.id();
  setSelectedIDs({mark.id()});
  beginTextEditing(text->string, mark.style(), text->origin);
}

void CanvasModel::styleTextEditor(const AnnotationStyle& style) {
  if (!textEditorOpen_) return;
  textFontSize_ = style.fontSize;
  host_->styleTextEditor(style);
  redraw();
}

// Closes without touching the marks, so text not committed before is dropped.
void CanvasModel::closeTextEditor() {
  if (!textEditorOpen_) return;
  textEditorOpen_ = false;
  editedTextID_.reset();
  host_->closeTextEditor();
  redraw();
}

void CanvasModel::commitTextEditing() {
  if (!textEditorOpen_) return;
  const QString typed = oneLine(host_->finishTextEditor());
  // Copied because closeTextEditor resets the member. The typed text is likewise read before the
  // editor closes.
  const std::optional<QUuid> id = editedTextID_;
  closeTextEditor();

  const Marks& current = document_->currentEdit().annotations;
  if (id) {
    const auto edited =
        std::find_if(current.begin(), current.end(), [&](const SharedAnnotation& mark) { return mark->id() == *id; });
    if (edited != current.end()) {
      Marks changed;
      changed.reserve(current.size());
      for (const SharedAnnotation& mark : current) {
        if (mark->id() != *id) {
          changed.push_back(mark);
        } else if (!typed.isEmpty()) {
          changed.emplace_back(Annotation(mark->id(), Annotation::Text{textOrigin_, typed}, mark->style()));
        }
      }
      apply(changed);
      return;
    }
  }
  // Reached for a new text, and also when the edited mark is no longer in the document; typed text
  // is then added as a new mark.
  if (typed.isEmpty()) return;
  const Annotation created(Annotation::Text{textOrigin_, typed}, style_);
  Marks marks = current;
  marks.emplace_back(created);
  apply(marks);
  // A locked canvas selects nothing, and a sketch never shows a selection.
  if (!isSketching_ && !isLocked_) setSelectedIDs({created.id()});
}

}  // namespace Vorell
