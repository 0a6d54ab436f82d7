/*
 * Exercises popovers from three sides: recolouring a tree of widgets, opening beside an anchor and
 * closing again, and the info button that opens one on a press. Most checks are tables of cases
 * fed to one test body. The placement and closing tests share a shown window with a small anchor,
 * hand content to showPopover and hold the result in a QPointer, because a popover deletes itself
 * after closing. Colours are compared by address as well as by value, so two named colours that
 * look alike still count as different.
 */
#include "tests/Support/CaseName.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/GlassField.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Interface/InfoButton.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellApp/Interface/Popover.h"
#include "VorellApp/Interface/TextColors.h"
#include "tests/VorellApp/KitTestSupport.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace Vorell;

namespace {

using ColorOf = std::function<const NamedColor&()>;

// A colour made from the shared primary text colour with another alpha: the
// same look but a different colour, so it stays.
const NamedColor& fadedPrimary() {
  // Static, so the reference stays valid and each call gives the same address; the table uses this
  // function for both given and expected, and the test compares addresses.
  static const NamedColor faded = primaryTextColor().withAlpha(0.5);
  return faded;
}

// The colours are held as functions and called inside the test body. Where given and expected are
// the same function, the case demands that adopting leaves the colour alone.
struct AdoptCase {
  const char* name;
  ColorOf given;
  ColorOf expected;
};

class AdoptPopoverTextColorsTest : public ::testing::TestWithParam<AdoptCase> {};

TEST_P(AdoptPopoverTextColorsTest, SwapsOnlyTheSharedTextColoursAtEveryDepth) {
  QWidget top;
  auto* label = new QLabel(QStringLiteral("Top label"), &top);
  auto* middle = new QWidget(&top);
  // The unnamed widget in between puts this label three levels below top, with the field at two
  // levels and the first label at one, so a pass that handled direct children alone would fail.
  auto* deepLabel = new QLabel(QStringLiteral("Deep label"), new QWidget(middle));
  auto* field = new QLineEdit(middle);
  setTextColor(label, GetParam().given());
  setTextColor(deepLabel, GetParam().given());
  setTextColor(field, GetParam().given());
  setPlaceholderColor(field, GetParam().given());

  adoptPopoverTextColors(&top);

  const NamedColor& expected = GetParam().expected();
  for (QWidget* view : {static_cast<QWidget*>(label), static_cast<QWidget*>(deepLabel), static_cast<QWidget*>(field)}) {
    // Compares addresses: a different named colour with the same value would not pass.
    EXPECT_EQ(textColorOf(view), &expected) << view->metaObject()->className();
    // Both roles are checked on each view because Qt draws a label's text with WindowText and a
    // line edit's with Text.
    EXPECT_EQ(view->palette().color(QPalette::WindowText), expected.current());
    EXPECT_EQ(view->palette().color(QPalette::Text), expected.current());
  }
  EXPECT_EQ(placeholderColorOf(field), &expected);
  EXPECT_EQ(field->palette().color(QPalette::PlaceholderText), expected.current());
}

// The first three rows are swapped for their popover counterparts; the last three must come
// through unchanged. The final row also covers adopting twice, since a colour that already belongs
// to the popover is left as it is.
INSTANTIATE_TEST_SUITE_P(Cases, AdoptPopoverTextColorsTest,
                         ::testing::Values(AdoptCase{"primary", primaryTextColor, popoverPrimaryTextColor},
                                           AdoptCase{"secondary", secondaryTextColor, popoverSecondaryTextColor},
                                           AdoptCase{"faint", faintTextColor, popoverFaintTextColor},
                                           AdoptCase{"otherAlphaStays", fadedPrimary, fadedPrimary},
                                           AdoptCase{"accentStays", accentColor, accentColor},
                                           AdoptCase{"popoverColourStays", popoverPrimaryTextColor,
                                                     popoverPrimaryTextColor}),
                         VorellTest::CaseName());

// A plain test may share the name of the parameterised suite, because the table's tests are
// registered under the prefix "Cases/". It does not use that fixture, so GetParam is unavailable
// here.
TEST(AdoptPopoverTextColorsTest, ViewsWithoutANamedColourKeepTheirPalette) {
  QWidget top;
  auto* label = new QLabel(QStringLiteral("Plain"), &top);
  // Read before the call, as a view with no named colour has nothing but its own palette to
  // compare with.
  const QColor before = label->palette().color(QPalette::WindowText);

  adoptPopoverTextColors(&top);

  EXPECT_EQ(textColorOf(label), nullptr);
  EXPECT_EQ(label->palette().color(QPalette::WindowText), before);
}

TEST(AdoptPopoverTextColorsTest, GlassButtonsAndFieldsTakeThePopoversColours) {
  QWidget top;
  auto* column = new QVBoxLayout(&top);
  auto* button = new GlassButton(QStringLiteral("Tip"));
  button->configure("vorell.info", std::nullopt, QStringLiteral("Words"), std::nullopt, std::nullopt, false, false);
  auto* dimmed = new GlassButton(QStringLiteral("Tip"));
  // Differs from the first button in having no words and in passing true as the sixth argument;
  // this one is expected to end up with the secondary colour instead of the primary.
  dimmed->configure("vorell.info", std::nullopt, std::nullopt, std::nullopt, std::nullopt, true, false);
  auto* field = new GlassField(QStringLiteral("Colour code"), 120);
  // Adding to the layout makes each piece a child of top, which puts it within reach of the
  // recolouring and lets top delete it.
  column->addWidget(button->glass());
  column->addWidget(dimmed->glass());
  column->addWidget(field);
  ASSERT_EQ(button->titleColor(), primaryTextColor().current());

  adoptPopoverTextColors(&top);

  EXPECT_EQ(button->titleColor(), popoverPrimaryTextColor().current());
  EXPECT_EQ(button->contentTintColor(), popoverPrimaryTextColor().current());
  EXPECT_EQ(dimmed->contentTintColor(), popoverSecondaryTextColor().current());
  // The colours sit on the inner field, not on the GlassField around it: primary for typed text,
  // faint for the placeholder.
  EXPECT_EQ(textColorOf(field->field()), &popoverPrimaryTextColor());
  EXPECT_EQ(placeholderColorOf(field->field()), &popoverFaintTextColor());
}

// A window with an anchor of 20 x 20 inside it.
struct AnchoredWindow {
  QWidget window;
  // Must stay below window: members are built in declaration order, and this one needs a finished
  // parent. The window deletes the anchor, so nothing else may.
  QWidget* anchor = new QWidget(&window);
  AnchoredWindow() {
    window.setGeometry(300, 200, 400, 300);
    anchor->setGeometry(100, 60, 20, 20);
    window.show();
  }
  // Asks for the position at the time of the call, so expectations follow the window if the
  // platform places it elsewhere. With the geometry as requested, the result is 20 x 20 at (400,
  // 260).
  QRect anchorOnScreen() const { return QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size()); }
};

// Returns a widget without a parent. A popover that opens takes it over and deletes it with
// itself; if showPopover refuses, the caller still has to delete it.
QWidget* fixedContent(QSize size) {
  auto* content = new QWidget;
  content->setFixedSize(size);
  return content;
}

struct EdgeCase {
  const char* name;
  PopoverEdge edge;
  // Where the popover's top-left lies against the anchor's global rectangle.
  std::function<QPoint(const QRect& anchor, const QSize& size)> expected;
};

class ShowPopoverEdgeTest : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(ShowPopoverEdgeTest, OpensAtItsContentsSizeOnTheEdge) {
  AnchoredWindow place;
  const QSize size(120, 60);

  QPointer<Popover> popover = showPopover(fixedContent(size), place.anchor, GetParam().edge);

  ASSERT_TRUE(popover);
  EXPECT_TRUE(popover->isVisible());
  EXPECT_EQ(popover->windowType(), Qt::Popup);
  EXPECT_EQ(QApplication::activePopupWidget(), popover.data());
  // Size and position are measured on the face, since the popover widget itself is larger by a
  // margin for the shadow.
  EXPECT_EQ(popover->faceOnScreen().size(), size);
  EXPECT_EQ(popover->contentSize(), size);
  EXPECT_EQ(popover->anchor(), place.anchor);
  EXPECT_EQ(popover->preferredEdge(), GetParam().edge);
  EXPECT_EQ(popover->faceOnScreen().topLeft(), GetParam().expected(place.anchorOnScreen(), size));
  // Closed before the test ends, so it does not linger as the active popup when the next case
  // checks for its own.
  popover->close();
}

INSTANTIATE_TEST_SUITE_P(Cases, ShowPopoverEdgeTest,
                         ::testing::Values(EdgeCase{"below", PopoverEdge::maxY,
                                                    [](const QRect& a, const QSize& s) {
                                                      // Half the anchor's side is 10 and the gap is 6. For
                                                      // an anchor at (400, 260) and content of 120 x 60, x
                                                      // is 400 + 10 - 60 = 350 and y is 260 + 20 + 6 =
                                                      // 286.
                                                      return QPoint(a.x() + 10 - s.width() / 2, a.y() + 20 + 6);
                                                    }},
                                           EdgeCase{"above", PopoverEdge::minY,
                                                    [](const QRect& a, const QSize& s) {
                                                      // Above, the popover's own height comes off too: 260
                                                      // - 6 - 60 = 194, with x still 350.
                                                      return QPoint(a.x() + 10 - s.width() / 2, a.y() - 6 - s.height());
                                                    }},
                                           EdgeCase{"right", PopoverEdge::maxX,
                                                    [](const QRect& a, const QSize& s) {
                                                      // Beside the anchor the centring moves to the
                                                      // vertical: x is 400 + 20 + 6 = 426 and y is 260 +
                                                      // 10 - 30 = 240.
                                                      return QPoint(a.x() + 20 + 6, a.y() + 10 - s.height() / 2);
                                                    }},
                                           EdgeCase{"left", PopoverEdge::minX,
                                                    [](const QRect& a, const QSize& s) {
                                                      // Mirrors the right edge by taking off the full
                                                      // width: 400 - 6 - 120 = 274, with y still 240.
                                                      return QPoint(a.x() - 6 - s.width(), a.y() + 10 - s.height() / 2);
                                                    }}),
                         VorellTest::CaseName());

TEST(ShowPopoverTest, MissingViewOrAnchorShowsNothing) {
  AnchoredWindow place;
  auto* content = fixedContent(QSize(10, 10));

  EXPECT_EQ(showPopover(nullptr, place.anchor, PopoverEdge::maxY), nullptr);
  EXPECT_EQ(showPopover(content, nullptr, PopoverEdge::maxY), nullptr);
  // Neither refused call took the content, so it is freed here.
  delete content;
}

TEST(ShowPopoverTest, GivesTheContentThePopoversTextColours) {
  AnchoredWindow place;
  auto* content = new QWidget;
  auto* label = new QLabel(QStringLiteral("Used lately"), content);
  setTextColor(label, secondaryTextColor());

  // No separate call to adoptPopoverTextColors: showing the popover has to do the recolouring
  // itself.
  QPointer<Popover> popover = showPopover(content, place.anchor, PopoverEdge::maxY);

  EXPECT_EQ(textColorOf(label), &popoverSecondaryTextColor());
  EXPECT_EQ(label->palette().color(QPalette::WindowText), popoverSecondaryTextColor().current());
  popover->close();
}

// How a popover is left.
struct CloseCase {
  const char* name;
  std::function<void(Popover*)> act;
  bool closes;
};

// Sends the press straight to the widget, so the point may be negative or past its size, much as
// an open popup receives presses made outside it. The global position is mapped from the same
// point to keep the two in agreement. No release follows.
void pressAt(QWidget* widget, QPoint local) {
  const QPointF at(local);
  QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &press);
}

class PopoverClosingTest : public ::testing::TestWithParam<CloseCase> {};

TEST_P(PopoverClosingTest, ClosesOnEscapeOrAPressOutsideAndFreesItself) {
  AnchoredWindow place;
  auto* content = new QWidget;
  auto* field = new QLineEdit(content);
  content->setFixedSize(160, 60);
  QPointer<Popover> popover = showPopover(content, place.anchor, PopoverEdge::maxY);
  // A second guarded pointer, to prove that the content goes with the popover instead of being
  // left behind without a parent.
  QPointer<QWidget> shownContent = content;
  // Counts instead of setting a flag, so a closed signal sent twice fails the test.
  int closings = 0;
  QObject::connect(popover.data(), &Popover::closed, [&closings] { ++closings; });
  field->setFocus();

  GetParam().act(popover);
  // Deletion may be left to the event loop, so the loop has to run before the pointers are checked
  // for null.
  VorellTest::runEventsFor(30);

  if (GetParam().closes) {
    EXPECT_EQ(closings, 1);
    EXPECT_TRUE(popover.isNull());
    EXPECT_TRUE(shownContent.isNull());
  } else {
    EXPECT_EQ(closings, 0);
    ASSERT_FALSE(popover.isNull());
    EXPECT_TRUE(popover->isVisible());
    popover->close();
  }
}

// Points are relative to the popover widget, margin included. A press at half the margin is
// therefore inside the widget but left of the face, and it must close the popover just as one at
// (-30, -30) does: the face decides, not the widget's rectangle. The last two cases, a press in
// the middle and a typed letter, must leave it open.
INSTANTIATE_TEST_SUITE_P(
    Cases, PopoverClosingTest,
    ::testing::Values(
        CloseCase{"escapeInAField",
                  [](Popover* p) { VorellTest::pressKey(p->findChild<QLineEdit*>(), Qt::Key_Escape); }, true},
        CloseCase{"pressOutside", [](Popover* p) { pressAt(p, QPoint(-30, -30)); }, true},
        CloseCase{"pressBelowIt", [](Popover* p) { pressAt(p, QPoint(10, p->height() + 5)); }, true},
        CloseCase{"pressOnTheShadowBesideTheFace",
                  [](Popover* p) { pressAt(p, QPoint(Popover::margin / 2, p->height() / 2)); }, true},
        CloseCase{"closedByItsCaller", [](Popover* p) { p->close(); }, true},
        CloseCase{"pressInside", [](Popover* p) { pressAt(p, QPoint(p->width() / 2, p->height() / 2)); }, false},
        CloseCase{"typingInside",
                  [](Popover* p) { VorellTest::pressKey(p->findChild<QLineEdit*>(), Qt::Key_A, QStringLiteral("a")); },
                  false}),
    VorellTest::CaseName());

struct ExplanationCase {
  const char* name;
  QString text;
  bool wraps;
};

class InfoButtonTest : public ::testing::TestWithParam<ExplanationCase> {};

TEST_P(InfoButtonTest, PressShowsTheExplanationBelowInAPopover) {
  AnchoredWindow place;
  auto* info = new InfoButton(GetParam().text, &place.window);
  // Placed by hand because the window has no layout, and the popover's expected position is worked
  // out from this geometry.
  info->setGeometry(200, 40, info->sizeHint().width(), info->sizeHint().height());
  info->show();
  ASSERT_EQ(info->popover(), nullptr);

  VorellTest::clickOn(info);

  QPointer<Popover> popover = info->popover();
  ASSERT_TRUE(popover);
  EXPECT_TRUE(popover->isVisible());
  EXPECT_EQ(popover->anchor(), info);
  EXPECT_EQ(popover->preferredEdge(), PopoverEdge::maxY);
  const QRect infoOnScreen(info->mapToGlobal(QPoint(0, 0)), info->size());
  // QRect::bottom() is the last row inside, one less than y plus height, hence the 1; the 6 is the
  // same gap as in the edge cases. A button 20 high at y 240 has its bottom at 259, so the face
  // starts at 266.
  EXPECT_EQ(popover->faceOnScreen().y(), infoOnScreen.bottom() + 1 + 6);

  auto* label = popover->findChild<QLabel*>(QStringLiteral("explanationText"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), GetParam().text);
  EXPECT_TRUE(label->wordWrap());
  EXPECT_EQ(label->textInteractionFlags(), Qt::NoTextInteraction);
  EXPECT_EQ(label->font(), interfaceFont(false, currentInterfaceLanguage(), 12.5, 0));
  EXPECT_EQ(textColorOf(label), &popoverPrimaryTextColor());
  EXPECT_LE(label->width(), 260);
  const int lineHeight = label->fontMetrics().height();
  if (GetParam().wraps) {
    // More than two line heights means at least three lines. The width check below keeps a long
    // text from passing as a tall, narrow column, while 260 remains the limit.
    EXPECT_GT(label->height(), 2 * lineHeight);
    EXPECT_GT(label->width(), 200);
  } else {
    // A short text has to stay on one line and get its full advance width, even though word wrap
    // is on for it too.
    EXPECT_LT(label->height(), 2 * lineHeight);
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(GetParam().text));
  }
  const QRect onFace(label->mapTo(popover->face(), QPoint(0, 0)), label->size());
  EXPECT_EQ(onFace.left(), 16);
  EXPECT_EQ(onFace.top(), 16);
  // QRect::right() is the last column inside, so one more comes off. With a label 260 wide at 16
  // on a face 292 wide, right() is 275 and 292 - 275 - 1 = 16.
  EXPECT_EQ(popover->face()->width() - onFace.right() - 1, 16);
  EXPECT_EQ(popover->face()->height() - onFace.bottom() - 1, 16);
  popover->close();
}

// The Chinese text contains no spaces, so it must wrap between characters where the English one
// can break at words.
INSTANTIATE_TEST_SUITE_P(
    Cases, InfoButtonTest,
    ::testing::Values(
        ExplanationCase{"short", QStringLiteral("Saved beside the picture."), false},
        ExplanationCase{"long",
                        QStringLiteral("Pictures and videos are saved in this folder. Marks and cuts are kept in small "
                                       "files beside each capture, so the captures themselves never change."),
                        true},
        ExplanationCase{"chinese",
                        QString::fromUtf8("截圖與錄影會存放在這個資料夾。標記與剪輯另存於每份截圖旁的小檔案，"
                                          "截圖本身永遠不會改變；複製整個資料夾就會帶著所有編輯。"),
                        true}),
    VorellTest::CaseName());

TEST(InfoButtonTest, ShowsTheInfoSymbolWithItsExplanationAsTip) {
  InfoButton info(QStringLiteral("Explains"));

  ASSERT_TRUE(info.image().has_value());
  EXPECT_DOUBLE_EQ(info.image()->side, 17);
  EXPECT_TRUE(info.image()->isTemplate);
  EXPECT_EQ(info.toolTip(), QStringLiteral("Explains"));
  EXPECT_EQ(info.accessibleDescription(), QStringLiteral("Explains"));
  EXPECT_EQ(info.objectName(), QStringLiteral("infoButton"));
  const QImage drawn = VorellTest::renderedAlone(&info);
  // The accent colour shows somewhere in the symbol.
  bool accent = false;
  const QColor tint = accentColor().current();
  // The extra condition in both loops stops the search at the first match.
  for (int y = 0; y < drawn.height() && !accent; ++y) {
    for (int x = 0; x < drawn.width() && !accent; ++x) {
      const QColor pixel = drawn.pixelColor(x, y);
      // Smoothed edges blend the tint with what lies behind, so a pixel must be fully opaque to
      // count. Each channel may be off by up to 2 for rounding: 102 against 100 passes, 103 does
      // not.
      accent = pixel.alpha() == 255 && std::abs(pixel.red() - tint.red()) < 3 &&
               std::abs(pixel.green() - tint.green()) < 3 && std::abs(pixel.blue() - tint.blue()) < 3;
    }
  }
  EXPECT_TRUE(accent);
}

}  // namespace
