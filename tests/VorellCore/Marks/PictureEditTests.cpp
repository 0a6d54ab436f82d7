/*
 * Checks how recoveringHiding combines two edits of one picture, and when edits count as empty or
 * equal. The marks are shared constants, so a row can name the same mark, with the same id, in
 * both edits and in the expected result. Each row expects either a combined edit or a refusal,
 * held in one variant. A mark that gets a new id cannot be written down in advance, so a separate
 * test looks at its parts.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Marks/PictureEdit.h"

#include <gtest/gtest.h>

#include <functional>
#include <variant>

using namespace Vorell;

namespace {

AnnotationStyle colored(const RGBAColor& color) {
  AnnotationStyle style;
  style.color = color;
  return style;
}

const Annotation arrowA(Annotation::Arrow{{0, 0}, {10, 10}}, {});
// Has the id and shape of arrowA but another color: the same mark, changed. It must be defined
// after arrowA, because constants in one file are initialised in order.
const Annotation arrowA2(arrowA.id(), arrowA.shape(), colored(MarkColor::blue));
const Annotation blurB(Annotation::Blur{{0, 0, 5, 5}}, {});
const Annotation blockC(Annotation::Block{{5, 5, 5, 5}}, {});
const Annotation blurD(Annotation::Blur{{1, 1, 5, 5}}, {});

PictureEdit edit(std::vector<SharedAnnotation> marks, std::optional<PictureRect> crop = std::nullopt) {
  return PictureEdit{std::move(marks), crop};
}

struct CombineCase {
  const char* name;
  PictureEdit mine;
  PictureEdit other;
  PictureSize size;
  // Comparing variants checks the alternative as well as its value, so a refusal never equals an
  // edit.
  std::variant<PictureEdit, HidingRecoveryRefusal> expected;
};

class RecoveringHidingTest : public ::testing::TestWithParam<CombineCase> {};

TEST_P(RecoveringHidingTest, KeepsEverythingEitherHides) {
  EXPECT_EQ(GetParam().mine.recoveringHiding(GetParam().other, GetParam().size), GetParam().expected);
}

constexpr PictureSize square{100, 100};

// Other marks come first, then blurs, then blocks, whichever edit they came from. Crops are x, y,
// width, height and are cut to the picture: {-10, 10, 50, 50} spans x from -10 to 40, which leaves
// {0, 10, 40, 50}. Crops from 0 to 50 and from 25 to 125 share 25 to 50, hence a width of 25.
// Touching crops meet at x = 50 with no width in common, so they are refused like disjoint ones.
INSTANTIATE_TEST_SUITE_P(
    Edits, RecoveringHidingTest,
    ::testing::Values(
        CombineCase{"withItselfHidingLast", edit({blurB, arrowA, blockC}, PictureRect{1, 1, 50, 50}),
                    edit({blurB, arrowA, blockC}, PictureRect{1, 1, 50, 50}), square,
                    edit({arrowA, blurB, blockC}, PictureRect{1, 1, 50, 50})},
        CombineCase{"blurBeforeBlockWhateverTheSide", edit({blockC}), edit({blurD}), square, edit({blurD, blockC})},
        CombineCase{"cropsIntersect", edit({}, PictureRect{0, 0, 50, 50}), edit({}, PictureRect{25, 25, 100, 100}),
                    square, edit({}, PictureRect{25, 25, 25, 25})},
        CombineCase{"oneCropKept", edit({}), edit({}, PictureRect{-10, 10, 50, 50}), square,
                    edit({}, PictureRect{0, 10, 40, 50})},
        CombineCase{"noCropsNoCrop", edit({arrowA}), edit({}), square, edit({arrowA})},
        CombineCase{"disjointCrops", edit({}, PictureRect{0, 0, 50, 50}), edit({}, PictureRect{60, 60, 20, 20}), square,
                    HidingRecoveryRefusal::leavesNothing},
        CombineCase{"touchingCrops", edit({}, PictureRect{0, 0, 50, 50}), edit({}, PictureRect{50, 0, 20, 20}), square,
                    HidingRecoveryRefusal::leavesNothing},
        CombineCase{"repeatedIdInOneEdit", edit({arrowA, arrowA2}), edit({}), square,
                    HidingRecoveryRefusal::cannotCombine},
        CombineCase{"repeatedIdInOther", edit({}), edit({blurB, blurB}), square, HidingRecoveryRefusal::cannotCombine},
        CombineCase{"zeroWidthPicture", edit({}), edit({}), {0, 100}, HidingRecoveryRefusal::cannotCombine},
        CombineCase{"infinitePicture", edit({}), edit({}), {INFINITY, 100}, HidingRecoveryRefusal::cannotCombine},
        CombineCase{"markBeyondLimits", edit({}), edit({Annotation(Annotation::Step{{2e6, 0}}, {})}), square,
                    HidingRecoveryRefusal::cannotCombine}),
    VorellTest::CaseName());

// Both edits hold arrowA's id with different styles. Mine keeps the id, and the other version
// follows it under a new one, so neither is lost and no id repeats.
TEST(PictureEdit, AChangedMarkStaysUnderANewId) {
  const PictureEdit mine = edit({arrowA, blurB});
  const PictureEdit other = edit({blockC, arrowA2});

  const auto combined = mine.recoveringHiding(other, square);

  ASSERT_TRUE(std::holds_alternative<PictureEdit>(combined));
  const auto& marks = std::get<PictureEdit>(combined).annotations;
  // Stops the test here on a wrong count, as the lines below index up to 3.
  ASSERT_EQ(marks.size(), 4u);
  EXPECT_EQ(marks[0], arrowA);
  EXPECT_NE(marks[1]->id(), arrowA.id());
  EXPECT_EQ(marks[1]->shape(), arrowA2.shape());
  EXPECT_EQ(marks[1]->style(), arrowA2.style());
  EXPECT_EQ(marks[2], blurB);
  EXPECT_EQ(marks[3], blockC);
}

TEST(PictureEdit, EmptinessAndEquality) {
  EXPECT_TRUE(edit({}).isEmpty());
  EXPECT_FALSE(edit({}, PictureRect{0, 0, 8, 8}).isEmpty());
  EXPECT_FALSE(edit({arrowA}).isEmpty());
  // The right side is made from a separate copy, so equality has to come from the mark's contents.
  EXPECT_EQ(edit({arrowA}), edit({Annotation(arrowA)}));
  // The same id is not enough: the styles differ.
  EXPECT_NE(edit({arrowA}), edit({arrowA2}));
  EXPECT_NE(edit({}, PictureRect{0, 0, 8, 8}), edit({}));
  EXPECT_NE(edit({}, PictureRect{0, 0, 8, 8}), edit({}, PictureRect{0, 0, 8, 9}));
}

}  // namespace
