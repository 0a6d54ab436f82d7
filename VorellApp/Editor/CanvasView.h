#pragma once

#include "VorellApp/Editor/InlineTextView.h"
#include "VorellCore/Canvas/CanvasHost.h"
#include "VorellCore/Canvas/CanvasLayer.h"
#include "VorellCore/Canvas/CanvasModel.h"
#include "VorellCore/Canvas/PicturePyramid.h"

#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <memory>

class QAbstractScrollArea;

namespace Vorell {

// The picture canvas: shows one document's picture with its marks at the picture's size times
// the magnification and runs the marking tools on it. The behaviour lives in its model; the
// view turns events into the model's gestures and paints what the model holds.
class CanvasView : public QWidget, private CanvasHost {
  Q_OBJECT

public:
  using Tool = CanvasTool;

  explicit CanvasView(std::shared_ptr<CanvasDocument> document, QWidget* parent = nullptr);
  ~CanvasView() override;

  CanvasModel& model() { return model_; }
  const CanvasModel& model() const { return model_; }

  // The zoom of the scroll view around it (1 without one): the view takes the picture's
  // size times it and draws and points at that scale. When the view sits in a scroll area,
  // panning scrolls that area.
  void setMagnification(double magnification);
  double magnification() const override { return magnification_; }

  // How many times a new picture was taken for drawing; a change of marks takes none.
  std::size_t drawings() const { return pyramid_.takes(); }
  const PicturePyramid& pyramid() const { return pyramid_; }
  // The picture with its finished marks, held while a mark is being drawn.
  const CanvasLayer& layer() const { return layer_; }

  // The point of the picture under a position in the view.
  PicturePoint picturePoint(QPointF position) const;
  // The in-place text editor while one is open.
  InlineTextView* textEditor() const { return textEditor_; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

private:
  CanvasModel::Pointer pointer(const QMouseEvent& event, int clickCount) const;
  QAbstractScrollArea* scrollArea() const;
  void followOpacity();
  void updateCursorAt(PicturePoint point);
  void placeTextEditor();

  // CanvasHost
  std::optional<PictureRect> visibleRect() const override;
  std::optional<QPointF> scrollOrigin() const override;
  void scrollTo(QPointF origin) override;
  void redraw() override;
  void redrawPart(const PictureRect& part) override;
  void cursorMayHaveChanged() override;
  void settleCursor() override;
  void showPanningCursor() override;
  void takeFocus() override;
  void beep() override;
  void openTextEditor(const QString& text, const AnnotationStyle& style, PicturePoint origin) override;
  void styleTextEditor(const AnnotationStyle& style) override;
  QString finishTextEditor() override;
  QString textEditorText() const override;
  void closeTextEditor() override;
  std::optional<PictureRect> textEditorFrame() const override;

  double magnification_ = 1;
  PicturePyramid pyramid_;
  CanvasLayer layer_;
  CanvasModel model_;
  PicturePoint lastPointer_;
  Qt::MouseButton otherButtonDown_ = Qt::NoButton;
  QPointer<InlineTextView> textEditor_;
  PicturePoint textOrigin_;
  AnnotationStyle textStyle_ = AnnotationStyle::standard();
};

}  // namespace Vorell
