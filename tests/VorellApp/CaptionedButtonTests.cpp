/*
 * Checks CaptionedButton, a button with a caption and a shortcut line beneath it, by building real
 * widgets and reading back their text, geometry, fonts and colours. Tests that need a widget wrap
 * a GlassButton from one helper, set the caption, and show the result where visibility or layout
 * matters. Clicks and palette changes go straight to the widgets, and the tests run no event loop
 * of their own. The desktop appearance is shared by the whole process, so the tests that change it
 * put it back.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Interface/Appearance.h"
#include "VorellApp/Interface/CaptionedButton.h"
#include "VorellApp/Interface/ElidedLabel.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Interface/HoverWatcher.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellApp/Interface/TextColors.h"
#include "tests/VorellApp/KitTestSupport.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace Vorell;

namespace {

// The lambda copies the pointer, so a counter passed in must outlive the button; without one a
// press counts nothing. The button has no parent until a test hands it to a CaptionedButton.
GlassButton* commandButton(int* presses = nullptr) {
  auto* button = new GlassButton(QStringLiteral("Capture"), [presses] {
    if (presses) ++*presses;
  });
  button->configure("vorell.info", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, false);
  return button;
}

// One row of input and expected result. A missing caption or detail (nullopt) and an empty one are
// different inputs, hence the optional strings.
struct CaptionCase {
  const char* name;
  std::optional<QString> caption;
  std::optional<QString> detail;
  bool wordsShown;
  bool keysShown;
  QString keysText;
};

class CaptionTest : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(CaptionTest, ShowsOrHidesTheTwoLines) {
  CaptionedButton captioned(commandButton(), false, 80);

  captioned.setCaption(GetParam().caption, GetParam().detail);
  // A child counts as visible only once its window is shown; without this call both isVisible
  // checks would read false in each row.
  captioned.show();

  EXPECT_EQ(captioned.words()->isVisible(), GetParam().wordsShown);
  EXPECT_EQ(captioned.keys()->isVisible(), GetParam().keysShown);
  EXPECT_EQ(captioned.words()->text(), GetParam().caption.value_or(QString()));
  // An empty detail is expected as a single space in a visible line, and a detail without a
  // caption is kept in a hidden one. The getters below still return exactly what was set.
  EXPECT_EQ(captioned.keys()->text(), GetParam().keysText);
  EXPECT_EQ(captioned.caption(), GetParam().caption);
  EXPECT_EQ(captioned.detail(), GetParam().detail);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaptionTest,
    ::testing::Values(CaptionCase{"nothing", std::nullopt, std::nullopt, false, false, QString()},
                      CaptionCase{"detailWithoutCaption", std::nullopt, QStringLiteral("Ctrl+1"), false, false,
                                  QStringLiteral("Ctrl+1")},
                      CaptionCase{"captionOnly", QStringLiteral("Capture"), std::nullopt, true, false, QString()},
                      CaptionCase{"emptyDetailKeepsTheLine", QStringLiteral("Capture"), QString(), true, true,
                                  QStringLiteral(" ")},
                      CaptionCase{"both", QStringLiteral("Capture"), QStringLiteral("Ctrl+Shift+1"), true, true,
                                  QStringLiteral("Ctrl+Shift+1")}),
    VorellTest::CaseName());

TEST(CaptionedButtonLayoutTest, StacksButtonCaptionAndShortcutAtTheTop) {
  CaptionedButton captioned(commandButton(), false, 90);
  captioned.setCaption(QStringLiteral("Capture"), QStringLiteral("Ctrl+1"));
  captioned.resize(90, 120);
  captioned.show();

  const QRect glass = captioned.button()->glass()->geometry();
  const QRect words = captioned.words()->geometry();
  const QRect keys = captioned.keys()->geometry();
  EXPECT_EQ(captioned.width(), 90);
  EXPECT_EQ(glass.top(), 0);
  EXPECT_EQ(glass.height(), 32);
  EXPECT_EQ(glass.center().x(), captioned.rect().center().x());
  // QRect::bottom() is top + height - 1: glass 32 high from 0 ends at 31, and the added 1 leads to
  // the first row beneath it, where the gap starts.
  EXPECT_EQ(words.top(), glass.bottom() + 1 + CaptionedButton::buttonToCaption);
  EXPECT_EQ(keys.top(), words.bottom() + 1);
  EXPECT_TRUE(captioned.words()->alignment() & Qt::AlignHCenter);
  EXPECT_EQ(captioned.words()->font(), interfaceFont(false, currentInterfaceLanguage(), 10.5, 0.23));
  EXPECT_EQ(captioned.keys()->font(), interfaceFont(false, currentInterfaceLanguage(), 9.5, 0));
  // Addresses are compared, so the label has to refer to the named colour itself; another colour
  // object with equal values would fail.
  EXPECT_EQ(textColorOf(captioned.words()), &primaryTextColor());
  EXPECT_EQ(textColorOf(captioned.keys()), &secondaryTextColor());
  EXPECT_EQ(captioned.words()->graphicsEffect(), nullptr);
}

TEST(CaptionedButtonLayoutTest, NothingFollowsTheButtonWithoutACaption) {
  CaptionedButton captioned(commandButton(), false);
  captioned.show();

  // With no caption set, neither the two lines nor the gap may add height: the hint is the 32 of
  // the glass alone.
  EXPECT_EQ(captioned.sizeHint().height(), 32);
}

TEST(CaptionedButtonLayoutTest, ALongCaptionIsCutAtTheTail) {
  CaptionedButton captioned(commandButton(), false, 60);
  const QString caption = QStringLiteral("Capture and mark up the whole screen");
  captioned.setCaption(caption, std::nullopt);
  captioned.show();

  EXPECT_EQ(captioned.words()->width(), 60);
  EXPECT_NE(captioned.words()->shownText(), caption);
  // U+2026 is the ellipsis; finding it at the end shows that the tail was cut, not the start or
  // the middle.
  EXPECT_TRUE(captioned.words()->shownText().endsWith(QChar(0x2026)));
}

// Where a click lands on the captioned button.
struct ClickCase {
  const char* name;
  // The rows exist before any captioned button does, so each one picks its widget later through
  // this function pointer. Their lambdas spell out the QWidget* return type because one returning
  // a derived pointer would not convert.
  QWidget* (*target)(CaptionedButton&);
};

class CaptionedClickTest : public ::testing::TestWithParam<ClickCase> {};

TEST_P(CaptionedClickTest, PressesTheButtonOnce) {
  int presses = 0;
  CaptionedButton captioned(commandButton(&presses), false, 120);
  captioned.setCaption(QStringLiteral("Capture"), QStringLiteral("Ctrl+1"));
  captioned.resize(120, 80);
  captioned.show();

  QWidget* target = GetParam().target(captioned);
  // The target's centre is looked up again from the captioned button, so the click goes to the
  // widget that really lies on top there. childAt gives null where there is no child, and then the
  // captioned button itself is clicked.
  const QPoint at = target->mapTo(&captioned, target->rect().center());
  QWidget* hit = captioned.childAt(at);
  VorellTest::clickOn(hit ? hit : &captioned);

  // A click that both reached the button and was passed on to it by its parent would count 2 here.
  EXPECT_EQ(presses, 1);
  EXPECT_FALSE(captioned.button()->isDown());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaptionedClickTest,
    ::testing::Values(ClickCase{"button", [](CaptionedButton& c) -> QWidget* { return c.button(); }},
                      ClickCase{"caption", [](CaptionedButton& c) -> QWidget* { return c.words(); }},
                      ClickCase{"shortcut", [](CaptionedButton& c) -> QWidget* { return c.keys(); }},
                      ClickCase{"emptyColumn", [](CaptionedButton& c) -> QWidget* { return &c; }}),
    VorellTest::CaseName());

// Clicks the outer widget directly, the route that otherwise passes a press on, and expects the
// disabled state to stop it. GoogleTest names the table's suite Cases/CaptionedClickTest, so this
// plain test can share the name.
TEST(CaptionedClickTest, ADisabledButtonIsNotPressedThroughItsCaption) {
  int presses = 0;
  CaptionedButton captioned(commandButton(&presses), false, 120);
  captioned.setCaption(QStringLiteral("Capture"), std::nullopt);
  captioned.button()->setEnabled(false);
  captioned.show();

  VorellTest::clickOn(&captioned);

  EXPECT_EQ(presses, 0);
}

TEST(CaptionedButtonTipTest, TheHoverTipIsPlacedBesideTheWholeCaptionedButton) {
  auto* button = commandButton();
  button->useHoverTip();
  // The tip exists before the wrapping, so it is the constructor that has to set the tip's anchor
  // to the new outer widget.
  CaptionedButton captioned(button, true);

  ASSERT_NE(button->hover(), nullptr);
  EXPECT_EQ(button->hover()->anchor.data(), &captioned);
}

struct FloatingCase {
  const char* name;
  bool dark;
};

class FloatingCaptionTest : public ::testing::TestWithParam<FloatingCase> {
protected:
  // Runs after a failed ASSERT too, when the rest of the test body is skipped, so a changed
  // appearance cannot reach the next test.
  void TearDown() override { setDesktopAppearance({}); }
};

TEST_P(FloatingCaptionTest, TakesFixedColoursAndAHaloThatFollowTheAppearance) {
  const bool dark = GetParam().dark;
  // Starts in the opposite appearance: toDark begins light and switches later, so colours read
  // just once at construction would fail the second round of checks.
  setDesktopAppearance({!dark, false});
  CaptionedButton captioned(commandButton(), true, 80);
  captioned.setCaption(QStringLiteral("Capture"), QStringLiteral("Ctrl+1"));
  EXPECT_EQ(captioned.words()->palette().color(QPalette::WindowText), resolvedColor(floatingCaptionColor(), !dark));

  setDesktopAppearance({dark, false});
  QEvent changed(QEvent::ApplicationPaletteChange);
  // sendEvent returns after the event was handled, so the new colours can be checked at once.
  QCoreApplication::sendEvent(&captioned, &changed);

  EXPECT_EQ(captioned.words()->palette().color(QPalette::WindowText), resolvedColor(floatingCaptionColor(), dark));
  EXPECT_EQ(captioned.keys()->palette().color(QPalette::WindowText), resolvedColor(floatingKeysColor(), dark));
  EXPECT_EQ(captioned.words()->font(), interfaceFont(false, currentInterfaceLanguage(), 10.5, 0.3));
  // A braced list needs one element type, hence the casts to QWidget*.
  for (QWidget* label : {static_cast<QWidget*>(captioned.words()), static_cast<QWidget*>(captioned.keys())}) {
    auto* halo = qobject_cast<QGraphicsDropShadowEffect*>(label->graphicsEffect());
    ASSERT_NE(halo, nullptr);
    EXPECT_EQ(halo->color(), resolvedColor(floatingHaloColor(), dark));
    EXPECT_DOUBLE_EQ(halo->blurRadius(), 3);
    EXPECT_EQ(halo->offset(), QPointF(0, 0));
  }
}

TEST_P(FloatingCaptionTest, APlainCaptionFollowsTheAppearanceThroughItsNamedColours) {
  const bool dark = GetParam().dark;
  setDesktopAppearance({!dark, false});
  CaptionedButton captioned(commandButton(), false, 80);
  captioned.setCaption(QStringLiteral("Capture"), QStringLiteral("Ctrl+1"));

  setDesktopAppearance({dark, false});
  QEvent changed(QEvent::ApplicationPaletteChange);
  QCoreApplication::sendEvent(&captioned, &changed);

  // current() is read after the switch, so the expected colour is the one for the new appearance.
  EXPECT_EQ(captioned.words()->palette().color(QPalette::WindowText), primaryTextColor().current());
  EXPECT_EQ(captioned.keys()->palette().color(QPalette::WindowText), secondaryTextColor().current());
  EXPECT_EQ(captioned.words()->graphicsEffect(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, FloatingCaptionTest,
                         ::testing::Values(FloatingCase{"toDark", true}, FloatingCase{"toLight", false}),
                         VorellTest::CaseName());

struct WidestCase {
  const char* name;
  QStringList captions;
  bool floats;
};

class WidestCaptionTest : public ::testing::TestWithParam<WidestCase> {};

TEST_P(WidestCaptionTest, FitsEveryCaptionWithFourPointsToSpare) {
  const WidestCase& row = GetParam();
  // Has to be the font the caption line uses, with letter spacing 0.3 when floating and 0.23
  // otherwise, or the widths would not agree.
  const QFontMetricsF metrics(interfaceFont(false, currentInterfaceLanguage(), 10.5, row.floats ? 0.3 : 0.23));
  double widest = 0;
  // Each advance is rounded up first, so the result is whole: 70.2 counts as 71 and gives 75 with
  // the 4 to spare, while a word 20 wide falls back to 58.
  for (const QString& caption : row.captions) widest = std::max(widest, std::ceil(metrics.horizontalAdvance(caption)));

  const double width = widestCaptionWidth(row.captions, row.floats);

  EXPECT_EQ(width, std::max(58.0, widest + 4));
  EXPECT_EQ(width, std::floor(width));
  // Every caption shows whole in a captioned button of that width.
  for (const QString& caption : row.captions) {
    CaptionedButton captioned(commandButton(), row.floats, width);
    captioned.setCaption(caption, std::nullopt);
    captioned.show();
    EXPECT_EQ(captioned.words()->shownText(), caption);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WidestCaptionTest,
    ::testing::Values(
        WidestCase{"none", {}, false}, WidestCase{"shortStaysAtLeast58", {QStringLiteral("Go")}, false},
        WidestCase{"english",
                   {QStringLiteral("Capture"), QStringLiteral("Delayed"), QStringLiteral("Grab Text"),
                    QStringLiteral("Capture and Mark Up")},
                   false},
        WidestCase{"englishFloats", {QStringLiteral("Capture"), QStringLiteral("Capture and Mark Up")}, true},
        WidestCase{"german",
                   {QStringLiteral("Aufnahme"), QStringLiteral("Verzögerte Aufnahme"), QStringLiteral("Text erkennen")},
                   true},
        WidestCase{"chinese",
                   {QString::fromUtf8("截圖"), QString::fromUtf8("延遲截圖"), QString::fromUtf8("擷取並標註")},
                   false}),
    VorellTest::CaseName());

TEST(WidestCaptionTest, NoCaptionsGive58AndALongOneWidens) {
  EXPECT_EQ(widestCaptionWidth({}, false), 58);
  EXPECT_EQ(widestCaptionWidth({}, true), 58);
  const QString longCaption = QStringLiteral("Capture and mark up the whole screen");
  EXPECT_GT(widestCaptionWidth({longCaption}, false), 100);
}

}  // namespace
