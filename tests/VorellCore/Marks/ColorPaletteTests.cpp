/*
 * Checks how mark colours are written as hex codes, read back, kept in a recent list and handed to
 * the painter, and what an annotation style holds and derives. The table-driven parts share one
 * shape: a case struct, a TEST_P body that makes one call and compares the result, and a table of
 * cases that feeds it. Plain tests cover the rest, among them the trip from colour to code and
 * back, which joins the two conversions. No test leaves state behind for another.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Marks/AnnotationStyle.h"
#include "VorellCore/Marks/ColorPalette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

using namespace Vorell;

namespace {

struct HexTextCase {
  const char* name;
  RGBAColor color;
  const char* expected;
};

class HexTextTest : public ::testing::TestWithParam<HexTextCase> {};

TEST_P(HexTextTest, WritesTheColourCode) {
  EXPECT_EQ(ColorPalette::hexText(GetParam().color), GetParam().expected);
}

// Channels are held to 0..1, scaled to 255 and rounded: 0.5 gives 127.5, which goes up to 128 or
// 80, and 0.999 gives 254.745, so FF. Not-a-number fails every ordering comparison, so a plain
// range check could let it through; it has to come out as 00.
INSTANTIATE_TEST_SUITE_P(
    Codes, HexTextTest,
    ::testing::Values(HexTextCase{"halfRoundsUp", {1, 0.5, 0, 1}, "#FF8000"},
                      HexTextCase{"outOfRangeHeldAndAlphaDropped", {-0.2, 1.4, 0.999, 0.3}, "#00FFFF"},
                      HexTextCase{"notANumberIsZero", {NAN, 0, 1, 1}, "#0000FF"},
                      HexTextCase{"namedRed", MarkColor::red, "#ED2E2E"},
                      HexTextCase{"lowValuesUpperCase", {10 / 255.0, 11 / 255.0, 12 / 255.0, 1}, "#0A0B0C"}),
    VorellTest::CaseName());

struct ParseCase {
  const char* name;
  const char* text;
  std::optional<RGBAColor> expected;
};

class ColorFromHexTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ColorFromHexTest, ParsesOnlyColourCodes) {
  EXPECT_EQ(ColorPalette::colorFromHex(GetParam().text), GetParam().expected);
}

// The short form doubles each digit, so f0a reads as ff00aa and its blue is 170. "+FF800" and the
// "FF 800" after the sign are both six characters long, so counting characters is not enough: each
// one must be a hex digit. Blanks are dropped at the ends, not inside.
INSTANTIATE_TEST_SUITE_P(
    Texts, ColorFromHexTest,
    ::testing::Values(ParseCase{"sixDigits", "#FF8000", RGBAColor{1, 128 / 255.0, 0, 1}},
                      ParseCase{"shortFormWithBlanks", " \n#f0a\t", RGBAColor{1, 0, 170 / 255.0, 1}},
                      ParseCase{"noSignLowerCase", "ff8000", RGBAColor{1, 128 / 255.0, 0, 1}},
                      ParseCase{"twoSigns", "##FF8000", std::nullopt}, ParseCase{"fourDigits", "#FF80", std::nullopt},
                      ParseCase{"sevenDigits", "#FF80000", std::nullopt}, ParseCase{"notHex", "GG0000", std::nullopt},
                      ParseCase{"plusSign", "+FF800", std::nullopt}, ParseCase{"innerBlank", "#FF 800", std::nullopt},
                      ParseCase{"empty", "", std::nullopt}, ParseCase{"signOnly", "#", std::nullopt}),
    VorellTest::CaseName());

TEST(ColorPalette, ACodeTripChangesAHalfGreenSlightly) {
  const RGBAColor halfGreen{0, 0.5, 0, 1};

  const auto back = ColorPalette::colorFromHex(ColorPalette::hexText(halfGreen));

  ASSERT_TRUE(back);
  // 0.5 was written as 80, which reads back as 128 / 255, about 0.50196, so a colour can differ
  // from its own code read back.
  EXPECT_EQ(back->green, 128 / 255.0);
  EXPECT_FALSE(*back == halfGreen);
}

TEST(ColorPalette, GridHoldsFourRowsOfEightFromTheirCodes) {
  const auto& rows = ColorPalette::swatchRows();

  // Has to stop the test on a wrong row count, because rows[3] is read below.
  ASSERT_EQ(rows.size(), 4u);
  for (const auto& row : rows) EXPECT_EQ(row.size(), 8u);
  EXPECT_EQ(ColorPalette::hexText(rows[0][0]), "#E53935");
  EXPECT_EQ(ColorPalette::hexText(rows[1][7]), "#880E4F");
  EXPECT_EQ(rows[3][0], MarkColor::white);
  EXPECT_EQ(ColorPalette::hexText(rows[3][7]), "#212121");
}

struct RememberCase {
  const char* name;
  RGBAColor picked;
  std::vector<RGBAColor> recent;
  std::vector<RGBAColor> expected;
};

class RememberTest : public ::testing::TestWithParam<RememberCase> {};

TEST_P(RememberTest, KeepsTheRecentList) {
  EXPECT_EQ(ColorPalette::remember(GetParam().picked, GetParam().recent), GetParam().expected);
}

// These differ in red alone and equal no preset, so remember treats them as custom colours.
constexpr RGBAColor c1{0.1, 0, 0, 1}, c2{0.2, 0, 0, 1}, c3{0.3, 0, 0, 1}, c4{0.4, 0, 0, 1}, c5{0.5, 0, 0, 1},
    c6{0.6, 0, 0, 1}, c7{0.7, 0, 0, 1}, c8{0.8, 0, 0, 1}, c9{0.9, 0, 0, 1};

// The list runs from newest to oldest and holds at most eight, so c9 pushes out c8, the last
// entry. Presets leave it as it was, except white, which is remembered like a custom colour. Alpha
// counts in the comparison, so red at alpha 0.5 is no preset.
INSTANTIATE_TEST_SUITE_P(
    Picks, RememberTest,
    ::testing::Values(
        RememberCase{"presetLeavesList", MarkColor::red, {c1, c2}, {c1, c2}},
        RememberCase{"blackPresetLeavesList", MarkColor::black, {c1}, {c1}},
        RememberCase{"whiteGoesFirst", MarkColor::white, {c1}, {MarkColor::white, c1}},
        RememberCase{"presetWithOtherAlphaIsRemembered", {0.93, 0.18, 0.18, 0.5}, {}, {{0.93, 0.18, 0.18, 0.5}}},
        RememberCase{"knownMovesToFront", c3, {c1, c2, c3, c4}, {c3, c1, c2, c4}},
        RememberCase{"duplicatesInOldListDropped", c2, {c2, c1, c2}, {c2, c1}},
        RememberCase{"ninthDropsOldest", c9, {c1, c2, c3, c4, c5, c6, c7, c8}, {c9, c1, c2, c3, c4, c5, c6, c7}}),
    VorellTest::CaseName());

TEST(AnnotationStyle, DashPatternFollowsLineWidth) {
  AnnotationStyle style = AnnotationStyle::standard();
  EXPECT_EQ(style.dashPattern(), std::vector<double>{});

  style.isDashed = true;
  EXPECT_EQ(style.dashPattern(), (std::vector<double>{10, 8}));

  // The pattern does not shrink in proportion: a quarter of the width would turn 10 and 8 into 2.5
  // and 2, but 6 and 5 are expected.
  style.lineWidth = 1;
  EXPECT_EQ(style.dashPattern(), (std::vector<double>{6, 5}));
}

TEST(AnnotationStyle, StandardAndEquality) {
  const AnnotationStyle& standard = AnnotationStyle::standard();
  EXPECT_EQ(standard.color, MarkColor::red);
  EXPECT_EQ(standard.lineWidth, 4);
  EXPECT_EQ(standard.fontSize, 20);
  EXPECT_FALSE(standard.isDashed);
  EXPECT_EQ(standard.arrowHeads, ArrowHeads::end);

  AnnotationStyle both = standard;
  both.arrowHeads = ArrowHeads::both;
  EXPECT_FALSE(both == standard);
  AnnotationStyle notANumber = standard;
  notANumber.color.alpha = NAN;
  // Not-a-number never equals itself, so a style holding one differs even from itself.
  EXPECT_FALSE(notANumber == notANumber);
}

TEST(AnnotationStyle, ArrowHeadsByText) {
  for (ArrowHeads heads : allArrowHeads) EXPECT_EQ(arrowHeadsFromText(arrowHeadsText(heads)), heads);
  EXPECT_EQ(arrowHeadsText(ArrowHeads::none), "none");
  EXPECT_EQ(arrowHeadsFromText("End"), std::nullopt);
  EXPECT_EQ(arrowHeadsFromText(""), std::nullopt);
}

}  // namespace

namespace {

TEST(RGBAColor, PainterColourIsHeldWithinRange) {
  const QColor half = RGBAColor{1, 0, 0, 0.5}.qColor();
  // Each channel is held to its range before it becomes a byte: 1.5 ends at 255, -1 at 0, and 0.25
  // gives 63.75, which rounds to 64.
  const QColor beyond = RGBAColor{1.5, -1, 0.25, 2}.qColor();

  EXPECT_EQ(half.red(), 255);
  EXPECT_EQ(half.alpha(), 128);
  EXPECT_EQ(beyond.red(), 255);
  EXPECT_EQ(beyond.green(), 0);
  EXPECT_EQ(beyond.blue(), 64);
  EXPECT_EQ(beyond.alpha(), 255);
}

}  // namespace
