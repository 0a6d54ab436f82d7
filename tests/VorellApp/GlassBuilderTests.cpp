/*
 * Checks the builders that set plain widgets on glass: strips, bars, settings sections, sheets and
 * dividers, and the helper that squares two lengths. A layout test hands fresh widgets to a
 * builder, shows the result so that Qt's layouts give out their places, and reads those places
 * back in the coordinates of the outer widget. The widgets end up as descendants of what the
 * builder returns, so the one unique_ptr on the outside frees them all. Expected places are added
 * up from the insets and gaps of each table row.
 */
#include "tests/Support/CaseName.h"
#include "VorellApp/Interface/GlassBuilders.h"
#include "VorellApp/Interface/GlassFill.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Interface/InfoButton.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellApp/Interface/SheetFill.h"
#include "VorellApp/Interface/TextColors.h"
#include "VorellApp/Interface/TitleBand.h"
#include "tests/VorellApp/KitTestSupport.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Vorell;

namespace {

QWidget* block(int width, int height) {
  auto* view = new QWidget;
  view->setFixedSize(width, height);
  return view;
}

// The view must lie somewhere below the ancestor, as mapTo asks. The QRect counts whole pixels, so
// right() and bottom() name the last pixel inside, and the first free one is at + 1.
QRect placeIn(const QWidget* view, const QWidget* ancestor) {
  return QRect(view->mapTo(ancestor, QPoint(0, 0)), view->size());
}

struct StripCase {
  const char* name;
  int views;
  int spacing;
  int sideInset;
};

class GlassStripTest : public ::testing::TestWithParam<StripCase> {};

TEST_P(GlassStripTest, RowsTheViewsOnA32PointRoundedGlass) {
  const StripCase& row = GetParam();
  std::vector<QWidget*> views;
  // Each view is 10 wider than the one before (20, 30, 40), so views in the wrong order would miss
  // their expected left edges.
  for (int index = 0; index < row.views; ++index) views.push_back(block(20 + 10 * index, 20));

  std::unique_ptr<GlassPiece> strip(makeGlassStrip(views, row.spacing, row.sideInset));
  // The layout hands out places when the strip is shown; read earlier, the positions below would
  // not be settled.
  strip->show();

  EXPECT_EQ(strip->height(), 32);
  EXPECT_FALSE(strip->isClear());
  EXPECT_DOUBLE_EQ(strip->cornerRadius(), 16);
  auto* fill = qobject_cast<GlassFill*>(strip->contentView());
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(fill->cornerRadius(), std::optional<double>(16));
  // Compares the colour's variants and not just the current one, so the fill has to match in every
  // appearance the colour knows.
  EXPECT_EQ(fill->color().variants(), glassFillColor().variants());
  EXPECT_EQ(fill->size(), strip->size());
  int expectedLeft = row.sideInset;
  for (QWidget* view : views) {
    const QRect at = placeIn(view, strip.get());
    EXPECT_EQ(at.left(), expectedLeft);
    // A view 20 high centred in 32 covers rows 6 to 25, and QRect halves 31 down to 15.
    EXPECT_EQ(at.center().y(), 15);
    expectedLeft = at.right() + 1 + row.spacing;
  }
  // The loop leaves one spacing too many after the last view, so it is taken off before the
  // closing inset. For "buttons" the left edges are 6, 30 and 64, the loop ends at 108, and the
  // width is 108 - 4 + 6 = 110.
  EXPECT_EQ(strip->width(), expectedLeft - row.spacing + row.sideInset);
}

INSTANTIATE_TEST_SUITE_P(Cases, GlassStripTest,
                         ::testing::Values(StripCase{"fieldMetrics", 1, 6, 12}, StripCase{"buttons", 3, 4, 6},
                                           StripCase{"flush", 2, 0, 0}),
                         VorellTest::CaseName());

struct BarCase {
  const char* name;
  bool dragsWindow;
  int top;
  int leading;
  int bottom;
  int trailing;
  Qt::LayoutDirection direction;
};

class GlassBarTest : public ::testing::TestWithParam<BarCase> {};

TEST_P(GlassBarTest, PutsTheRowAtItsInsets) {
  const BarCase& row = GetParam();
  auto* rowView = new QWidget;
  auto* rowLayout = new QHBoxLayout(rowView);
  // Margins that the builder has to clear; left in place, they would add 9 to each inset and make
  // the row 50 high instead of 32.
  rowLayout->setContentsMargins(9, 9, 9, 9);
  rowLayout->addWidget(block(40, 32));
  rowLayout->addWidget(block(40, 32));

  std::unique_ptr<QWidget> bar(makeGlassBar(rowView, row.dragsWindow, row.top, row.leading, row.bottom, row.trailing));
  // Set before the bar is shown, so the row is placed for this direction from the start.
  bar->setLayoutDirection(row.direction);
  bar->resize(300, bar->sizeHint().height());
  bar->show();

  EXPECT_EQ(qobject_cast<TitleBand*>(bar.get()) != nullptr, row.dragsWindow);
  EXPECT_EQ(rowLayout->contentsMargins(), QMargins(0, 0, 0, 0));
  const QRect at = placeIn(rowView, bar.get());
  // Leading and trailing follow the reading direction. In "unevenRightToLeft" the leading 20 ends
  // up on the right and the trailing 4 on the left, leaving the row 276 of the 300 points.
  const int left = row.direction == Qt::LeftToRight ? row.leading : row.trailing;
  const int right = row.direction == Qt::LeftToRight ? row.trailing : row.leading;
  EXPECT_EQ(at.top(), row.top);
  // bottom() is the row's last pixel, hence the - 1. With insets 2 and 8 the bar is 42 high, the
  // row ends at 33, and 42 - 33 - 1 gives 8.
  EXPECT_EQ(bar->height() - at.bottom() - 1, row.bottom);
  EXPECT_EQ(at.left(), left);
  EXPECT_EQ(bar->width() - at.right() - 1, right);
  EXPECT_EQ(at.height(), 32);
}

INSTANTIATE_TEST_SUITE_P(Cases, GlassBarTest,
                         ::testing::Values(BarCase{"evenTen", false, 10, 10, 10, 10, Qt::LeftToRight},
                                           BarCase{"dragsTenTwelve", true, 10, 12, 10, 12, Qt::LeftToRight},
                                           BarCase{"sixFourteen", false, 6, 14, 6, 14, Qt::LeftToRight},
                                           BarCase{"unevenRightToLeft", true, 2, 20, 8, 4, Qt::RightToLeft}),
                         VorellTest::CaseName());

struct SectionCase {
  const char* name;
  int rows;
  // No value means that the section gets no info button at all, not one with empty words.
  std::optional<QString> explanation;
};

class SettingsSectionTest : public ::testing::TestWithParam<SectionCase> {};

TEST_P(SettingsSectionTest, HeadsACardOfFullWidthRows) {
  const SectionCase& row = GetParam();
  std::vector<QWidget*> rows;
  for (int index = 0; index < row.rows; ++index) {
    auto* line = new QLabel(QStringLiteral("Row %1").arg(index));
    line->setFixedHeight(24);
    // A row that would keep its own width fills the card all the same.
    if (index == 0) line->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    rows.push_back(line);
  }

  std::unique_ptr<QWidget> section(makeSettingsSection(QStringLiteral("Capture"), rows, row.explanation));
  section->resize(420, section->sizeHint().height());
  section->show();

  // The heading and the card are found by object name, so renaming them in the builder breaks
  // these lookups.
  auto* heading = section->findChild<QLabel*>(QStringLiteral("settingsHeading"));
  auto* card = section->findChild<GlassPiece*>(QStringLiteral("settingsCard"));
  ASSERT_NE(heading, nullptr);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(heading->text(), QStringLiteral("Capture"));
  EXPECT_EQ(heading->font(), interfaceFont(false, currentInterfaceLanguage(), 12, 0.3));
  // Compares addresses: the label must be tied to the shared colour object itself, not to a colour
  // that happens to look the same.
  EXPECT_EQ(textColorOf(heading), &secondaryTextColor());
  EXPECT_DOUBLE_EQ(card->cornerRadius(), 16);
  EXPECT_FALSE(card->isClear());

  auto* info = section->findChild<InfoButton*>();
  if (row.explanation) {
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->explanation(), *row.explanation);
    // right() + 1 is the first pixel after the heading, and 6 is the gap before the button.
    EXPECT_EQ(placeIn(info, section.get()).left(), placeIn(heading, section.get()).right() + 1 + 6);
  } else {
    EXPECT_EQ(info, nullptr);
  }

  const QRect headingAt = placeIn(heading, section.get());
  const QRect cardAt = placeIn(card, section.get());
  EXPECT_EQ(headingAt.left(), 0);
  EXPECT_GE(cardAt.top(), headingAt.bottom() + 1 + 6);
  EXPECT_EQ(cardAt.left(), 0);
  EXPECT_EQ(cardAt.width(), section->width());
  // The running top starts at the card's upper inset and grows by a row's height and a gap of 12.
  // Three rows of 24 stand at 14, 50 and 86.
  int expectedTop = 14;
  for (QWidget* line : rows) {
    const QRect at = placeIn(line, card);
    EXPECT_EQ(at.top(), expectedTop);
    EXPECT_EQ(at.left(), 16);
    EXPECT_EQ(at.width(), card->width() - 32);
    expectedTop = at.bottom() + 1 + 12;
  }
  // Takes back the gap added after the last row, then adds the lower inset: for three rows 122 -
  // 12 + 14 = 124.
  EXPECT_EQ(card->height(), expectedTop - 12 + 14);
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsSectionTest,
                         ::testing::Values(SectionCase{"oneRowNoExplanation", 1, std::nullopt},
                                           SectionCase{"threeRowsExplained", 3,
                                                       QStringLiteral("Where captures are kept.")}),
                         VorellTest::CaseName());

TEST(SheetPieceTest, PutsTheViewOnAClearSheet) {
  auto* content = block(80, 40);

  std::unique_ptr<GlassPiece> piece(makeSheetPiece(content, 22));
  piece->show();

  EXPECT_TRUE(piece->isClear());
  EXPECT_DOUBLE_EQ(piece->cornerRadius(), 22);
  auto* sheet = qobject_cast<SheetFill*>(piece->contentView());
  ASSERT_NE(sheet, nullptr);
  EXPECT_DOUBLE_EQ(sheet->cornerRadius(), 22);
  EXPECT_EQ(content->parentWidget(), sheet);
  // The content fills the sheet to its edges, so any margin the content needs has to be its own.
  EXPECT_EQ(content->geometry(), sheet->rect());
}

TEST(BarDividerTest, IsAShortRoundedBarInTheDividerColour) {
  std::unique_ptr<QWidget> divider(makeBarDivider());

  EXPECT_EQ(divider->size(), QSize(3, 18));
  // A layout goes by the hint and the minimum together, so it does not matter which of the two
  // carries the 3 by 18.
  EXPECT_EQ(divider->sizeHint().expandedTo(divider->minimumSize()), QSize(3, 18));
  const QImage drawn = VorellTest::renderedAlone(divider.get());
  const QColor middle = drawn.pixelColor(1, 9);
  const QColor expected = dividerColor().current();
  EXPECT_NEAR(middle.alphaF(), expected.alphaF(), 0.02);
  // The rounding cuts into the corner pixel, so it must be fainter than the middle; a plain
  // rectangle would give the same alpha in both.
  EXPECT_EQ(drawn.pixelColor(0, 0).alpha() < middle.alpha(), true);
}

struct SquareCase {
  const char* name;
  double first;
  double second;
  double side;
};

class SquareOfShorterSideTest : public ::testing::TestWithParam<SquareCase> {};

TEST_P(SquareOfShorterSideTest, TakesTheShorterLength) {
  EXPECT_EQ(squareOfShorterSide(GetParam().first, GetParam().second), QSizeF(GetParam().side, GetParam().side));
}

// The sides may come in either order, and a length of 0 gives an empty square: 0 by 40 becomes 0
// by 0.
INSTANTIATE_TEST_SUITE_P(Cases, SquareOfShorterSideTest,
                         ::testing::Values(SquareCase{"wide", 200, 150, 150}, SquareCase{"tall", 90, 300, 90},
                                           SquareCase{"square", 64, 64, 64}, SquareCase{"empty", 0, 40, 0}),
                         VorellTest::CaseName());

}  // namespace
