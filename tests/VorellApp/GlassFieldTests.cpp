/*
 * Checks a one-line text field on a glass strip: which closures typing and Return run, where the
 * line edit sits on the strip, and how an overlong text is painted. The parameterised test sends
 * key presses to the inner line edit, inside a window that counts the keys passed up to it, once
 * for each mix of set and unset closures. The layout tests show the field without a parent and
 * read its geometry or its rendered pixels.
 */
#include "tests/Support/CaseName.h"
#include "tests/VorellApp/KitTestSupport.h"
#include "VorellApp/Interface/GlassField.h"
#include "VorellApp/Interface/GlassPiece.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Vorell;

namespace {

// Counts the key presses that reach the window holding the field.
class KeyCountingWindow : public QWidget {
public:
  int keys = 0;

protected:
  void keyPressEvent(QKeyEvent* event) override {
    ++keys;
    QWidget::keyPressEvent(event);
  }
};

struct FieldCase {
  const char* name;
  bool withCommit;
  bool withChange;
};

class GlassFieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(GlassFieldTest, ReportsTypingAndReturnAndConsumesReturn) {
  KeyCountingWindow window;
  auto* glassField = new GlassField(QStringLiteral("Colour code"), 120, &window);
  int commits = 0;
  int changes = 0;
  if (GetParam().withCommit) glassField->onCommit = [&] { ++commits; };
  if (GetParam().withChange) glassField->onChange = [&] { ++changes; };
  window.show();
  glassField->field()->setFocus();

  // Text set from code is not reported, so the count is still 0 here; the two typed keys then
  // bring it to 2.
  glassField->setText(QStringLiteral("#12"));
  EXPECT_EQ(changes, 0);
  VorellTest::pressKey(glassField->field(), Qt::Key_A, QStringLiteral("A"));
  VorellTest::pressKey(glassField->field(), Qt::Key_B, QStringLiteral("B"));
  EXPECT_EQ(glassField->field()->text(), QStringLiteral("#12AB"));
  EXPECT_EQ(changes, GetParam().withChange ? 2 : 0);

  // Return and the keypad's Enter each commit, hence 2. An ignored key event would go on to the
  // parent widget, so a window count of 0 shows that both are consumed even when no onCommit is
  // set.
  VorellTest::pressKey(glassField->field(), Qt::Key_Return, QStringLiteral("\r"));
  VorellTest::pressKey(glassField->field(), Qt::Key_Enter, QStringLiteral("\r"));
  EXPECT_EQ(commits, GetParam().withCommit ? 2 : 0);
  EXPECT_EQ(window.keys, 0);
  EXPECT_EQ(glassField->field()->text(), QStringLiteral("#12AB"));
  EXPECT_EQ(changes, GetParam().withChange ? 2 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, GlassFieldTest,
                         ::testing::Values(FieldCase{"both", true, true}, FieldCase{"commitOnly", true, false},
                                           FieldCase{"changeOnly", false, true}, FieldCase{"neither", false, false}),
                         VorellTest::CaseName());

TEST(GlassFieldLayoutTest, IsItsWidthOnAThirtyTwoPointStrip) {
  GlassField glassField(QStringLiteral("Colour code"), 140);
  glassField.show();
  EXPECT_EQ(glassField.size(), QSize(140, 32));
  EXPECT_EQ(glassField.strip()->size(), QSize(140, 32));
  EXPECT_EQ(glassField.field()->placeholderText(), QStringLiteral("Colour code"));
  EXPECT_EQ(glassField.field()->accessibleName(), QStringLiteral("Colour code"));
  EXPECT_FALSE(glassField.field()->hasFrame());
  const QPoint fieldLeft = glassField.field()->mapTo(&glassField, QPoint(0, 0));
  EXPECT_EQ(fieldLeft.x(), 12);
  // The same inset of 12 on both sides: the line edit runs from 12 to 128 on a strip of 140.
  EXPECT_EQ(fieldLeft.x() + glassField.field()->width(), 140 - 12);
}

}  // namespace

namespace {

TEST(GlassFieldLayoutTest, ALongTextShowsItsStartCutAtTheTailWhenNotEdited) {
  GlassField longField(QStringLiteral("Colour code"), 100);
  GlassField cutField(QStringLiteral("Colour code"), 100);
  const QString longText = QStringLiteral("#E53935 followed by a long tail of words");
  longField.setText(longText);
  longField.show();
  const QLineEdit* line = longField.field();
  const QString cut = line->fontMetrics().elidedText(longText, Qt::ElideRight, line->width() - 4);
  // Without the ellipsis the text would have fitted, both fields would hold the same words, and
  // equal pictures would prove nothing.
  ASSERT_TRUE(cut.endsWith(QChar(0x2026)));
  cutField.setText(cut);
  cutField.show();

  const QImage drawnLong = VorellTest::renderedAlone(longField.field());
  const QImage drawnCut = VorellTest::renderedAlone(cutField.field());

  EXPECT_EQ(longField.field()->text(), longText);
  EXPECT_EQ(drawnLong, drawnCut);
  // Two blank pictures would be equal as well, so some pixels must really be drawn.
  int inked = 0;
  for (int y = 0; y < drawnLong.height(); ++y) {
    for (int x = 0; x < drawnLong.width(); ++x) inked += qAlpha(drawnLong.pixel(x, y)) > 0 ? 1 : 0;
  }
  EXPECT_GT(inked, 20);
}

}  // namespace
