/*
 * Checks the colour palette panel through its live widgets: which sections appear, which colours
 * the swatches carry, what a click or a typed code reports, and where the pieces sit. Each panel
 * is built from recent colours, an optional custom colour, a typing flag and a pick callback, and
 * its swatches and titles are then found by object name. Picks are gathered by the callback in a
 * local vector, which is declared before the panel so that it outlives it. Tests that click, type
 * or measure positions show the panel first.
 */
#include "VorellApp/Interface/PalettePanel.h"

#include "tests/Support/CaseName.h"
#include "VorellApp/Interface/ColorSwatch.h"
#include "VorellApp/Interface/GlassField.h"
#include "VorellApp/Interface/SystemBeep.h"
#include "tests/VorellApp/KitTestSupport.h"
#include "VorellCore/Marks/ColorPalette.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace Vorell;

namespace {

// Dereferences the parsed result unchecked, so the text must be a code that parses, such as
// "#1E88E5".
RGBAColor code(const char* text) {
  return *ColorPalette::colorFromHex(text);
}

// The search goes through nested children and keeps their order, so tests that compare by index
// also check the order in which the panel holds its swatches. The panel still owns them.
std::vector<ColorSwatch*> swatchesNamed(const PalettePanel& panel, const char* name) {
  const auto found = panel.findChildren<ColorSwatch*>(QString::fromLatin1(name));
  return {found.begin(), found.end()};
}

QStringList titles(const PalettePanel& panel) {
  QStringList texts;
  for (auto* label : panel.findChildren<QLabel*>(QStringLiteral("paletteSectionTitle"))) texts << label->text();
  return texts;
}

struct SectionCase {
  const char* name;
  std::vector<RGBAColor> recent;
  // Goes to the constructor and also decides whether a code field is expected at all.
  bool typing;
  QStringList titles;
};

class PaletteSectionsTest : public ::testing::TestWithParam<SectionCase> {};

TEST_P(PaletteSectionsTest, ShowsTheColoursUsedLatelyOnlyWhenThereAreAnyAndTheCodeOnlyWhenTyping) {
  // The expected titles are English, so the language is pinned before the panel is built.
  InterfaceLanguageOverride english(InterfaceLanguage::english);

  PalettePanel panel(GetParam().recent, std::nullopt, GetParam().typing, nullptr);

  EXPECT_EQ(titles(panel), GetParam().titles);
  const auto recent = swatchesNamed(panel, "recentSwatch");
  // Stops the test on a mismatch, because the loop below indexes both vectors with the same
  // counter.
  ASSERT_EQ(recent.size(), GetParam().recent.size());
  for (std::size_t index = 0; index < recent.size(); ++index) {
    EXPECT_EQ(recent[index]->color(), GetParam().recent[index]) << index;
    EXPECT_EQ(recent[index]->size(), QSize(24, 24));
  }
  EXPECT_EQ(panel.codeField() != nullptr, GetParam().typing);
}

// An empty recent list drops "Used lately" and a false typing flag drops "Color code"; "Palette"
// stays in all three cases.
INSTANTIATE_TEST_SUITE_P(
    Panels, PaletteSectionsTest,
    ::testing::Values(
        SectionCase{"nothingUsedLately", {}, true, {"Palette", "Color code"}},
        SectionCase{
            "twoUsedLately", {code("#123456"), code("#ABCDEF")}, true, {"Used lately", "Palette", "Color code"}},
        SectionCase{"drawingOnTheScreenTypesNoCode", {code("#123456")}, false, {"Used lately", "Palette"}}),
    VorellTest::CaseName{});

TEST(PalettePanelTest, TheGridHoldsTheFourRowsOfEightInOrderWithTheirCodes) {
  PalettePanel panel({}, std::nullopt, true, nullptr);

  const auto grid = swatchesNamed(panel, "gridSwatch");

  // Laid end to end, the rows give each grid index its place: index 11 is 8 + 3, the fourth colour
  // of the second row.
  std::vector<RGBAColor> expected;
  for (const auto& row : ColorPalette::swatchRows()) expected.insert(expected.end(), row.begin(), row.end());
  ASSERT_EQ(grid.size(), 32u);
  for (std::size_t index = 0; index < grid.size(); ++index) EXPECT_EQ(grid[index]->color(), expected[index]) << index;
  EXPECT_EQ(grid.front()->accessibleName(), QStringLiteral("#E53935"));
  EXPECT_EQ(grid.front()->size(), QSize(24, 24));
}

TEST(PalettePanelTest, MarksTheCustomColourWhereverItAppears) {
  const RGBAColor gridBlue = code("#1E88E5");

  // The blue is a recent colour, a grid colour and the custom colour at once, so one mark is
  // expected in each section.
  PalettePanel panel({code("#123456"), gridBlue}, gridBlue, true, nullptr);

  std::vector<bool> recentChosen;
  for (auto* swatch : swatchesNamed(panel, "recentSwatch")) recentChosen.push_back(swatch->isChosen());
  int gridChosen = 0;
  for (auto* swatch : swatchesNamed(panel, "gridSwatch")) {
    if (swatch->isChosen()) {
      ++gridChosen;
      EXPECT_EQ(swatch->color(), gridBlue);
    }
  }
  EXPECT_EQ(recentChosen, (std::vector<bool>{false, true}));
  EXPECT_EQ(gridChosen, 1);
}

TEST(PalettePanelTest, APressedSwatchReportsItsColour) {
  std::vector<RGBAColor> picked;
  PalettePanel panel({code("#123456")}, std::nullopt, false,
                     [&picked](const RGBAColor& color) { picked.push_back(color); });
  panel.show();

  // Index 3 is still in the first row of eight, hence swatchRows()[0][3] below. The grid is
  // clicked before the recent swatch, and the picks must come in that order.
  VorellTest::clickOn(swatchesNamed(panel, "gridSwatch")[3]);
  VorellTest::clickOn(swatchesNamed(panel, "recentSwatch")[0]);

  EXPECT_EQ(picked, (std::vector<RGBAColor>{ColorPalette::swatchRows()[0][3], code("#123456")}));
}

// Sends one key press per character, so the field passes through each shorter text: "12345" is
// "123" on its way.
void type(QLineEdit* field, const QString& text) {
  for (QChar character : text) VorellTest::pressKey(field, Qt::Key_unknown, QString(character));
}

struct CodeCase {
  const char* name;
  const char* typed;
  // The code whose colour is expected, or nullopt when the typed text must not parse.
  std::optional<const char*> preview;
};

class ColorCodeTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(ColorCodeTest, PreviewsWhatParsesAndPicksItOnReturnElseBeeps) {
  std::vector<RGBAColor> picked;
  PalettePanel panel({}, std::nullopt, true, [&picked](const RGBAColor& color) { picked.push_back(color); });
  panel.show();
  QLineEdit* field = panel.codeField()->field();
  field->setFocus();
  // Beeps are compared as a difference, so those of earlier tests do not count.
  const auto beepsBefore = systemBeepCount();

  type(field, QString::fromLatin1(GetParam().typed));
  // Read before Return is pressed, so the checks are about typing alone.
  const bool previewShown = panel.preview()->isVisible();
  const RGBAColor previewColor = panel.preview()->color();
  VorellTest::pressKey(field, Qt::Key_Return, QStringLiteral("\r"));

  EXPECT_EQ(field->text(), QString::fromLatin1(GetParam().typed));
  if (GetParam().preview) {
    const RGBAColor expected = code(*GetParam().preview);
    EXPECT_TRUE(previewShown);
    EXPECT_EQ(previewColor, expected);
    EXPECT_EQ(picked, std::vector<RGBAColor>{expected});
    EXPECT_EQ(systemBeepCount(), beepsBefore);
  } else {
    EXPECT_FALSE(previewShown);
    EXPECT_TRUE(picked.empty());
    EXPECT_EQ(systemBeepCount(), beepsBefore + 1);
  }
}

// A three-digit code doubles each digit, so "f0a" becomes "#FF00AA"; the hash may be left out and
// lower case is accepted.
INSTANTIATE_TEST_SUITE_P(Codes, ColorCodeTest,
                         ::testing::Values(CodeCase{"threeDigits", "f0a", "#FF00AA"},
                                           CodeCase{"sixDigitsWithHash", "#1e88e5", "#1E88E5"},
                                           CodeCase{"fiveDigits", "12345", std::nullopt},
                                           CodeCase{"notHex", "#GG0000", std::nullopt}),
                         VorellTest::CaseName{});

TEST(ColorCodeTest, ThePreviewHidesAgainWhenTheCodeStopsParsing) {
  PalettePanel panel({}, std::nullopt, true, nullptr);
  panel.show();
  QLineEdit* field = panel.codeField()->field();
  // Taken before the preview first appears, to prove that showing and hiding it leaves the panel's
  // size alone.
  const QSize sizeBefore = panel.size();

  type(field, QStringLiteral("abc"));
  const bool shownAtThree = panel.preview()->isVisible();
  // Makes the text "abcd", and four digits are no code.
  type(field, QStringLiteral("d"));

  EXPECT_TRUE(shownAtThree);
  EXPECT_FALSE(panel.preview()->isVisible());
  EXPECT_EQ(panel.size(), sizeBefore);
}

TEST(PalettePanelTest, SectionTitlesStandTenPointsBelowWhatIsAboveThem) {
  PalettePanel panel({code("#123456")}, std::nullopt, true, nullptr);
  panel.show();
  const auto titleLabels = panel.findChildren<QLabel*>(QStringLiteral("paletteSectionTitle"));
  const auto recent = swatchesNamed(panel, "recentSwatch");
  const auto grid = swatchesNamed(panel, "gridSwatch");
  ASSERT_EQ(titleLabels.size(), 3);
  // A widget's own position is relative to its parent, so each one is mapped to the panel before
  // comparing.
  auto top = [&panel](QWidget* view) { return view->mapTo(&panel, QPoint(0, 0)).y(); };
  // Gives the first row below the widget, so top minus bottom is the exact gap: a title at 12 that
  // is 15 high ends at 27, and a swatch 6 below it starts at 33.
  auto bottom = [&top](QWidget* view) { return top(view) + view->height(); };

  EXPECT_EQ(top(titleLabels[0]), 12);
  EXPECT_EQ(top(recent[0]) - bottom(titleLabels[0]), 6);
  EXPECT_EQ(top(titleLabels[1]) - bottom(recent[0]), 10);
  EXPECT_EQ(top(grid[0]) - bottom(titleLabels[1]), 6);
  // With eight swatches to a row, grid[8] stands directly under grid[0].
  EXPECT_EQ(top(grid[8]) - bottom(grid[0]), 6);
  EXPECT_EQ(grid[1]->mapTo(&panel, QPoint(0, 0)).x() - grid[0]->mapTo(&panel, QPoint(0, 0)).x(), 24 + 3);
  EXPECT_EQ(grid[0]->mapTo(&panel, QPoint(0, 0)).x(), 12);
  EXPECT_EQ(panel.height() - bottom(panel.codeField()), 12);
}

}  // namespace
