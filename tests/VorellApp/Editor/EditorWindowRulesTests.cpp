/*
 * Pins the editor's sizing, picking and wording rules by calling static functions, without
 * building a window. Most are tables of inputs with expected results, where borderline values such
 * as ties, halves and missing inputs carry the meaning. A change to one of these rules shows up
 * here as a wrong number, apart from the behaviour of the live window.
 */
#include "VorellApp/Editor/EditorWindowController.h"

#include <gtest/gtest.h>

using namespace Vorell;
using Controls = EditorToolBar::ToolControls;
using Tool = CanvasTool;

// The figures fit an allowance of 60% of the screen's width and 62% of its height, against the
// picture plus 260 by 150. For 1440 by 900 that is 864 by 558, below 1260 by 750. Width is raised
// to 720 even past the allowance (1024 gives 614), while height is raised to 480 only as far as
// the allowance goes, so 600 stays at 372.
TEST(EditorWindowRules, DefaultContentSizeFollowsScreenAndPicture) {
  struct Case {
    std::optional<QSizeF> screen;
    std::optional<QSizeF> picture;
    QSizeF expected;
  };
  const Case cases[] = {
      // min(864, 1260) by min(558, 750).
      {QSizeF(1440, 900), QSizeF(1000, 600), QSizeF(864, 558)},
      // A small screen keeps 720 of width; its height is not raised to 480.
      {QSizeF(1024, 600), QSizeF(1000, 600), QSizeF(720, 372)},
      {QSizeF(1024, 600), QSizeF(100, 100), QSizeF(720, 372)},
      // A small picture on a large screen: 720 by 480 at least.
      {QSizeF(2560, 1440), QSizeF(200, 100), QSizeF(720, 480)},
      // Nothing on show counts as 960 by 540.
      {QSizeF(2560, 1440), std::nullopt, QSizeF(1220, 690)},
      // No screen: the allowance is 768 by 496.
      {std::nullopt, QSizeF(1000, 600), QSizeF(768, 496)},
  };
  for (const Case& c : cases) {
    // QSizeF compares approximately, so rounding in products such as 900 × 0.62 does not fail a
    // case.
    EXPECT_EQ(EditorWindowFrame::defaultContentSize(c.screen, c.picture), c.expected)
        << c.expected.width() << " × " << c.expected.height();
  }
}

// No nearest match here, unlike text sizes: 4.01 gives no index, so the picker shows no choice
// rather than a wrong one.
TEST(EditorWindowRules, WidthPickerSelectsOnlyAnExactWidth) {
  EXPECT_EQ(EditorToolBar::widthChoiceIndex(2), 0);
  EXPECT_EQ(EditorToolBar::widthChoiceIndex(4), 1);
  EXPECT_EQ(EditorToolBar::widthChoiceIndex(8), 2);
  EXPECT_EQ(EditorToolBar::widthChoiceIndex(5), std::nullopt);
  EXPECT_EQ(EditorToolBar::widthChoiceIndex(4.01), std::nullopt);
}

// 14 lies 2 from both 12 and 16 and goes to 12, while 14.5 is nearer 16. Likewise 60 is 12 from
// both 48 and 72 and goes to 48, but 61 goes to 72. Values beyond the ends take the end: 10 gives
// 12 and 1000 gives 96, so the index is valid for every size.
TEST(EditorWindowRules, TextSizeIsTheNearestWithTiesToTheSmaller) {
  const std::pair<double, double> cases[] = {{24, 20},   {100, 96}, {10, 12}, {20, 20},  {14, 12},
                                             {14.5, 16}, {60, 48},  {61, 72}, {1000, 96}};
  for (const auto& [size, shown] : cases) {
    const int index = EditorToolBar::textSizeIndex(size);
    EXPECT_EQ(EditorToolBar::textSizes[static_cast<std::size_t>(index)], shown) << size;
  }
}

// The order of the questions shows where two answers could apply. Step with the fourth field set
// gives hiding, not numbering, so hiding is asked first. With the first field false even blur
// falls back to marking.
TEST(EditorWindowRules, ToolControlsFirstMatchWins) {
  struct Case {
    EditorToolBar::ToolSituation situation;
    Controls expected;
  };
  const Case cases[] = {
      {{false, Tool::blur, false, false, false}, Controls::marking},
      {{true, Tool::blur, true, false, false}, Controls::hiding},
      {{true, Tool::crop, false, false, false}, Controls::cropping},
      // A locked canvas never shows the crop buttons.
      {{true, Tool::crop, true, false, false}, Controls::marking},
      {{true, Tool::select, false, true, false}, Controls::hiding},
      {{true, Tool::step, false, true, false}, Controls::hiding},
      {{true, Tool::step, false, false, false}, Controls::numbering},
      {{true, Tool::select, false, false, true}, Controls::numbering},
      {{true, Tool::arrow, false, false, false}, Controls::marking},
      {{true, Tool::text, false, false, false}, Controls::marking},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EditorToolBar::toolControlsFor(c.situation), c.expected)
        << canvasToolCaseName(c.situation.tool) << " locked " << c.situation.locked;
  }
}

// The size is multiplied by the scale before rounding: 100.25 × 2 is 200.5 and reads 201. Rounding
// halves to even would give 200 here and 0 for the 0.5 case.
TEST(EditorWindowRules, ReadoutRoundsPixelsHalfAwayFromZero) {
  // 2880 × 1800 pixels at scale 2, cropped to 100.25 × 50.5 points.
  EXPECT_EQ(EditorReadoutStrip::readoutText(QSizeF(100.25, 50.5), 2), QStringLiteral("201 × 101 px"));
  EXPECT_EQ(EditorReadoutStrip::readoutText(QSizeF(1440, 900), 1), QStringLiteral("1440 × 900 px"));
  EXPECT_EQ(EditorReadoutStrip::readoutText(QSizeF(0.5, 1.49), 1), QStringLiteral("1 × 1 px"));
}

// Eraser is a CanvasTool without a place in the bar, so code that walks the bar's tools must not
// expect it. The order is pinned at the first, third and last places.
TEST(EditorWindowRules, BarListsTenToolsWithTipsAndNoEraser) {
  const auto tips = EditorToolBar::toolTipList();
  ASSERT_EQ(tips.size(), 10u);
  EXPECT_EQ(tips.front().first, Tool::select);
  EXPECT_EQ(tips[2].first, Tool::step);
  EXPECT_EQ(tips.back().first, Tool::crop);
  for (const auto& [tool, tip] : tips) {
    EXPECT_NE(tool, Tool::eraser);
    EXPECT_FALSE(tip.isEmpty()) << canvasToolCaseName(tool);
  }
}
