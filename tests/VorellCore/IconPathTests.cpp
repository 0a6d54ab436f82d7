/*
 * Checks the text form of icon paths in both directions: parseIconPath turns text into steps with
 * absolute points, or into an empty optional when it refuses the text, and iconPathString writes
 * steps back in one plain spelling. Tables of cases cover the grammar, the number format and the
 * arcs, while the shape builders are checked through their text or by parsing it again. One test
 * changes the numeric locale of the whole process and puts it back before its final checks;
 * another feeds the parser thousands of random texts.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Icons/IconPath.h"
#include "tests/Support/TemporaryFolder.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>

using namespace Vorell;
using IconPath::Step;

namespace {

struct ParseCase {
  const char* name;
  const char* text;
  const char* written;  // null when the text must be refused
};

class IconPathParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(IconPathParsing, ParsesOrRefusesAndWritesBack) {
  const auto& row = GetParam();

  const auto steps = parseIconPath(row.text);

  if (row.written == nullptr) {
    EXPECT_FALSE(steps.has_value());
  } else {
    ASSERT_TRUE(steps.has_value());
    EXPECT_EQ(iconPathString(*steps), row.written);
  }
}

// After Z the current point is the start of the subpath: in M1 2 L5 5 Z l1 1 the last line goes to
// (2, 3). In the row with q and c, the cubic starts at the quad's end (2, 0) and its points all
// count from there, so 1 1 becomes 3 1. Without a move the start is (0, 0), hence h3 gives L3 0.
// Space, comma, tab and line feed separate numbers; a carriage return is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, IconPathParsing,
    ::testing::Values(
        ParseCase{"MoveThenImplicitLine", "M1 2 3 4", "M1 2 L3 4"},
        ParseCase{"RelativeMoveThenImplicitLine", "m1 2 3 4", "M1 2 L4 6"},
        ParseCase{"CommasAndNoSpaces", "M1,2L3,4", "M1 2 L3 4"},
        ParseCase{"SpacesEverywhere", "M 1 2 L 3 4", "M1 2 L3 4"},
        ParseCase{"TabsAndLineFeeds", "M1\t2\nL3 4", "M1 2 L3 4"},
        ParseCase{"SecondPointStartsANumber", "M.5.5", "M0.5 0.5"},
        ParseCase{"SignAfterDigitStartsANumber", "M1-2", "M1 -2"}, ParseCase{"PlusSign", "M+1 +2", "M1 2"},
        ParseCase{"ExponentLetterRefused", "M1e2 3", nullptr}, ParseCase{"EmptyRefused", "", nullptr},
        ParseCase{"OnlySeparatorsRefused", " ,\t\n", nullptr}, ParseCase{"NumbersAfterCloseRefused", "Z 1 2", nullptr},
        ParseCase{"CommandWithoutNumbersRefused", "M1 2 L", nullptr},
        ParseCase{"OddNumberCountRefused", "M1 2 3", nullptr}, ParseCase{"NumberBeforeCommandRefused", "1 2", nullptr},
        ParseCase{"UnknownLetterRefused", "M1 2 A3 4", nullptr}, ParseCase{"LoneSignRefused", "M- 2", nullptr},
        ParseCase{"LonePointRefused", "M. 2", nullptr}, ParseCase{"OtherWhiteSpaceRefused", "M1\r2", nullptr},
        ParseCase{"NonAsciiDigitRefused", "M1 \xd9\xa3", nullptr}, ParseCase{"CloseAlone", "Z", "Z"},
        ParseCase{"LineAfterCloseStartsAtSubpathStart", "M1 2 Z L3 4", "M1 2 Z L3 4"},
        ParseCase{"RelativeAfterCloseUsesSubpathStart", "M1 2 L5 5 Z l1 1", "M1 2 L5 5 Z L2 3"},
        ParseCase{"HorizontalWithoutMove", "h3", "L3 0"},
        ParseCase{"HorizontalAndVertical", "M0 0 h3 v4 H1 V2 z", "M0 0 L3 0 L3 4 L1 4 L1 2 Z"},
        ParseCase{"RelativeCubicFromOrigin", "M0 0 c1 1 2 2 3 3", "M0 0 C1 1 2 2 3 3"},
        ParseCase{"RelativeCubicAfterQuad", "M0 0 q1 1 2 0 c1 1 2 2 3 3", "M0 0 Q1 1 2 0 C3 1 4 2 5 3"},
        ParseCase{"RepeatedRelativeGroups", "m1 1 l1 0 0 1", "M1 1 L2 1 L2 2"},
        ParseCase{"QuadNeedsFourNumbers", "M0 0 Q1 2 3", nullptr}),
    VorellTest::CaseName{});

TEST(IconPath, RelativeStepsHoldAbsolutePoints) {
  const auto steps = parseIconPath("m1 2 3 4");

  ASSERT_TRUE(steps.has_value());
  EXPECT_EQ(*steps, (std::vector<Step>{Step::move({1, 2}), Step::line({4, 6})}));
}

struct NumberCase {
  const char* name;
  double value;
  const char* text;
};

class IconPathNumberText : public ::testing::TestWithParam<NumberCase> {};

TEST_P(IconPathNumberText, WritesThreeDecimalsWithoutTrailingZeros) {
  EXPECT_EQ(iconPathNumber(GetParam().value), GetParam().text);
}

// The double nearest to 0.1235 lies just below it, so exact rounding gives 0.123. A tiny negative
// value must not become -0, and stripping zeros must stop at the decimal point, or 10 would turn
// into 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, IconPathNumberText,
    ::testing::Values(NumberCase{"Half", 2.5, "2.5"}, NumberCase{"Whole", 3.0, "3"},
                      NumberCase{"Negative", -1.25, "-1.25"}, NumberCase{"TinyPositive", 0.0004, "0"},
                      NumberCase{"TinyNegative", -0.0004, "0"}, NumberCase{"ExactDoubleRounding", 0.1235, "0.123"},
                      NumberCase{"Large", 1234567, "1234567"}, NumberCase{"Ten", 10, "10"}, NumberCase{"Zero", 0, "0"}),
    VorellTest::CaseName{});

// Builds a German locale (decimal comma) in a private folder, so the check does
// not depend on which locales the machine has installed.
TEST(IconPath, NumbersIgnoreTheProcessLocale) {
  VorellTest::TemporaryFolder folder;
  const std::string place = folder.path().string();
  // German numbers; the character classes and sorting, which take most of the building, are the
  // plain ones.
  {
    // The inner block closes the stream, so the whole text is written out before localedef reads
    // it.
    std::ofstream source(folder.path() / "german-numbers");
    for (const char* category : {"LC_CTYPE", "LC_COLLATE"}) {
      source << category << "\ncopy \"POSIX\"\nEND " << category << "\n";
    }
    for (const char* category : {"LC_NUMERIC", "LC_TIME", "LC_MONETARY", "LC_MESSAGES", "LC_PAPER", "LC_NAME",
                                 "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"}) {
      source << category << "\ncopy \"de_DE\"\nEND " << category << "\n";
    }
  }
  QProcess make;
  make.start(QStringLiteral("localedef"),
             {QStringLiteral("-i"), QString::fromStdString(place + "/german-numbers"), QStringLiteral("-f"),
              QStringLiteral("UTF-8"), QString::fromStdString(place + "/de_DE.UTF-8")});
  // A missing localedef also ends here, since waitForFinished is false for a process that did not
  // start.
  if (!make.waitForFinished(60000) || make.exitCode() != 0) GTEST_SKIP() << "cannot build a German locale";
  // A null array means the variable was unset, and the restoring code below then unsets it again.
  const QByteArray previousPath = qgetenv("LOCPATH");
  qputenv("LOCPATH", QByteArray::fromStdString(place));
  // Copied into a string because a later setlocale call may overwrite the returned text.
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);

  // Results that could depend on the locale are computed and stored here. The checks on them wait
  // until the locale and LOCPATH are back, so a failed one cannot leave either changed for other
  // tests.
  const auto steps = parseIconPath("M1.5 2.25");
  const std::string written = iconPathNumber(1.5);
  const std::string rectangle = roundedRectIconPath(0, 0, 2, 2, 0.5);
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);

  std::setlocale(LC_NUMERIC, previous.c_str());
  if (previousPath.isNull()) {
    qunsetenv("LOCPATH");
  } else {
    qputenv("LOCPATH", previousPath);
  }
  ASSERT_TRUE(steps.has_value());
  EXPECT_EQ(steps->front(), Step::move({1.5, 2.25}));
  EXPECT_EQ(written, "1.5");
  EXPECT_EQ(rectangle.substr(0, 12), "M0.500 0.000");
  EXPECT_STREQ(probe, "1,5");  // the locale really was in effect
}

// Control points sit about 0.5523 × radius past the corner's start: 18.4 + 3.6 × 0.5523 = 20.388.
// Unlike iconPathNumber, this writer keeps trailing zeros.
TEST(IconPath, RoundedRectangleText) {
  EXPECT_EQ(roundedRectIconPath(2, 4, 20, 16, 3.6),
            "M5.600 4.000 H18.400 C20.388 4.000 22.000 5.612 22.000 7.600 V16.400 C22.000 18.388 20.388 20.000 "
            "18.400 20.000 H5.600 C3.612 20.000 2.000 18.388 2.000 16.400 V7.600 C2.000 5.612 3.612 4.000 5.600 "
            "4.000 Z");
}

// The limit is half the shorter side, so 9 becomes 2 in a 10 by 4 rectangle. A circle is a square
// whose radius sits at that limit.
TEST(IconPath, RoundedRectangleRadiusIsLimitedToHalfTheSide) {
  EXPECT_EQ(roundedRectIconPath(0, 0, 10, 4, 9), roundedRectIconPath(0, 0, 10, 4, 2));
  EXPECT_EQ(circleIconPath(5, 5, 5), roundedRectIconPath(0, 0, 10, 10, 5));
}

// Angles are in degrees, and an end below the start sweeps backwards.
struct ArcCase {
  const char* name;
  double start;
  double end;
  size_t cubicPieces;
};

class IconPathArc : public ::testing::TestWithParam<ArcCase> {};

TEST_P(IconPathArc, MakesOnePiecePerQuarterTurn) {
  const auto& row = GetParam();

  const auto steps = parseIconPath(arcIconPath(12, 12, 5, row.start, row.end, false));

  ASSERT_TRUE(steps.has_value());
  // The extra step is the leading move. An arc without sweep still has one cubic.
  EXPECT_EQ(steps->size(), row.cubicPieces + 1);
  EXPECT_EQ(steps->front().kind, Step::Kind::move);
  const double endRadians = row.end * 3.14159265358979323846 / 180;
  EXPECT_NEAR(steps->back().to.x, 12 + 5 * std::cos(endRadians), 0.001);
  EXPECT_NEAR(steps->back().to.y, 12 + 5 * std::sin(endRadians), 0.001);
}

INSTANTIATE_TEST_SUITE_P(Cases, IconPathArc,
                         ::testing::Values(ArcCase{"NoSweep", 30, 30, 1}, ArcCase{"Quarter", 0, 90, 1},
                                           ArcCase{"Half", 0, 180, 2}, ArcCase{"ThreeQuarters", 0, 270, 3},
                                           ArcCase{"BackwardsHalf", 90, -90, 2}, ArcCase{"Whole", 0, 360, 4}),
                         VorellTest::CaseName{});

TEST(IconPath, ArcContinuingTheSubpathStartsWithALine) {
  const auto steps = parseIconPath("M0 0 " + arcIconPath(0, 0, 2, 0, 90, true));

  ASSERT_TRUE(steps.has_value());
  // With true as the last argument the arc joins the open subpath by a line to its own start, (2
  // cos 0, 2 sin 0) = (2, 0).
  EXPECT_EQ((*steps)[1], Step::line({2, 0}));
}

// (1, 0) turns by 90 degrees to (0, 1), doubles to (0, 2) and moves to (10, 22). Moving first
// would turn and scale the offset as well.
TEST(IconPath, TransformRotatesScalesThenMoves) {
  EXPECT_EQ(transformIconPath("M1 0 L0 1 Z", 10, 20, 90, 2), "M10 22 L8 20 Z");
  EXPECT_EQ(transformIconPath("M0 0 Q1 0 1 1 C2 0 3 0 4 4", 1, 1, 0, 1), "M1 1 Q2 1 2 2 C3 1 4 1 5 5");
}

TEST(IconPath, TransformOfTextThatDoesNotParseReturnsIt) {
  EXPECT_EQ(transformIconPath("M1 2 3", 5, 5, 45, 2), "M1 2 3");
}

// Random texts from the language's own characters must never crash the parser,
// and whatever parses must survive a round trip through the writer.
TEST(IconPath, RandomTextsParseOrFailCleanly) {
  // The fixed seed repeats the same texts on each run with the same standard library, so a failure
  // can be reproduced.
  std::mt19937 random(1216);
  const std::string alphabet = "MmLlHhVvQqCcZz0123456789.-+, \tEe#";
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 40);
  int parsed = 0;

  for (int round = 0; round < 5000; ++round) {
    std::string text;
    for (int index = length(random); index > 0; --index) text += alphabet[pick(random)];
    const auto steps = parseIconPath(text);
    if (!steps) continue;
    ++parsed;
    const std::string written = iconPathString(*steps);
    const auto again = parseIconPath(written);
    ASSERT_TRUE(again.has_value()) << text;
    // Compares texts, not steps, because writing rounds to three decimals and the first steps may
    // hold more.
    EXPECT_EQ(iconPathString(*again), written) << text;
  }

  // Fails a run in which every text was refused and no round trip took place.
  EXPECT_GT(parsed, 0);
}

}  // namespace
