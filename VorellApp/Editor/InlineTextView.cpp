#include "VorellApp/Editor/InlineTextView.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace Vorell {

namespace {

// A copy runs, since the call may close the editor and clear the callback it runs from.
void call(const std::function<void()>& callback) {
  const std::function<void()> running = callback;
  if (running) running();
}

}  // namespace

InlineTextView::InlineTextView(QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName(QStringLiteral("inlineTextView"));
  setFrameShape(QFrame::NoFrame);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setViewportMargins(0, 0, 0, 0);
  setContentsMargins(0, 0, 0, 0);
  document()->setDocumentMargin(0);
  setBackgroundVisible(false);
  setAttribute(Qt::WA_TranslucentBackground);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  setUndoRedoEnabled(true);
  setTabChangesFocus(false);
  connect(this, &QPlainTextEdit::textChanged, this, &InlineTextView::fitToText);
}

void InlineTextView::setMinimumTextSize(QSizeF size) {
  minimumTextSize_ = size;
  fitToText();
}

QString InlineTextView::composingText() const {
  const QTextLayout* layout = textCursor().block().layout();
  return layout != nullptr ? layout->preeditAreaText() : QString();
}

void InlineTextView::fitToText() {
  double width = 0;
  double height = 0;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    // The layout of each line holds composed text too, so the box grows while composing.
    if (const QTextLayout* layout = block.layout()) width = std::max(width, layout->maximumWidth());
    height += blockBoundingRect(block).height();
  }
  const int newWidth = static_cast<int>(std::max(std::ceil(width) + 2, std::ceil(minimumTextSize_.width())));
  const int newHeight = static_cast<int>(std::max(std::ceil(height), std::ceil(minimumTextSize_.height())));
  if (size() != QSize(newWidth, newHeight)) resize(newWidth, newHeight);
  // The first line always shows from the top left, however the box was scrolled.
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
}

void InlineTextView::finishComposition() {
  const QString composing = composingText();
  if (composing.isEmpty()) return;
  QInputMethodEvent commit;
  commit.setCommitString(composing);
  QPlainTextEdit::inputMethodEvent(&commit);
  // The input method forgets what it was composing, which is now typed text.
  if (hasFocus()) QGuiApplication::inputMethod()->reset();
  fitToText();
}

void InlineTextView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      event->accept();
      call(onCommit);
      return;
    case Qt::Key_Escape:
      event->accept();
      call(onCancel);
      return;
    default:
      QPlainTextEdit::keyPressEvent(event);
  }
}

void InlineTextView::inputMethodEvent(QInputMethodEvent* event) {
  QPlainTextEdit::inputMethodEvent(event);
  fitToText();
}

void InlineTextView::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  // A menu or the input method's own popup takes the focus only for a moment.
  if (event->reason() == Qt::PopupFocusReason) return;
  call(onFocusLost);
}

void InlineTextView::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  call(onResized);
}

}  // namespace Vorell
