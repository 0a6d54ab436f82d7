/*
 * Exercises four small controls on their own: key caps, an icon badge, a symbol button and a
 * choice menu. Each is built directly and then asked for its public state or its child widgets, so
 * the numbers here are the sizes and texts the rest of the interface can rely on. The table-driven
 * parts pair an input with what must come out, and a generator shared by the suites turns each row
 * into a test name. Where a control takes a handler, the handler writes into a local variable,
 * which must therefore outlive the control.
 */
#include "tests/Support/CaseName.h"
#include "VorellApp/Interface/ChoiceMenu.h"
#include "VorellApp/Interface/IconBadge.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellApp/Interface/KeyCaps.h"
#include "VorellApp/Interface/SymbolButton.h"
#include "VorellCore/Keys/KeyCombo.h"
#include "tests/VorellApp/KitTestSupport.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QLabel>

#include <gtest/gtest.h>

#include <vector>

using namespace Vorell;

namespace {

struct KeyNamesCase {
  const char* name;
  QString text;
  QStringList caps;
};

class KeyNamesTest : public ::testing::TestWithParam<KeyNamesCase> {};

TEST_P(KeyNamesTest, GivesOneCapPerModifierAndOneForTheKey) {
  EXPECT_EQ(KeyCaps::keyNames(GetParam().text), GetParam().caps);
}

// A plus sign both separates and can be the key: "Ctrl++" gives "Ctrl" and "+", while "Shift+" has
// no key after its separator and stays one cap. The glyph row keeps its order but swaps meaning:
// U+2318 becomes Ctrl and U+2303 becomes Super.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyNamesTest,
    ::testing::Values(
        KeyNamesCase{"empty", QString(), {}},
        KeyNamesCase{"everyModifier", QStringLiteral("Ctrl+Alt+Shift+Super+A"), {"Ctrl", "Alt", "Shift", "Super", "A"}},
        KeyNamesCase{"spaceTrimmed", QStringLiteral("Shift+Ctrl+ 5"), {"Shift", "Ctrl", "5"}},
        KeyNamesCase{"longKeyNameIsOneCap", QStringLiteral("Alt+Page Down"), {"Alt", "Page Down"}},
        KeyNamesCase{"plusKey", QStringLiteral("Ctrl++"), {"Ctrl", "+"}},
        KeyNamesCase{"modifierWordAloneIsTheKey", QStringLiteral("Shift+"), {"Shift+"}},
        KeyNamesCase{"glyphsBecomeLinuxNames",
                     QString::fromUtf8("\u2303\u2325\u21E7\u2318A"),
                     {"Super", "Alt", "Shift", "Ctrl", "A"}}),
    VorellTest::CaseName());

TEST(KeyCapsTest, ShowsTheLinuxNamesOfAStoredCombination) {
  KeyCombo combo;
  combo.keyCode = 0;  // A
  combo.modifiers = KeyCombo::Modifiers::ctrl | KeyCombo::Modifiers::shift;
  KeyCaps caps(QString::fromStdString(combo.displayText()));
  // The widget is never shown, so it gets its size by hand before the caps are measured.
  caps.adjustSize();

  QStringList shown;
  // The names are gathered in child order, so the comparison also checks the order of the caps.
  for (auto* label : caps.findChildren<QLabel*>(QStringLiteral("keyCapName"))) shown << label->text();
  EXPECT_EQ(shown, (QStringList{"Ctrl", "Shift", "A"}));
  for (const QString& text : shown) {
    for (QChar glyph : {QChar(0x2318), QChar(0x2325), QChar(0x2303), QChar(0x21E7)}) EXPECT_FALSE(text.contains(glyph));
  }
  for (auto* cap : caps.findChildren<QWidget*>(QStringLiteral("keyCap"))) {
    EXPECT_EQ(cap->height(), 22);
    // One letter gives a cap at least as wide as it is high; longer names may widen it.
    EXPECT_GE(cap->width(), 22);
  }
}

TEST(KeyCapsTest, CapsInACrowdedRowKeepTheirWholeNames) {
  QWidget window;
  auto* row = new QHBoxLayout(&window);
  // Adding the caps to the row hands them to the window, which deletes them when it leaves scope.
  auto* caps = new KeyCaps(QStringLiteral("Ctrl+Alt+Page Down"));
  row->addWidget(caps);
  row->addWidget(new QLabel(QStringLiteral("A neighbour that wants a great deal of the row's room")));
  window.resize(120, 40);
  window.show();

  for (auto* label : caps->findChildren<QLabel*>(QStringLiteral("keyCapName"))) {
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << label->text().toStdString();
    // The cap adds 12 pixels to its label's width, so a label 30 wide sits in a cap 42 wide.
    EXPECT_EQ(label->parentWidget()->width(), label->width() + 12) << label->text().toStdString();
  }
}

struct BadgeCase {
  const char* name;
  double size;
  double radius;
  double glyph;
  double ownArtSide;
};

class IconBadgeTest : public ::testing::TestWithParam<BadgeCase> {};

TEST_P(IconBadgeTest, ScalesCornerAndGlyphWithItsSize) {
  IconBadge badge("vorell.back", accentColor(), GetParam().size);
  EXPECT_EQ(badge.size(), QSize(static_cast<int>(GetParam().size), static_cast<int>(GetParam().size)));
  EXPECT_DOUBLE_EQ(badge.cornerRadius(), GetParam().radius);
  EXPECT_DOUBLE_EQ(badge.glyphSize(), GetParam().glyph);
  ASSERT_TRUE(badge.image());
  EXPECT_DOUBLE_EQ(badge.image()->side, GetParam().ownArtSide);
}

// Corner and glyph double with the size, but the art's side goes from 16 to 31. Both fit 1.3 times
// the glyph, rounded: 15.6 to 16 and 31.2 to 31.
INSTANTIATE_TEST_SUITE_P(Cases, IconBadgeTest,
                         ::testing::Values(BadgeCase{"settingsRow", 26, 7, 12, 16},
                                           BadgeCase{"welcomePage", 52, 14, 24, 31}),
                         VorellTest::CaseName());

TEST(IconBadgeTest, UnknownSymbolLeavesTheBadgeEmpty) {
  IconBadge badge("vorell.no-such-symbol-anywhere", accentColor(), 26);
  EXPECT_FALSE(badge.image());
  // Rendering must still work when there is no image to draw.
  EXPECT_FALSE(VorellTest::renderedAlone(&badge).isNull());
}

TEST(SymbolButtonTest, PressingCallsTheHandler) {
  int presses = 0;
  SymbolButton button("vorell.back", std::nullopt, std::nullopt, QStringLiteral("Back"), 13, 0.3, [&] { ++presses; });
  button.resize(button.sizeHint());
  VorellTest::clickOn(&button);
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(button.toolTip(), QStringLiteral("Back"));
  // Without words the style falls back to the symbol alone, and the tooltip carries the name.
  EXPECT_EQ(button.toolButtonStyle(), Qt::ToolButtonIconOnly);
  ASSERT_TRUE(button.image());
  EXPECT_DOUBLE_EQ(button.image()->side, 17);  // 1.3 x 13 rounded
}

TEST(SymbolButtonTest, WordsStandBesideTheSymbolAfterASpace) {
  SymbolButton button("vorell.back", QStringLiteral("Back"), accentColor(), QStringLiteral("Go back"), 12, 0.3, {});
  // The gap is part of the text itself, so text() returns the leading space too.
  EXPECT_EQ(button.text(), QStringLiteral(" Back"));
  EXPECT_EQ(button.toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
  VorellTest::clickOn(&button);  // no handler: nothing happens
}

struct ChoiceCase {
  const char* name;
  int selected;
  int shown;
};

class ChoiceMenuTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChoiceMenuTest, ShowsTheSelectedItemAndReportsOnlyTheUsersChoice) {
  std::vector<int> reported;
  ChoiceMenu menu({"PNG", "JPEG", "HEIF"}, GetParam().selected, [&](int index) { reported.push_back(index); });
  EXPECT_EQ(menu.currentIndex(), GetParam().shown);
  // Setting the first selection while building the menu must not count as a choice.
  EXPECT_TRUE(reported.empty());

  menu.setCurrentIndex(1);  // the program's change is not a choice
  EXPECT_TRUE(reported.empty());
  emit menu.activated(2);
  EXPECT_EQ(reported, std::vector<int>{2});
}

// Index 7 of three items shows as -1, the same as no selection, rather than the nearest item.
INSTANTIATE_TEST_SUITE_P(Cases, ChoiceMenuTest,
                         ::testing::Values(ChoiceCase{"first", 0, 0}, ChoiceCase{"last", 2, 2},
                                           ChoiceCase{"none", -1, -1}, ChoiceCase{"outOfRange", 7, -1}),
                         VorellTest::CaseName());

TEST(ChoiceMenuTest, ChoosingFromThePopupReportsTheIndex) {
  std::vector<int> reported;
  ChoiceMenu menu({"PNG", "JPEG", "HEIF"}, 0, [&](int index) { reported.push_back(index); });
  menu.show();
  menu.setFocus();
  // Down steps from item 0 to item 1 and counts as the user's choice, so 1 is reported once.
  VorellTest::pressKey(&menu, Qt::Key_Down);
  EXPECT_EQ(reported, std::vector<int>{1});
}

}  // namespace
