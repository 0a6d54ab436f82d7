/*
 * Drives the canvas's inline text editor with synthesised mouse, key and input method events and
 * checks which marks reach a fake document. With the text tool a click opens the editor; Return,
 * Tab or a click elsewhere turns its words into a mark, while Escape drops the change. The fixture
 * passes document changes on to the canvas model, so the tests read results from the document's
 * current edit, not from the editor, which is gone after a commit.
 */
#include "VorellApp/Editor/CanvasView.h"
#include "VorellApp/Editor/InlineTextView.h"
#include "VorellCore/Marks/TextLayout.h"
#include "tests/Support/FakeCanvasDocument.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Vorell;

namespace {

// With two clicks only the double-click press and its release are sent, so a test that needs the
// first press must send it itself.
void click(QWidget* widget, QPointF at, int clicks = 1) {
  QMouseEvent press(clicks == 2 ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, at, at,
                    widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &release);
}

void key(QWidget* widget, int code, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
  QCoreApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
  QCoreApplication::sendEvent(widget, &release);
}

void type(QWidget* widget, const QString& text) {
  // Every character but the blank goes out as Key_A, so the editor has to take its words from the
  // event's text and not from the key code.
  for (const QChar character : text) key(widget, character.unicode() == ' ' ? Qt::Key_Space : Qt::Key_A, character);
}

class InlineTextTest : public ::testing::Test {
protected:
  InlineTextTest() : document(std::make_shared<VorellTest::FakeCanvasDocument>()), view(document) {
    document->onChange = [this] { view.model().reloadMarks(); };
    view.model().setTool(CanvasTool::text);
  }

  QString onlyText() const {
    // A fatal assertion needs a void function, so the count is only expected here, and the empty
    // case returns before index 0 is read.
    EXPECT_EQ(document->currentEdit().annotations.size(), 1U);
    if (document->currentEdit().annotations.empty()) return {};
    return std::get<Annotation::Text>(document->currentEdit().annotations[0]->shape()).string;
  }

  // Comes before view, which is built from it: members are initialised in declaration order.
  std::shared_ptr<VorellTest::FakeCanvasDocument> document;
  CanvasView view;
};

TEST_F(InlineTextTest, TypedWordsBecomeATrimmedSelectedMarkOnReturn) {
  click(&view, QPointF(100, 100));
  ASSERT_NE(view.textEditor(), nullptr);

  type(view.textEditor(), QStringLiteral("  word  "));
  key(view.textEditor(), Qt::Key_Return);

  EXPECT_EQ(onlyText(), QStringLiteral("word"));
  EXPECT_EQ(view.model().selectedIDs(), CanvasModel::IDs{document->currentEdit().annotations[0]->id()});
  EXPECT_EQ(view.textEditor(), nullptr);
}

TEST_F(InlineTextTest, EveryLineBreakOfPastedTextBecomesABlank) {
  const std::vector<QString> breaks{QStringLiteral("\n"), QStringLiteral("\r"), QString(QChar(0x2028)),
                                    QString(QChar(0x2029))};
  for (const QString& lineBreak : breaks) {
    // Each round starts without marks, since onlyText expects exactly one and the round before
    // left its own.
    document->setEdit(PictureEdit{});
    view.model().reloadMarks();
    click(&view, QPointF(100, 100));
    ASSERT_NE(view.textEditor(), nullptr);

    view.textEditor()->insertPlainText(QStringLiteral("a") + lineBreak + QStringLiteral("b"));
    key(view.textEditor(), Qt::Key_Tab);

    EXPECT_EQ(onlyText(), QStringLiteral("a b"));
  }
}

TEST_F(InlineTextTest, ComposedTextSurvivesAClickAway) {
  click(&view, QPointF(100, 100));
  ASSERT_NE(view.textEditor(), nullptr);
  // Preedit text is not yet part of the editor's plain text, so the commit has to pick it up
  // separately.
  QInputMethodEvent composing(QStringLiteral("漢字"), {});
  QCoreApplication::sendEvent(view.textEditor(), &composing);
  ASSERT_EQ(view.textEditor()->composingText(), QStringLiteral("漢字"));

  click(&view, QPointF(300, 250));

  EXPECT_EQ(onlyText(), QStringLiteral("漢字"));
}

TEST_F(InlineTextTest, EscapeLeavesAnExistingMarkAsItWasAndEmptyingItRemovesIt) {
  PictureEdit edit;
  edit.annotations.emplace_back(Annotation(Annotation::Text{{100, 100}, QStringLiteral("old")}, AnnotationStyle{}));
  document->setEdit(edit);
  view.model().reloadMarks();
  view.model().setTool(CanvasTool::select);

  click(&view, QPointF(105, 105));
  click(&view, QPointF(105, 105), 2);
  ASSERT_NE(view.textEditor(), nullptr);
  EXPECT_EQ(view.textEditor()->toPlainText(), QStringLiteral("old"));
  // Emptied first, so that Escape has a real change to throw away; the same emptying followed by
  // Return deletes the mark below.
  view.textEditor()->selectAll();
  key(view.textEditor(), Qt::Key_Backspace);
  key(view.textEditor(), Qt::Key_Escape);
  EXPECT_EQ(onlyText(), QStringLiteral("old"));

  click(&view, QPointF(105, 105), 2);
  view.textEditor()->selectAll();
  key(view.textEditor(), Qt::Key_Backspace);
  key(view.textEditor(), Qt::Key_Return);

  EXPECT_TRUE(document->currentEdit().annotations.empty());
}

TEST_F(InlineTextTest, TheEditorOpensCentredOnThePressAndGrowsWithItsText) {
  click(&view, QPointF(100, 100));
  InlineTextView* editor = view.textEditor();
  ASSERT_NE(editor, nullptr);
  const int startWidth = editor->width();

  type(editor, QStringLiteral("a longer line of words"));

  const double h = TextLayout::textSize(QStringLiteral("X"), 20).height;
  EXPECT_EQ(editor->y(), static_cast<int>(std::lround(100 - h / 2)));
  EXPECT_EQ(editor->x(), 100);
  EXPECT_GT(editor->width(), startWidth + 100);
  EXPECT_GE(editor->height(), static_cast<int>(h));
}

TEST_F(InlineTextTest, AZoomWhileTypingKeepsTheEditorOnItsSpotAtTheMarksSize) {
  click(&view, QPointF(100, 100));
  InlineTextView* editor = view.textEditor();
  ASSERT_NE(editor, nullptr);
  type(editor, QStringLiteral("words"));
  const QPoint before = editor->pos();
  const double fontBefore = editor->font().pointSizeF();

  view.setMagnification(2);

  ASSERT_EQ(view.textEditor(), editor);
  // Widget positions are whole pixels, so the doubled position may be off by one.
  EXPECT_NEAR(editor->x(), 2 * before.x(), 1);
  EXPECT_NEAR(editor->y(), 2 * before.y(), 1);
  EXPECT_NEAR(editor->font().pointSizeF(), 2 * fontBefore, 0.01);
  EXPECT_EQ(editor->toPlainText(), QStringLiteral("words"));
}

}  // namespace
