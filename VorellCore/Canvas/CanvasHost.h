#pragma once

#include "VorellCore/Marks/AnnotationStyle.h"
#include "VorellCore/Marks/PictureGeometry.h"

#include <QPointF>
#include <QString>

#include <optional>

namespace Vorell {

// What the canvas model asks of the view that holds it: the zoom and scrolling around it, the
// in-place text editor, the cursor and redrawing. Every call comes on the main thread; the
// defaults fit a canvas shown at its own size with nothing around it.
class CanvasHost {
public:
  virtual ~CanvasHost() = default;

  // The magnification of the scroll view around the canvas, 1 without one.
  virtual double magnification() const { return 1; }
  // The part of the picture the window shows, in picture points.
  virtual std::optional<PictureRect> visibleRect() const { return std::nullopt; }
  // The scrolled origin of the view around the canvas in picture points; none without a
  // scroll view, so panning does nothing.
  virtual std::optional<QPointF> scrollOrigin() const { return std::nullopt; }
  // Scrolls so that the origin shows at the top left, kept within what may be scrolled.
  virtual void scrollTo(QPointF /*origin*/) {}

  virtual void redraw() {}
  // Only this part of the picture (picture points) shows something else now.
  virtual void redrawPart(const PictureRect& /*part*/) { redraw(); }
  // The cursor may no longer match the tool or state.
  virtual void cursorMayHaveChanged() {}
  // The cursor for the pointer where it rests now.
  virtual void settleCursor() {}
  // The cursor while a drag pans.
  virtual void showPanningCursor() {}
  // The canvas takes the keyboard focus back.
  virtual void takeFocus() {}
  virtual void beep() {}

  // The in-place text editor: open one holding the text at the origin (top left) in the style,
  // restyle the open one, finish it (composed text kept as typed) and give its text, or close it.
  virtual void openTextEditor(const QString& /*text*/, const AnnotationStyle& /*style*/, PicturePoint /*origin*/) {}
  virtual void styleTextEditor(const AnnotationStyle& /*style*/) {}
  virtual QString finishTextEditor() { return {}; }
  // The open editor's text as it stands, composed text included.
  virtual QString textEditorText() const { return {}; }
  virtual void closeTextEditor() {}
  // Where the open editor lies, in picture points.
  virtual std::optional<PictureRect> textEditorFrame() const { return std::nullopt; }
};

}  // namespace Vorell
