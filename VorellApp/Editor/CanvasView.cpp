/*
 * Connects the canvas model to a Qt widget. Events are turned into gestures in picture points and
 * handed to the model, which calls back through the CanvasHost overrides to repaint, scroll,
 * change the cursor or run the text editor. A position in the view is a picture point times
 * magnification_, so values are divided by it on the way in and multiplied on the way out.
 * Painting either reuses a held layer under the mark being drawn or paints the whole canvas. The
 * text editor is a child widget whose callbacks lead back into the model.
 */
#include "VorellApp/Editor/CanvasView.h"

#include "VorellApp/Editor/CanvasCursors.h"
#include "VorellApp/Editor/InlineTextView.h"
#include "VorellApp/Interface/SystemBeep.h"
#include "VorellCore/Canvas/CanvasPainter.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Marks/TextLayout.h"
#include "VorellPlatform/Clipboard/SystemPasteboard.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>

#include <cmath>

namespace Vorell {

CanvasView::CanvasView(std::shared_ptr<CanvasDocument> document, QWidget* parent)
    : QWidget(parent), model_(std::move(document), this) {
  setObjectName(QStringLiteral("canvasView"));
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, Qt sends moves only while a button is down, and the cursor would not follow
  // a hovering pointer.
  setMouseTracking(true);
  followOpacity();
  model_.setPasteboard(&VorellPlatform::SystemPasteboard::general());
  // The magnification is 1 already, but this call also gives the view the picture's size.
  setMagnification(1);
}

CanvasView::~CanvasView() {
  // The editor is a child, so QWidget's destructor deletes it when model_ is already gone. With
  // these callbacks cleared, losing focus on the way out cannot commit into the model.
  if (textEditor_) {
    textEditor_->onFocusLost = nullptr;
    textEditor_->onCommit = nullptr;
    textEditor_->onCancel = nullptr;
  }
  model_.setHost(nullptr);
}

void CanvasView::setMagnification(double magnification) {
  // Zero, negative and non-finite values become 1, so magnification_ can be divided by everywhere
  // else.
  const double wanted = std::isfinite(magnification) && magnification > 0 ? magnification : 1;
  const bool changed = wanted != magnification_;
  magnification_ = wanted;
  const PictureSize size = model_.document().size();
  // Rounded up so that a partly covered pixel still belongs to the view: 101 points at 0.5 make
  // 50.5, so the view is 51 pixels wide.
  resize(static_cast<int>(std::ceil(size.width * magnification_)),
         static_cast<int>(std::ceil(size.height * magnification_)));
  // Text being typed stays on its spot of the picture, at the size the mark will have.
  if (changed && textEditor_) {
    placeTextEditor();
    styleTextEditor(textStyle_);
  }
  update();
}

PicturePoint CanvasView::picturePoint(QPointF position) const {
  return {position.x() / magnification_, position.y() / magnification_};
}

CanvasModel::Pointer CanvasView::pointer(const QMouseEvent& event, int clickCount) const {
  CanvasModel::Pointer pointer;
  pointer.point = picturePoint(event.position());
  // The position in the window, unlike the picture point, does not shift when the canvas is
  // scrolled under a still pointer.
  pointer.windowPosition = event.scenePosition();
  pointer.shift = event.modifiers().testFlag(Qt::ShiftModifier);
  pointer.command = event.modifiers().testFlag(Qt::ControlModifier);
  pointer.clickCount = clickCount;
  return pointer;
}

void CanvasView::followOpacity() {
  // An opaque picture covers what lies below, so nothing below is painted under it first. A
  // blank document has no picture at all: what lies below shows through it.
  const QImage picture = model_.document().picture();
  setAttribute(Qt::WA_OpaquePaintEvent, !picture.isNull() && !picture.hasAlphaChannel());
}

void CanvasView::paintEvent(QPaintEvent* event) {
  // The document's picture may have changed since the last painting, so the attribute is settled
  // before it is tested below.
  followOpacity();
  QPainter painter(this);
  const QRect exposed = event->rect();
  if (testAttribute(Qt::WA_OpaquePaintEvent)) {
    // The picture's last part of a pixel leaves a sliver of the canvas to fill.
    const PictureSize size = model_.document().size();
    const QRect covered(0, 0, static_cast<int>(std::floor(size.width * magnification_)),
                        static_cast<int>(std::floor(size.height * magnification_)));
    // Qt does not erase behind an opaque widget, so the view fills this itself. For 101 points at
    // 0.5 the picture covers 50 whole pixels of 51, and the last column is filled first.
    for (const QRect& uncovered : QRegion(exposed).subtracted(covered)) {
      painter.fillRect(uncovered, palette().window());
    }
  }
  const QRectF exposedPoints(exposed.x() / magnification_, exposed.y() / magnification_,
                             exposed.width() / magnification_, exposed.height() / magnification_);
  // While a mark is drawn, everything under it stays as it was.
  if (model_.draft() && layer_.paint(model_, pyramid_, painter, visibleRegion().boundingRect(), exposed, magnification_,
                                     devicePixelRatioF())) {
    // The layer has painted the picture and its finished marks, so only what lies over them
    // remains. When the layer returns false, the full painting below runs instead.
    CanvasPainter::paintOver(model_, painter, exposedPoints, magnification_, textEditorFrame());
    return;
  }
  // Without a draft the layer is dropped, so the next mark drawn starts from the marks as they
  // then are.
  if (!model_.draft()) layer_.clear();
  CanvasPainter::paintCanvas(model_, pyramid_, painter, exposedPoints, magnification_, devicePixelRatioF(),
                             textEditorFrame());
}

void CanvasView::mousePressEvent(QMouseEvent* event) {
  // Kept on each mouse event so that the cursor can be worked out again when the model asks with
  // no event at hand.
  lastPointer_ = picturePoint(event->position());
  if (event->button() == Qt::LeftButton) {
    model_.press(pointer(*event, 1));
  } else if (event->button() == Qt::MiddleButton) {
    otherButtonDown_ = Qt::MiddleButton;
    model_.otherPress(pointer(*event, 1));
  }
  event->accept();
}

// Qt sends a double click in place of the second press, so it must press the model too, or the
// release that follows would have no press. Only the left button passes on a count of 2.
void CanvasView::mouseDoubleClickEvent(QMouseEvent* event) {
  lastPointer_ = picturePoint(event->position());
  if (event->button() == Qt::LeftButton) {
    model_.press(pointer(*event, 2));
  } else if (event->button() == Qt::MiddleButton) {
    otherButtonDown_ = Qt::MiddleButton;
    model_.otherPress(pointer(*event, 1));
  }
  event->accept();
}

void CanvasView::mouseMoveEvent(QMouseEvent* event) {
  lastPointer_ = picturePoint(event->position());
  // The middle button wins when both are held. Testing the event's buttons as well means that a
  // release which never arrived here does not leave the view dragging.
  if (otherButtonDown_ != Qt::NoButton && event->buttons().testFlag(otherButtonDown_)) {
    model_.otherDragTo(pointer(*event, 1));
  } else if (event->buttons().testFlag(Qt::LeftButton)) {
    model_.dragTo(pointer(*event, 1));
  } else {
    updateCursorAt(lastPointer_);
  }
  event->accept();
}

// A middle release counts only if its press was seen here, since otherButtonDown_ is NoButton
// otherwise.
void CanvasView::mouseReleaseEvent(QMouseEvent* event) {
  lastPointer_ = picturePoint(event->position());
  if (event->button() == Qt::LeftButton) {
    model_.release(pointer(*event, 1));
  } else if (event->button() == otherButtonDown_) {
    otherButtonDown_ = Qt::NoButton;
    model_.otherRelease(pointer(*event, 1));
  }
  event->accept();
}

namespace {

// Return and the keypad's Enter, and the two delete keys, stay apart so that the model can treat
// them differently. Keys that map to other are not offered to the model on a press.
CanvasModel::Key canvasKey(int key) {
  switch (key) {
    case Qt::Key_Return:
      return CanvasModel::Key::returnKey;
    case Qt::Key_Enter:
      return CanvasModel::Key::keypadEnter;
    case Qt::Key_Escape:
      return CanvasModel::Key::escape;
    case Qt::Key_Space:
      return CanvasModel::Key::space;
    case Qt::Key_Backspace:
      return CanvasModel::Key::deleteBackward;
    case Qt::Key_Delete:
      return CanvasModel::Key::deleteForward;
    default:
      return CanvasModel::Key::other;
  }
}

}  // namespace

void CanvasView::keyPressEvent(QKeyEvent* event) {
  const CanvasModel::Key key = canvasKey(event->key());
  // The model has the first say. A key it turns down goes on to the shortcuts and then to QWidget,
  // which passes it to the parent.
  if (key != CanvasModel::Key::other && model_.keyPress(key, event->isAutoRepeat())) {
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::Cut)) {
    model_.cut();
  } else if (event->matches(QKeySequence::Copy)) {
    model_.copy();
  } else if (event->matches(QKeySequence::Paste)) {
    model_.paste();
  } else if (event->matches(QKeySequence::Undo)) {
    model_.undo();
  } else if (event->matches(QKeySequence::Redo)) {
    model_.redo();
  } else if (event->matches(QKeySequence::SelectAll)) {
    model_.selectAll();
  } else if (event->key() == Qt::Key_D && event->modifiers() == Qt::ControlModifier) {
    // Matched by hand, as Qt has no standard sequence for duplicating. The modifiers are compared
    // exactly, so Ctrl+Shift+D goes on to QWidget.
    model_.duplicateSelection();
  } else {
    QWidget::keyPressEvent(event);
    return;
  }
  event->accept();
}

void CanvasView::keyReleaseEvent(QKeyEvent* event) {
  // Holding the space bar repeats releases too; only the last one lets it go.
  if (event->key() == Qt::Key_Space && event->isAutoRepeat()) return;
  if (model_.keyRelease(canvasKey(event->key()))) {
    event->accept();
    return;
  }
  QWidget::keyReleaseEvent(event);
}

QAbstractScrollArea* CanvasView::scrollArea() const {
  // The nearest area whose viewport holds the canvas, however deep: in the editor the canvas
  // sits in the picture frame's cut-out, inside the frame, inside the viewport.
  for (QWidget* above = parentWidget(); above != nullptr; above = above->parentWidget()) {
    // Scroll bars and corner widgets are children of an area too, so a parent that is an area is
    // not enough: the widget must be its viewport.
    auto* area = qobject_cast<QAbstractScrollArea*>(above->parentWidget());
    if (area != nullptr && area->viewport() == above) return area;
  }
  return nullptr;
}

// Nothing is returned when the canvas is hidden or scrolled out of sight. At a magnification of 2,
// visible pixels 100, 40, 300 by 200 are the picture's 50, 20, 150 by 100.
std::optional<PictureRect> CanvasView::visibleRect() const {
  const QRect visible = visibleRegion().boundingRect();
  if (visible.isEmpty()) return std::nullopt;
  return PictureRect{visible.x() / magnification_, visible.y() / magnification_, visible.width() / magnification_,
                     visible.height() / magnification_};
}

std::optional<QPointF> CanvasView::scrollOrigin() const {
  QAbstractScrollArea* area = scrollArea();
  if (area == nullptr) return std::nullopt;
  return QPointF(area->horizontalScrollBar()->value() / magnification_,
                 area->verticalScrollBar()->value() / magnification_);
}

void CanvasView::scrollTo(QPointF origin) {
  QAbstractScrollArea* area = scrollArea();
  if (area == nullptr) return;
  // The scroll bars keep the origin within what may be scrolled.
  area->horizontalScrollBar()->setValue(static_cast<int>(std::lround(origin.x() * magnification_)));
  area->verticalScrollBar()->setValue(static_cast<int>(std::lround(origin.y() * magnification_)));
}

void CanvasView::redraw() {
  update();
}

void CanvasView::redrawPart(const PictureRect& part) {
  // A part dragged up or left has a negative size and is turned round before scaling. A span from
  // 10.2 to 15.2 at 2 is 20.4 to 30.4, widens to whole pixels 20 to 31, and with the margin 19 to
  // 32.
  const PictureRect standard = part.standardized();
  if (part.isNull()) return;
  // Whole pixels around the part, one more for smoothed edges.
  const QRectF points(standard.x * magnification_, standard.y * magnification_, standard.width * magnification_,
                      standard.height * magnification_);
  update(points.toAlignedRect().adjusted(-1, -1, 1, 1) & rect());
}

void CanvasView::cursorMayHaveChanged() {
  updateCursorAt(lastPointer_);
}

void CanvasView::settleCursor() {
  updateCursorAt(lastPointer_);
}

// Set without asking the model, so it lasts only until a hovering move, cursorMayHaveChanged or
// settleCursor works the cursor out again.
void CanvasView::showPanningCursor() {
  setCursor(Qt::ClosedHandCursor);
}

void CanvasView::updateCursorAt(PicturePoint point) {
  setCursor(canvasCursor(model_.cursorAt(point), devicePixelRatioF()));
}

void CanvasView::takeFocus() {
  setFocus(Qt::MouseFocusReason);
}

void CanvasView::beep() {
  systemBeep();
}

// The style is not applied here; the font and colours come with a call of styleTextEditor.
void CanvasView::openTextEditor(const QString& text, const AnnotationStyle& /*style*/, PicturePoint origin) {
  auto* editor = new InlineTextView(this);
  // The callbacks hold a guarded pointer instead of this, since the canvas may be gone when one
  // runs.
  const QPointer<CanvasView> canvas(this);
  editor->onCommit = [canvas] {
    if (!canvas) return;
    canvas->model_.commitTextEditing();
    canvas->setFocus(Qt::OtherFocusReason);
  };
  editor->onCancel = [canvas] {
    if (!canvas) return;
    canvas->model_.closeTextEditor();
    canvas->setFocus(Qt::OtherFocusReason);
  };
  // Unlike a commit or a cancel, this does not take the focus back: it has just gone somewhere
  // else.
  editor->onFocusLost = [canvas] {
    if (canvas) canvas->model_.commitTextEditing();
  };
  // The editor's frame is handed to the painter, so a new size needs the canvas painted again.
  editor->onResized = [canvas] {
    if (canvas) canvas->update();
  };
  editor->setPlainText(text);
  // Set before placing, because placeTextEditor does nothing while no editor is known.
  textEditor_ = editor;
  textOrigin_ = origin;
  placeTextEditor();
  editor->show();
  editor->setFocus(Qt::OtherFocusReason);
  editor->moveCursor(QTextCursor::End);
}

// Worked out anew from the origin in picture points, so rounding does not add up over several
// zooms.
void CanvasView::placeTextEditor() {
  if (!textEditor_) return;
  textEditor_->move(static_cast<int>(std::lround(textOrigin_.x * magnification_)),
                    static_cast<int>(std::lround(textOrigin_.y * magnification_)));
}

void CanvasView::styleTextEditor(const AnnotationStyle& style) {
  if (!textEditor_) return;
  // Kept so that setMagnification can style the editor again at a new zoom.
  textStyle_ = style;
  // The editor shows the text as large as the mark will be drawn at this zoom.
  QFont font = TextLayout::markFont(style.fontSize);
  const double pixels = style.fontSize * magnification_;
  // Qt wants points here: a 24 point mark at a magnification of 2 is 48 pixels, which at 96 dots
  // per inch is 36 points. The lower bound of 1 guards the division.
  font.setPointSizeF(pixels * 72.0 / std::max(1, logicalDpiY()));
  textEditor_->setFont(font);
  const QColor color = style.color.qColor().isValid() ? style.color.qColor() : primaryTextColor().current();
  QPalette palette = textEditor_->palette();
  palette.setColor(QPalette::Text, color);
  palette.setColor(QPalette::Base, Qt::transparent);
  textEditor_->setPalette(palette);
  const double h = TextLayout::textSize(QStringLiteral("X"), style.fontSize).height;
  // Keeps an empty editor wide enough for a caret and one line high. The width is half the font
  // size but at least 6 picture points: a size of 24 gives 12, or 24 pixels at a magnification of
  // 2.
  textEditor_->setMinimumTextSize(QSizeF(std::max(6.0, style.fontSize / 2) * magnification_, h * magnification_));
  update();
}

QString CanvasView::finishTextEditor() {
  if (!textEditor_) return {};
  // Text still being composed in an input method is not yet in the plain text, so the composition
  // is ended first. textEditorText reads both and leaves the composition running.
  textEditor_->finishComposition();
  return textEditor_->toPlainText();
}

QString CanvasView::textEditorText() const {
  if (!textEditor_) return {};
  return textEditor_->toPlainText() + textEditor_->composingText();
}

void CanvasView::closeTextEditor() {
  if (!textEditor_) return;
  InlineTextView* editor = textEditor_;
  // Forgotten and cut off before hiding: hiding takes the focus away, and onFocusLost would
  // otherwise commit into the model again. The local pointer keeps the editor reachable for the
  // steps below.
  textEditor_ = nullptr;
  editor->onCommit = nullptr;
  editor->onCancel = nullptr;
  editor->onFocusLost = nullptr;
  editor->onResized = nullptr;
  // The editor may be closing from inside its own key handling.
  editor->hide();
  editor->deleteLater();
  update();
}

std::optional<PictureRect> CanvasView::textEditorFrame() const {
  if (!textEditor_) return std::nullopt;
  const QRect frame = textEditor_->geometry();
  return PictureRect{frame.x() / magnification_, frame.y() / magnification_, frame.width() / magnification_,
                     frame.height() / magnification_};
}

}  // namespace Vorell
