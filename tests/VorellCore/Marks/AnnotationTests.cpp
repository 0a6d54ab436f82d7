/*
 * Pins the geometry and limits of marks: their boxes, hit areas, handles, moves and resizes, the
 * numbering of steps, and the largest values a single mark or a list may hold. Most of it is
 * table-driven: a case holds a mark and the expected result, and one short test body runs each
 * table. Changes to a mark are checked on the returned copy, and whole marks are compared, so a
 * lost id or style fails as surely as a wrong coordinate. Boxes of text depend on the laid-out
 * font, so these tests measure first and compare with what they measured.
 */
#include "tests/Support/CaseName.h"
#include "VorellCore/Marks/Annotation.h"
#include "VorellCore/Marks/PictureEdit.h"
#include "VorellCore/Marks/SharedAnnotation.h"
#include "VorellCore/Marks/TextLayout.h"

#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace Vorell;
using Shape = Annotation::Shape;

namespace {

// Starts from a default style, so colour, dashes and arrow heads keep their defaults and a case
// differs only in the two numbers it names.
AnnotationStyle styleOf(double lineWidth, double fontSize = 20) {
  AnnotationStyle style;
  style.lineWidth = lineWidth;
  style.fontSize = fontSize;
  return style;
}

// Passes no id, so each call makes a mark with an id of its own. Tests that compare a changed mark
// therefore build the expected one from original.id() and not with a second call.
Annotation mark(Shape shape, AnnotationStyle style = AnnotationStyle::standard()) {
  return Annotation(std::move(shape), style);
}

struct BoundsCase {
  const char* name;
  Annotation annotation;
  PictureRect expected;
};

class BoundsTest : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(BoundsTest, GivesTheBoxOfTheMark) {
  EXPECT_EQ(GetParam().annotation.bounds(), GetParam().expected);
}

// An arrow from (10,40) to (30,20) has its box at the smaller x and y, (10,20). A rectangle stored
// as 50, 60 with size -20 by -10 becomes 30, 50, 20, 10. A step's box is centred on its point: at
// font 20 it is 30 wide and starts at 50 - 15 = 35, while at font 10 it is 18 wide and starts at
// 50 - 9 = 41. A pen mark without points gives an empty box at the origin.
INSTANTIATE_TEST_SUITE_P(
    Shapes, BoundsTest,
    ::testing::Values(
        BoundsCase{"arrowBackwards", mark(Annotation::Arrow{{10, 40}, {30, 20}}), {10, 20, 20, 20}},
        BoundsCase{"rectangleStandardised", mark(Annotation::Rectangle{{50, 60, -20, -10}}), {30, 50, 20, 10}},
        BoundsCase{"highlightAsStored", mark(Annotation::Highlight{{1, 2, 3, 4}}), {1, 2, 3, 4}},
        BoundsCase{"penUnion", mark(Annotation::Pen{{{5, 5}, {1, 9}, {7, 2}}}), {1, 2, 6, 7}},
        BoundsCase{"penOnePoint", mark(Annotation::Pen{{{5, 6}}}), {5, 6, 0, 0}},
        BoundsCase{"penEmpty", mark(Annotation::Pen{}), {0, 0, 0, 0}},
        BoundsCase{"stepFontTwenty", mark(Annotation::Step{{50, 50}}, styleOf(4, 20)), {35, 35, 30, 30}},
        BoundsCase{"stepSmallFontKeepsEighteen", mark(Annotation::Step{{50, 50}}, styleOf(4, 10)), {41, 41, 18, 18}}),
    VorellTest::CaseName());

TEST(TextLayout, PinnedFaceMeasuresWholePointsAndGrowsByLine) {
  const PictureSize one = TextLayout::textSize(QStringLiteral("Vorell"), 20);
  const PictureSize two = TextLayout::textSize(QStringLiteral("Vorell\nVorell"), 20);
  const PictureSize empty = TextLayout::textSize(QString(), 20);
  const PictureSize space = TextLayout::textSize(QStringLiteral(" "), 20);

  EXPECT_EQ(TextLayout::pinnedFamily(), QStringLiteral("DejaVu Sans"));
  EXPECT_TRUE(TextLayout::markFont(20).bold());
  // Equal to its own ceiling means a whole number. The bounds below it are wide on purpose, since
  // the exact width is left to the font engine.
  EXPECT_EQ(one.width, std::ceil(one.width));
  EXPECT_GT(one.width, 60);
  EXPECT_LT(one.width, 100);
  // The width is that of the widest line, here the same word twice, while the height grows with
  // each line.
  EXPECT_EQ(two.width, one.width);
  EXPECT_GT(two.height, one.height * 1.8);
  // An empty text is measured like a single space, so its mark still has a box with some width.
  EXPECT_EQ(empty, space);
  EXPECT_GT(empty.width, 0);
}

TEST(Annotation, TextBoxIsItsLaidOutSize) {
  const Annotation text = mark(Annotation::Text{{10, 20}, QStringLiteral("Hi")}, styleOf(4, 30));

  // Measured at 30, the font size of the mark's style, so a box laid out at some fixed size would
  // fail.
  const PictureSize size = TextLayout::textSize(QStringLiteral("Hi"), 30);

  EXPECT_EQ(text.bounds(), (PictureRect{10, 20, size.width, size.height}));
}

struct HitCase {
  const char* name;
  Annotation annotation;
  PicturePoint point;
  // Does not add to half the line width; the larger one seems to count. A pen line of width 2 is
  // hit 1 away with tolerance 0, and the frame of width 4 is missed 2.5 away with tolerance 2,
  // where a sum would reach 4.
  double tolerance;
  bool hit;
};

class HitTest : public ::testing::TestWithParam<HitCase> {};

TEST_P(HitTest, HitsByTheShapesRule) {
  EXPECT_EQ(GetParam().annotation.hitTest(GetParam().point, GetParam().tolerance), GetParam().hit);
}

// Only the band along the edge is hit. With a reach of 2 around the left edge at x = 10, the
// points at 8 and 11 are hit, 7.5 is missed, and so is the centre.
const Annotation frame = mark(Annotation::Rectangle{{10, 10, 100, 50}}, styleOf(4));
// Just 3 wide, so a reach of 2 from both sides leaves no hole in the middle and the whole mark is
// hit.
const Annotation thinFrame = mark(Annotation::Rectangle{{10, 10, 3, 50}}, styleOf(4));
// The point (1,1) lies inside the surrounding box but off the curve. It must be missed, which a
// test against the box alone would get wrong.
const Annotation oval = mark(Annotation::Ellipse{{0, 0, 100, 50}}, styleOf(4));
// The badge has a radius of 15, and tolerance 4 makes it 19: a point 16 away is hit and one 20
// away is missed. The line width of 40 is there to be ignored, since half of it would reach that
// second point.
const Annotation step = mark(Annotation::Step{{50, 50}}, styleOf(40, 20));
// The point (11,5) is 1 away from the second segment and far from the first, so every segment has
// to be tried.
const Annotation stroke = mark(Annotation::Pen{{{0, 0}, {10, 0}, {10, 10}}}, styleOf(2));
// A single point has no segment to measure against and is hit as a disc of half the line width: 1
// away counts, 1.5 does not.
const Annotation dot = mark(Annotation::Pen{{{5, 5}}}, styleOf(2));
// Hit over its whole area, unlike the frame, and grown by the tolerance alone. The right edge is
// at 30, so 31 is within a tolerance of 2 and 35 is not, although half the line width would reach
// it.
const Annotation blur = mark(Annotation::Blur{{10, 10, 20, 20}}, styleOf(40));

INSTANTIATE_TEST_SUITE_P(
    Shapes, HitTest,
    ::testing::Values(
        HitCase{"arrowNearLine", mark(Annotation::Arrow{{0, 0}, {100, 0}}, styleOf(4)), {50, 2}, 1, true},
        HitCase{"arrowBeyondEnd", mark(Annotation::Arrow{{0, 0}, {100, 0}}, styleOf(4)), {103, 0}, 1, false},
        HitCase{"rectangleInsideEdge", frame, {11, 30}, 2, true},
        HitCase{"rectangleCentreMissed", frame, {60, 35}, 2, false},
        HitCase{"rectangleOutsideGrown", frame, {7.5, 30}, 2, false},
        HitCase{"rectangleOnGrownEdge", frame, {8, 30}, 2, true},
        HitCase{"thinRectangleWhollyHit", thinFrame, {11.5, 35}, 2, true},
        HitCase{"ellipseOnOutline", oval, {1, 25}, 2, true}, HitCase{"ellipseCentreMissed", oval, {50, 25}, 2, false},
        HitCase{"ellipseCornerMissed", oval, {1, 1}, 2, false}, HitCase{"stepWithinBadge", step, {66, 50}, 4, true},
        HitCase{"stepBeyondBadge", step, {70, 50}, 4, false}, HitCase{"penSecondSegment", stroke, {11, 5}, 0, true},
        HitCase{"penMissed", stroke, {5, 5}, 0, false}, HitCase{"penDotRadius", dot, {5, 6}, 0, true},
        HitCase{"penDotBeyond", dot, {5, 6.5}, 0, false},
        HitCase{"penEmptyNever", mark(Annotation::Pen{}), {0, 0}, 100, false},
        HitCase{"blurInsideIgnoresLineWidth", blur, {20, 20}, 0, true},
        HitCase{"blurOutsideIgnoresLineWidth", blur, {35, 20}, 2, false},
        HitCase{"blurGrownByTolerance", blur, {31, 20}, 2, true}),
    VorellTest::CaseName());

TEST(Annotation, MovedOffsetsEveryCoordinateAndKeepsIdAndStyle) {
  // Each pair is moved by (10,20). The block keeps its negative width of -3: a move shifts the
  // origin and leaves the stored size as it is, without turning it into a standard rectangle.
  const std::vector<std::pair<Shape, Shape>> table{
      {Annotation::Arrow{{1, 2}, {3, 4}}, Annotation::Arrow{{11, 22}, {13, 24}}},
      {Annotation::Block{{1, 2, -3, 4}}, Annotation::Block{{11, 22, -3, 4}}},
      {Annotation::Text{{1, 2}, QStringLiteral("a")}, Annotation::Text{{11, 22}, QStringLiteral("a")}},
      {Annotation::Pen{{{1, 2}, {3, 4}}}, Annotation::Pen{{{11, 22}, {13, 24}}}},
      {Annotation::Step{{1, 2}}, Annotation::Step{{11, 22}}},
  };
  for (const auto& [before, after] : table) {
    const Annotation original = mark(before, styleOf(7));

    const Annotation moved = original.moved(10, 20);

    EXPECT_EQ(moved, Annotation(original.id(), after, original.style()));
  }
}

TEST(Annotation, HandlesSitOnEndsOrCorners) {
  const auto arrow = mark(Annotation::Arrow{{10, 40}, {30, 20}}).handlePositions();
  // Stored from its lower right corner with negative sizes. The handles are named after the
  // standardised box, which runs from (10,20) to (30,40), so topLeft is at the smaller x and y.
  const auto box = mark(Annotation::Ellipse{{30, 40, -20, -20}}).handlePositions();

  EXPECT_EQ(arrow, (std::map<Annotation::Handle, PicturePoint>{{Annotation::Handle::start, {10, 40}},
                                                               {Annotation::Handle::end, {30, 20}}}));
  EXPECT_EQ(box, (std::map<Annotation::Handle, PicturePoint>{{Annotation::Handle::topLeft, {10, 20}},
                                                             {Annotation::Handle::topRight, {30, 20}},
                                                             {Annotation::Handle::bottomLeft, {10, 40}},
                                                             {Annotation::Handle::bottomRight, {30, 40}}}));
  // Pen marks and steps offer no handles, and resizing them leaves them unchanged whichever handle
  // is given.
  EXPECT_TRUE(mark(Annotation::Pen{{{1, 1}}}).handlePositions().empty());
  EXPECT_TRUE(mark(Annotation::Step{{1, 1}}).handlePositions().empty());
}

struct ResizeCase {
  const char* name;
  Shape before;
  Annotation::Handle handle;
  PicturePoint point;
  Shape expected;
};

class ResizeTest : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(ResizeTest, MovesTheDraggedPart) {
  const Annotation original = mark(GetParam().before, styleOf(3));

  const Annotation resized = original.resized(GetParam().handle, GetParam().point);

  // Comparing whole marks also checks that the id and the style survive the resize.
  EXPECT_EQ(resized, Annotation(original.id(), GetParam().expected, original.style()));
}

using H = Annotation::Handle;
// Dragging a corner keeps the opposite one fixed, and the result is standardised. For 10, 10, 20,
// 20 dragged by topLeft to (40,50), the fixed corner is (30,30), so the box flips to 30, 30, 10,
// 20. Dragging topRight onto the fixed corner (10,30) gives a box of no size. A handle that does
// not belong to the shape, such as a corner on an arrow or start on a box, changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Handles, ResizeTest,
    ::testing::Values(
        ResizeCase{
            "arrowStart", Annotation::Arrow{{0, 0}, {9, 9}}, H::start, {5, 6}, Annotation::Arrow{{5, 6}, {9, 9}}},
        ResizeCase{"arrowEnd", Annotation::Arrow{{0, 0}, {9, 9}}, H::end, {5, 6}, Annotation::Arrow{{0, 0}, {5, 6}}},
        ResizeCase{"arrowCornerIgnored",
                   Annotation::Arrow{{0, 0}, {9, 9}},
                   H::topLeft,
                   {5, 6},
                   Annotation::Arrow{{0, 0}, {9, 9}}},
        ResizeCase{"bottomRightGrows",
                   Annotation::Rectangle{{10, 10, 20, 20}},
                   H::bottomRight,
                   {50, 40},
                   Annotation::Rectangle{{10, 10, 40, 30}}},
        ResizeCase{"topLeftPastCornerFlips",
                   Annotation::Ellipse{{10, 10, 20, 20}},
                   H::topLeft,
                   {40, 50},
                   Annotation::Ellipse{{30, 30, 10, 20}}},
        ResizeCase{"topRightToZero",
                   Annotation::Blur{{10, 10, 20, 20}},
                   H::topRight,
                   {10, 30},
                   Annotation::Blur{{10, 30, 0, 0}}},
        ResizeCase{"bottomLeftOfStoredNegative",
                   Annotation::Highlight{{30, 30, -20, -20}},
                   H::bottomLeft,
                   {0, 50},
                   Annotation::Highlight{{0, 10, 30, 40}}},
        ResizeCase{"rectangleStartIgnored",
                   Annotation::Block{{1, 2, 3, 4}},
                   H::start,
                   {50, 50},
                   Annotation::Block{{1, 2, 3, 4}}},
        ResizeCase{"penUnchanged", Annotation::Pen{{{1, 1}}}, H::bottomRight, {9, 9}, Annotation::Pen{{{1, 1}}}},
        ResizeCase{"stepUnchanged", Annotation::Step{{1, 1}}, H::topLeft, {9, 9}, Annotation::Step{{1, 1}}}),
    VorellTest::CaseName());

TEST(Annotation, TextResizeScalesFontAndKeepsOppositeCorner) {
  const Annotation text = mark(Annotation::Text{{100, 100}, QStringLiteral("Note")}, styleOf(4, 20));
  const PictureRect box = text.bounds();

  const Annotation doubled = text.resized(H::bottomRight, {box.maxX() + 50, box.minY() + 2 * box.height});
  // Pulls the bottom edge above the top, which would make the height negative. The font stops at 8
  // instead of reaching zero or less.
  const Annotation flattened = text.resized(H::bottomRight, {box.maxX(), box.minY() - 30});
  // Twice the box's height above its bottom edge, so the font doubles from 20 to 40 as in the
  // first drag.
  const Annotation fromTopLeft = text.resized(H::topLeft, {0, box.maxY() - 2 * box.height});

  EXPECT_EQ(doubled.style().fontSize, 40);
  EXPECT_EQ(doubled.bounds().x, 100);
  EXPECT_EQ(doubled.bounds().y, 100);
  EXPECT_EQ(flattened.style().fontSize, 8);
  EXPECT_EQ(fromTopLeft.style().fontSize, 40);
  // The bottom right corner must stay exactly where it was. Text widths are rounded up to whole
  // points, so the origin has to come from the box measured at the new font size and not from
  // doubling the old one.
  EXPECT_EQ(fromTopLeft.bounds().maxX(), box.maxX());
  EXPECT_EQ(fromTopLeft.bounds().maxY(), box.maxY());
  EXPECT_EQ(text.resized(H::start, {0, 0}), text);
}

TEST(Annotation, SquareCornerFollowsTheDragDirection) {
  // The longer of the two distances becomes the side, and each axis keeps its own direction. From
  // (10,10) to (15,30) the distances are 5 and 20, giving (30,30); to (-20,12) they are -30 and 2,
  // giving (-20,40).
  EXPECT_EQ(Annotation::squareCorner({10, 10}, {15, 30}), (PicturePoint{30, 30}));
  EXPECT_EQ(Annotation::squareCorner({10, 10}, {-20, 12}), (PicturePoint{-20, 40}));
  EXPECT_EQ(Annotation::squareCorner({10, 10}, {5, -5}), (PicturePoint{-5, -5}));
}

TEST(Annotation, StepsAreNumberedInDrawingOrder) {
  const Annotation first = mark(Annotation::Step{{1, 1}});
  const Annotation arrow = mark(Annotation::Arrow{{0, 0}, {1, 1}});
  const Annotation second = mark(Annotation::Step{{2, 2}});

  const auto numbers = Annotation::stepNumbers({first, arrow, second});
  // Numbers follow from the list and are not stored in the marks: without the first step, the
  // second becomes 1. The arrow takes no number in either list.
  const auto afterRemoval = Annotation::stepNumbers({arrow, second});

  EXPECT_EQ(numbers, (std::map<QUuid, int>{{first.id(), 1}, {second.id(), 2}}));
  EXPECT_EQ(afterRemoval, (std::map<QUuid, int>{{second.id(), 1}}));
}

TEST(Annotation, HidingKindsAndTexts) {
  EXPECT_EQ(mark(Annotation::Blur{}).hidingKind(), Annotation::Hiding::blur);
  EXPECT_EQ(mark(Annotation::Block{}).hidingKind(), Annotation::Hiding::block);
  EXPECT_EQ(mark(Annotation::Highlight{}).hidingKind(), std::nullopt);
  EXPECT_EQ(Annotation::hidingFromText("block"), Annotation::Hiding::block);
  // The text must match exactly, capitals included.
  EXPECT_EQ(Annotation::hidingFromText("Blur"), std::nullopt);
  EXPECT_EQ(Annotation::hidingShape(Annotation::Hiding::blur, {1, 2, 3, 4}), Shape(Annotation::Blur{{1, 2, 3, 4}}));
  // Goes through allHidings, so a kind added there without a matching text in both directions
  // fails here.
  for (auto hiding : Annotation::allHidings) {
    EXPECT_EQ(Annotation::hidingFromText(Annotation::hidingText(hiding)), hiding);
  }
}

struct LimitCase {
  const char* name;
  Annotation annotation;
  bool within;
};

class MarkLimitsTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(MarkLimitsTest, ChecksOneMark) {
  EXPECT_EQ(GetParam().annotation.isWithinLimits(), GetParam().within);
}

// A shape well inside the limits, so that the style cases can fail through the style alone.
const Shape plainArrow = Annotation::Arrow{{0, 0}, {1, 1}};
// The limits themselves are allowed: line width 0 and 1000, font size 1, coordinates of a million
// either way, and 100,000 text units. Sizes are held to the coordinate limit in both directions,
// so a height of -1,000,001 is refused. NaN needs care because every ordering comparison with it
// is false: a check that only asked whether a value is too large would let it through.
INSTANTIATE_TEST_SUITE_P(
    Marks, MarkLimitsTest,
    ::testing::Values(LimitCase{"lineWidthZero", mark(plainArrow, styleOf(0)), true},
                      LimitCase{"lineWidthNegative", mark(plainArrow, styleOf(-1)), false},
                      LimitCase{"lineWidthOverLimit", mark(plainArrow, styleOf(1000.5)), false},
                      LimitCase{"lineWidthAtLimit", mark(plainArrow, styleOf(1000)), true},
                      LimitCase{"lineWidthNotANumber", mark(plainArrow, styleOf(NAN)), false},
                      LimitCase{"fontSizeHalf", mark(plainArrow, styleOf(1, 0.5)), false},
                      LimitCase{"fontSizeOne", mark(plainArrow, styleOf(1, 1)), true},
                      LimitCase{"fontSizeInfinite", mark(plainArrow, styleOf(1, INFINITY)), false},
                      LimitCase{"coordinateAtLimit", mark(Annotation::Step{{-1'000'000, 1'000'000}}), true},
                      LimitCase{"coordinateOverLimit", mark(Annotation::Arrow{{0, 0}, {1'000'001, 1}}), false},
                      LimitCase{"rectangleHeightOverLimit", mark(Annotation::Rectangle{{0, 0, 1, -1'000'001}}), false},
                      LimitCase{"penPointNotANumber", mark(Annotation::Pen{{{0, 0}, {NAN, 0}}}), false},
                      LimitCase{"penEmpty", mark(Annotation::Pen{}), true},
                      LimitCase{"textAtLimit", mark(Annotation::Text{{0, 0}, QString(100'000, u'x')}), true},
                      LimitCase{"textOverLimit", mark(Annotation::Text{{0, 0}, QString(100'001, u'x')}), false},
                      LimitCase{"textOriginInfinite", mark(Annotation::Text{{INFINITY, 0}, QStringLiteral("x")}),
                                false}),
    VorellTest::CaseName());

struct ListLimitCase {
  const char* name;
  // Called inside the test, so the long lists exist only while their own case runs.
  std::function<std::vector<SharedAnnotation>()> marks;
  bool within;
};

class ListLimitsTest : public ::testing::TestWithParam<ListLimitCase> {};

TEST_P(ListLimitsTest, ChecksTheListTotals) {
  const auto marks = GetParam().marks();

  // The count is passed separately from the marks; here both come from the same list and agree.
  EXPECT_EQ(PictureEdit::withinLimits(marks.size(), marks), GetParam().within);
}

// Fills the list with copies of one SharedAnnotation, so the marks share an id, and the totals
// count each copy.
std::vector<SharedAnnotation> repeated(std::size_t count, const Annotation& annotation) {
  return std::vector<SharedAnnotation>(count, SharedAnnotation(annotation));
}

// These cases stay within the limits of a single mark and go over only as a list. Five texts of
// 100,000 units make 500,000, which is allowed, and one more unit is not. Two pen marks of 125,000
// points make 250,000, and a third with one point is too much.
INSTANTIATE_TEST_SUITE_P(
    Lists, ListLimitsTest,
    ::testing::Values(ListLimitCase{"tenThousandMarks", [] { return repeated(10'000, mark(plainArrow)); }, true},
                      ListLimitCase{"tenThousandAndOne", [] { return repeated(10'001, mark(plainArrow)); }, false},
                      ListLimitCase{"fiveFullTexts",
                                    [] {
                                      return repeated(5, mark(Annotation::Text{{0, 0}, QString(100'000, u'x')}));
                                    },
                                    true},
                      ListLimitCase{"oneMoreTextUnit",
                                    [] {
                                      auto marks = repeated(5, mark(Annotation::Text{{0, 0}, QString(100'000, u'x')}));
                                      marks.push_back(mark(Annotation::Text{{0, 0}, QStringLiteral("x")}));
                                      return marks;
                                    },
                                    false},
                      ListLimitCase{
                          "penPointsAtLimit",
                          [] { return repeated(2, mark(Annotation::Pen{std::vector<PicturePoint>(125'000)})); }, true},
                      ListLimitCase{"penPointsOverLimit",
                                    [] {
                                      auto marks =
                                          repeated(2, mark(Annotation::Pen{std::vector<PicturePoint>(125'000)}));
                                      marks.push_back(mark(Annotation::Pen{{{0, 0}}}));
                                      return marks;
                                    },
                                    false}),
    VorellTest::CaseName());

TEST(Annotation, GeometryFunctions) {
  EXPECT_DOUBLE_EQ(distanceToSegment({5, 5}, {0, 0}, {10, 0}), 5);
  // The nearest point of the endless line would be 4 away, but the segment stops at (10,0), so the
  // distance is to that end: 3 across and 4 down make 5.
  EXPECT_DOUBLE_EQ(distanceToSegment({13, 4}, {0, 0}, {10, 0}), 5);
  // Both ends are the same point, so there is no length to divide by and the plain distance to
  // that point is expected.
  EXPECT_DOUBLE_EQ(distanceToSegment({3, 4}, {0, 0}, {0, 0}), 5);
  // A point exactly on the curve counts as inside.
  EXPECT_TRUE(ellipseContains({0, 0, 10, 20}, {5, 20}));
  EXPECT_FALSE(ellipseContains({0, 0, 10, 20}, {0.5, 0.5}));
  // An ellipse without width contains nothing, not even its own centre, where dividing by the half
  // width would mean zero by zero.
  EXPECT_FALSE(ellipseContains({0, 0, 0, 20}, {0, 10}));
}

}  // namespace
