#pragma once

#include "VorellCore/Canvas/CanvasHost.h"
#include "VorellCore/Canvas/CanvasModel.h"
#include "tests/Support/FakeCanvasDocument.h"

#include <QString>

#include <optional>
#include <vector>

namespace VorellTest {

// A host that records what the canvas model asked of it: a scroll view of a given
// magnification and a text editor whose text the test types.
class CanvasTestHost : public Vorell::CanvasHost {
public:
  double zoom = 1;
  std::optional<QPointF> origin;
  std::optional<Vorell::PictureRect> visible;
  int redraws = 0;
  std::vector<Vorell::PictureRect> redrawnParts;
  int beeps = 0;
  int cursorChecks = 0;
  bool editorOpen = false;
  QString editorText;
  std::optional<Vorell::AnnotationStyle> editorStyle;
  std::optional<Vorell::PicturePoint> editorOrigin;

  double magnification() const override { return zoom; }
  std::optional<Vorell::PictureRect> visibleRect() const override { return visible; }
  std::optional<QPointF> scrollOrigin() const override { return origin; }
  void scrollTo(QPointF to) override { origin = to; }
  void redraw() override { ++redraws; }
  void redrawPart(const Vorell::PictureRect& part) override { redrawnParts.push_back(part); }
  void cursorMayHaveChanged() override { ++cursorChecks; }
  void beep() override { ++beeps; }
  void openTextEditor(const QString& text, const Vorell::AnnotationStyle& style, Vorell::PicturePoint at) override {
    editorOpen = true;
    editorText = text;
    editorStyle = style;
    editorOrigin = at;
  }
  void styleTextEditor(const Vorell::AnnotationStyle& style) override { editorStyle = style; }
  QString finishTextEditor() override { return editorText; }
  void closeTextEditor() override { editorOpen = false; }
};

// A press, drag or release at a picture point, which is also its place in the window.
inline Vorell::CanvasModel::Pointer pointerAt(double x, double y, bool shift = false, int clicks = 1) {
  Vorell::CanvasModel::Pointer pointer;
  pointer.point = {x, y};
  pointer.windowPosition = QPointF(x, y);
  pointer.shift = shift;
  pointer.clickCount = clicks;
  return pointer;
}

// Puts a mark on the document as if it had been opened with it, and shows it.
inline Vorell::SharedAnnotation addMark(FakeCanvasDocument& document, Vorell::CanvasModel& canvas,
                                        Vorell::Annotation::Shape shape) {
  Vorell::PictureEdit edit = document.currentEdit();
  edit.annotations.emplace_back(Vorell::Annotation(std::move(shape), Vorell::AnnotationStyle::standard()));
  document.setEdit(edit);
  canvas.reloadMarks();
  return edit.annotations.back();
}

}  // namespace VorellTest
