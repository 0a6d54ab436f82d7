/*
 * Checks two separate pieces of logic: how a held capture stands after an inspection of what is
 * stored, and how many history tiles fit side by side and how wide they get. Both are tested as
 * plain functions of their arguments, with no files or windows involved.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Interface/HistoryLayout.h"
#include "VorellCore/Marks/HeldCapture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vorell;
using HeldCapture::Standing;

namespace {

struct StandingCase {
  const char* name;
  HeldCapture::Inspection inspection;
  Standing expected;
};

class StandingTest : public ::testing::TestWithParam<StandingCase> {};

TEST_P(StandingTest, DecidesFromTheInspection) {
  EXPECT_EQ(HeldCapture::standing(GetParam().inspection), GetParam().expected);
}

// The order of the checks matters. A differing read-back is a conflict even when nothing can be
// read, and unreadable comes before changed, since the unreadable cases also have the second and
// third flags false. Unkept edits matter once something has changed: they turn changedElsewhere
// into inConflict. The flags are filled by position, so reordering them in Inspection would still
// compile but alter these cases.
INSTANTIATE_TEST_SUITE_P(
    Inspections, StandingTest,
    ::testing::Values(
        StandingCase{"nothingChanged", {true, true, true, false, false}, Standing::asHeld},
        StandingCase{"nothingChangedWithUnkeptEdits", {true, true, true, true, false}, Standing::asHeld},
        StandingCase{"sidecarChanged", {true, true, false, false, false}, Standing::changedElsewhere},
        StandingCase{"mediaChanged", {true, false, true, false, false}, Standing::changedElsewhere},
        StandingCase{"sidecarChangedWithUnkeptEdits", {true, true, false, true, false}, Standing::inConflict},
        StandingCase{"readBackDiffered", {true, true, true, false, true}, Standing::inConflict},
        StandingCase{"unreadable", {false, false, false, true, false}, Standing::temporarilyUnavailable},
        StandingCase{"unreadableAfterBadReadBack", {false, false, false, false, true}, Standing::inConflict}),
    VorellTest::CaseName());

struct ColumnsCase {
  const char* name;
  int largest;
  double width;
  int expected;
};

class ColumnsTest : public ::testing::TestWithParam<ColumnsCase> {};

TEST_P(ColumnsTest, FitsTilesInTheWidth) {
  EXPECT_EQ(HistoryLayout::columns(GetParam().largest, GetParam().width), GetParam().expected);
}

// A tile needs 124 and the gap is 10, so two need 124 + 10 + 124 = 258, and 257 falls back to one.
// The result stays between 1 and the largest count, and at least 1 even when that is 0.
// Not-a-number must be caught before the conversion to int, which is undefined for it.
INSTANTIATE_TEST_SUITE_P(Widths, ColumnsTest,
                         ::testing::Values(ColumnsCase{"oneTile", 10, 124, 1}, ColumnsCase{"twoTiles", 10, 258, 2},
                                           ColumnsCase{"justShortOfTwo", 10, 257, 1},
                                           ColumnsCase{"largestOne", 1, 5000, 1},
                                           ColumnsCase{"largestZeroIsOne", 0, 5000, 1},
                                           ColumnsCase{"largestCaps", 3, 5000, 3}, ColumnsCase{"zeroWidth", 10, 0, 1},
                                           ColumnsCase{"negativeWidth", 10, -500, 1},
                                           ColumnsCase{"notANumber", 10, NAN, 1}),
                         VorellTest::CaseName());

TEST(HistoryLayout, TileWidthNeverBelowOne) {
  // Gaps come off first and the rest is shared and rounded down: (400 - 2 * 10) / 3 is 126.67, so
  // 126. Four tiles in 30 would get 0 and are raised to 1.
  EXPECT_EQ(HistoryLayout::tileWidthFor(3, 400), (HistoryLayout::Tiles{3, 126}));
  EXPECT_EQ(HistoryLayout::tileWidthFor(4, 30), (HistoryLayout::Tiles{4, 1}));
  EXPECT_EQ(HistoryLayout::tileWidthFor(0, 400), (HistoryLayout::Tiles{1, 400}));
  EXPECT_EQ(HistoryLayout::tileWidthFor(2, 259), (HistoryLayout::Tiles{2, 124}));
}

}  // namespace
