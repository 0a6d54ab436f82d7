#pragma once

#include <QPlainTextEdit>

#include <functional>

namespace Vorell {

// The borderless text box in which a text mark is typed on the canvas. Return, Enter, Tab and
// Back-Tab end typing, Esc cancels; the box grows with its text and never scrolls.
class InlineTextView : public QPlainTextEdit {
  Q_OBJECT

public:
  explicit InlineTextView(QWidget* parent = nullptr);

  std::function<void()> onCommit;
  std::function<void()> onCancel;
  std::function<void()> onFocusLost;
  std::function<void()> onResized;

  // The least size the box takes, in view pixels.
  void setMinimumTextSize(QSizeF size);
  // Sizes the box to its text, composed text included.
  void fitToText();
  // Text still being composed by an input method, as it shows now.
  QString composingText() const;
  // Keeps text still being composed as typed, so nothing composed is lost when typing ends.
  void finishComposition();

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  QSizeF minimumTextSize_;
};

}  // namespace Vorell
