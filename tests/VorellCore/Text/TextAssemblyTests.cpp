/*
 * Checks how recognised pieces of text are put in reading order and how the characters of a text
 * are counted. Each table row runs through one parameterised test, and its name becomes the name
 * of the case. The assembly rows give positioned fragments in mixed order and expect line breaks,
 * tabs and blanks chosen from the geometry alone. The counting rows expect one for each Unicode
 * scalar that is not white space.
 */
#include "VorellCore/Text/TextAssembly.h"
#include "tests/Support/CaseName.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

using namespace Vorell;

namespace {

// The rectangle's y is the lower edge, since larger values lie higher in the picture: a piece at
// 0.7 is read before one at 0.4. The text is decoded as UTF-8.
TextFragment piece(const char* text, double x, double y, double width, double height) {
  return TextFragment{QString::fromUtf8(text), QRectF(x, y, width, height)};
}

struct AssemblyCase {
  std::string_view name;
  std::vector<TextFragment> fragments;
  // A line feed separates lines, a tab stands for a wide gap within a line, and a blank for a
  // narrow or negative gap.
  const char* expected;
};

class AssemblyTable : public ::testing::TestWithParam<AssemblyCase> {};

TEST_P(AssemblyTable, JoinsPiecesAsThePictureReads) {
  const auto& row = GetParam();
  // The copy lets the test notice if assembling reorders or edits the caller's fragments.
  const std::vector<TextFragment> before = row.fragments;

  const QString text = TextAssembly::assemble(row.fragments);

  EXPECT_EQ(text.toStdString(), row.expected);
  EXPECT_EQ(row.fragments, before);
}

INSTANTIATE_TEST_SUITE_P(
    TextAssembly, AssemblyTable,
    ::testing::Values(
        AssemblyCase{"nothing", {}, ""}, AssemblyCase{"onePiece", {piece("Hello", 0.1, 0.5, 0.2, 0.1)}, "Hello"},
        AssemblyCase{"topmostLineFirst",
                     {piece("lower", 0.1, 0.1, 0.2, 0.1), piece("upper", 0.1, 0.7, 0.2, 0.1),
                      piece("middle", 0.1, 0.4, 0.2, 0.1)},
                     "upper\nmiddle\nlower"},
        AssemblyCase{"rightPieceGivenFirstNarrowGap",
                     {piece("world", 0.33, 0.5, 0.2, 0.1), piece("Hello", 0.1, 0.5, 0.2, 0.1)},
                     "Hello world"},
        AssemblyCase{"gapOfExactlyTheColumnGapIsABlank",
                     {piece("world", 0.1 + TextAssembly::columnGap, 0.5, 0.2, 0.1), piece("Hello", 0.0, 0.5, 0.1, 0.1)},
                     "Hello world"},
        AssemblyCase{
            "gapJustOverTheColumnGapIsATab",
            {piece("world", 0.1 + TextAssembly::columnGap + 1e-9, 0.5, 0.2, 0.1), piece("Hello", 0.0, 0.5, 0.1, 0.1)},
            "Hello\tworld"},
        AssemblyCase{"farThenClose",
                     {piece("C", 0.62, 0.5, 0.1, 0.1), piece("A", 0.0, 0.5, 0.1, 0.1), piece("B", 0.5, 0.5, 0.1, 0.1)},
                     "A\tB C"},
        AssemblyCase{"overlappingNeighboursGetABlank",
                     {piece("one", 0.1, 0.5, 0.3, 0.1), piece("two", 0.2, 0.5, 0.3, 0.1)},
                     "one two"},
        // Heights 0.25 and 0.25 sharing 0.125: exactly half.
        AssemblyCase{"sharingHalfTheSmallerHeightIsOneLine",
                     {piece("left", 0.0, 0.5, 0.2, 0.25), piece("right", 0.5, 0.375, 0.2, 0.25)},
                     "left\tright"},
        AssemblyCase{"sharingLessThanHalfIsTwoLines",
                     {piece("left", 0.0, 0.5, 0.2, 0.25), piece("right", 0.5, 0.374, 0.2, 0.25)},
                     "left\nright"},
        // The tall piece overlaps the second line more, but the first qualifies and was made first.
        AssemblyCase{"pieceOverlappingTwoLinesJoinsTheEarlier",
                     {piece("second", 0.0, 0.625, 0.2, 0.25), piece("tall", 0.5, 0.25, 0.2, 0.75),
                      piece("first", 0.0, 0.875, 0.2, 0.125)},
                     "first\ttall\nsecond"},
        // Once the tall piece has joined, the line box reaches down to the lower piece.
        AssemblyCase{"tallPieceGrowsItsLine",
                     {piece("top", 0.0, 0.6, 0.2, 0.1), piece("bottom", 0.0, 0.45, 0.2, 0.1),
                      piece("tall", 0.5, 0.45, 0.2, 0.25)},
                     "top bottom\ttall"},
        AssemblyCase{"equalLeftEdgesKeepJoiningOrder",
                     {piece("second", 0.1, 0.5, 0.2, 0.1), piece("first", 0.1, 0.52, 0.2, 0.1)},
                     "first second"},
        AssemblyCase{"emptyPieceKeepsItsSeparator",
                     {piece("a", 0.0, 0.5, 0.1, 0.1), piece("", 0.3, 0.5, 0.1, 0.1), piece("b", 0.42, 0.5, 0.1, 0.1)},
                     "a\t b"},
        AssemblyCase{"textsAreNotTouched",
                     {piece(" spaced- ", 0.0, 0.7, 0.5, 0.1), piece("dup", 0.0, 0.5, 0.1, 0.1),
                      piece("dup", 0.11, 0.5, 0.1, 0.1)},
                     " spaced- \ndup dup"}),
    VorellTest::CaseName{});

// The pieces b and a have the same rectangle, so only their input order can decide between them
// and b stays first. A sort that is not stable could swap them.
TEST(TextAssembly, SameInputOrderGivesSameText) {
  const std::vector<TextFragment> fragments{piece("b", 0.2, 0.5, 0.1, 0.1), piece("a", 0.2, 0.5, 0.1, 0.1),
                                            piece("c", 0.0, 0.1, 0.1, 0.1)};

  EXPECT_EQ(TextAssembly::assemble(fragments), TextAssembly::assemble(fragments));
  EXPECT_EQ(TextAssembly::assemble(fragments).toStdString(), "b a\nc");
}

struct CountCase {
  std::string_view name;
  QString text;
  int expected;
};

class CountTable : public ::testing::TestWithParam<CountCase> {};

// Counting goes by scalar, not by UTF-16 unit or visible glyph. An emoji stored as a surrogate
// pair is therefore one, while a letter with a combining accent is two.
TEST_P(CountTable, CountsScalarsThatAreNotWhiteSpace) {
  EXPECT_EQ(TextAssembly::characterCount(GetParam().text), GetParam().expected);
}

// The family emoji has three people and two zero-width joiners, which are not white space, so it
// counts five. The otherSeparators row has six letters between five Unicode spaces and line
// separators, and only the letters count.
INSTANTIATE_TEST_SUITE_P(
    TextAssembly, CountTable,
    ::testing::Values(CountCase{"empty", QString(), 0},
                      CountCase{"whiteSpaceOnly", QStringLiteral(" \t\n\r\v\f  \n"), 0},
                      CountCase{"twoLettersAndABlank", QStringLiteral("a b"), 2},
                      CountCase{"helloWorld", QStringLiteral("Hello world"), 10},
                      CountCase{"otherSeparators", QString::fromUtf8("a\u00a0b\u3000c\u2028d\u2029e\u0085f"), 6},
                      CountCase{"combiningAccentCountsTwo", QString::fromUtf8("e\u0301"), 2},
                      CountCase{"emojiOutsideTheBasicPlaneCountsOne", QString::fromUtf8("\U0001F600"), 1},
                      CountCase{"familyEmojiCountsEachScalar",
                                QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467"), 5},
                      CountCase{"chinese", QString::fromUtf8("中文 字"), 3}),
    VorellTest::CaseName{});

}  // namespace
