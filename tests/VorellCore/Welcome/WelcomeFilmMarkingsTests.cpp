/*
 * Pins the film's drawn pictures mark by mark, comparing sizes, counts and chosen entries of their
 * mark lists by value. The helpers build expected boxes and ovals, and clippedOf opens a clipped
 * mark to reach the marks inside it. Entries are picked by fixed index, so inserting or reordering
 * a mark in a picture shifts the expectations here. In these coordinates y grows upwards. The
 * remaining tests cover the arrow, the photos cut from the pictures, moving a mark, hue names and
 * ink colours.
 */
#include "VorellCore/Welcome/WelcomeFilmMarkings.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vorell;
using namespace Vorell::WelcomeFilm;

namespace {

Mark boxMark(QRectF rect, double radius, Ink ink) {
  return {Shape{Shape::Box{rect, radius}}, ink};
}

Mark ovalMark(QRectF rect, Ink ink) {
  return {Shape{Shape::Oval{rect}}, ink};
}

// A mark of another form records a failure and yields an empty Clipped, so the caller never
// follows a null pointer. That fallback is static because a reference to it is returned. Callers
// assert the number of inner marks before they index them.
const Shape::Clipped& clippedOf(const Mark& mark) {
  const auto* clipped = std::get_if<Shape::Clipped>(&mark.shape.form);
  EXPECT_NE(clipped, nullptr);
  static const Shape::Clipped none;
  return clipped ? *clipped : none;
}

void expectNear(QPointF actual, QPointF expected, double tolerance) {
  EXPECT_NEAR(actual.x(), expected.x(), tolerance);
  EXPECT_NEAR(actual.y(), expected.y(), tolerance);
}

TEST(WelcomeFilmMarkings, PicturesHoldEveryMark) {
  EXPECT_EQ(Markings::meeting().size, QSizeF(500, 320));
  EXPECT_EQ(Markings::meeting().marks.size(), 28U);
  EXPECT_EQ(Markings::audit().size, QSizeF(500, 320));
  EXPECT_EQ(Markings::audit().marks.size(), 43U);
}

TEST(WelcomeFilmMarkings, AnEmptyWindowHasItsTitleBarAtTheTop) {
  const auto marks = Markings::window(200, 100);

  ASSERT_EQ(marks.size(), 5U);
  // The window is 100 high and the dots span y 77 to 87, which puts them near its top. The dots
  // are 10 wide, and the bar in the last mark is centred: 55 + 90 / 2 is 100, half the width.
  EXPECT_EQ(marks[0], boxMark({0, 0, 200, 100}, 16, Ink::paper()));
  EXPECT_EQ(marks[1], ovalMark({14, 77, 10, 10}, Ink::rule()));
  EXPECT_EQ(marks[3], ovalMark({46, 77, 10, 10}, Ink::rule()));
  EXPECT_EQ(marks[4], boxMark({55, 79, 90, 7}, 3.5, Ink::rule()));
}

TEST(WelcomeFilmMarkings, TheSlideSitsOnTheMeetingWindow) {
  const auto& marks = Markings::meeting().marks;

  EXPECT_EQ(marks[5], boxMark({12, 52, 476, 234}, 10, Ink::ground()));
  EXPECT_EQ(marks[6], boxMark({24, 64, 312, 212}, 6, Ink::paper()));
  EXPECT_EQ(marks[13], boxMark({176, 88, 26, 104}, 4, Ink::tinted(Hue::orange, 1)));
  // Both ovals are centred on (271, 113). The paper one comes later in the list and covers the
  // middle, which leaves a teal ring (54 - 26) / 2 = 14 wide.
  EXPECT_EQ(marks[17], ovalMark({244, 86, 54, 54}, Ink::tinted(Hue::teal, 1)));
  EXPECT_EQ(marks[18], ovalMark({258, 100, 26, 26}, Ink::paper()));
  EXPECT_EQ(marks[27], ovalMark({275, 18, 22, 22}, Ink::tinted(Hue::blue, 1)));
}

TEST(WelcomeFilmMarkings, PhotoCardsClipTheirHillAtTheirLowerEdge) {
  const auto& marks = Markings::meeting().marks;

  const auto& purpleCard = clippedOf(marks[21]);

  EXPECT_EQ(marks[21].ink, Ink::paper());
  EXPECT_EQ(purpleCard.rect, QRectF(348, 139, 128, 66));
  EXPECT_EQ(purpleCard.radius, 8);
  ASSERT_EQ(purpleCard.marks.size(), 3U);
  EXPECT_EQ(purpleCard.marks[0], boxMark({348, 139, 128, 66}, 0, Ink::tinted(Hue::purple, 0.22)));
  // The hill spans y 125 to 159 while the card begins at 139, so its lowest 14 units fall outside
  // the clip.
  EXPECT_EQ(purpleCard.marks[2], ovalMark({390, 125, 44, 34}, Ink::tinted(Hue::purple, 0.8)));
  EXPECT_EQ(marks[22], boxMark({356, 146, 28, 5}, 2.5, Ink::paper()));
}

TEST(WelcomeFilmMarkings, OnlyTheFlaggedRowEndsInAnOrangeDot) {
  const auto& marks = Markings::audit().marks;

  for (int row = 0; row < 6; ++row) {
    const double v = 194 - 30 * row;
    // Thirteen marks come before the rows, and each row adds five with its status last: row 2 has
    // its status at 13 + 10 + 4 = 27. Six rows end at 43, the size of the whole list.
    const Mark& status = marks[13 + 5 * static_cast<std::size_t>(row) + 4];
    if (row == Markings::flaggedRow) {
      EXPECT_EQ(status, ovalMark({409, 142, 12, 12}, Ink::tinted(Hue::orange, 1)));
    } else {
      const Mark check{Shape{Shape::Line{{{408, v + 13}, {413, v + 8}, {422, v + 18}}, 2.6}},
                       Ink::tinted(Hue::green, 1)};
      EXPECT_EQ(status, check) << "row " << row;
    }
  }
  // The number of the flagged row, right-aligned at x 360.
  EXPECT_EQ(marks[13 + 10 + 3], boxMark({316, 144, 44, 8}, 4, Ink::heading()));
}

TEST(WelcomeFilmMarkings, TheArrowRunsFromTheBadgeToJustShortOfTheTip) {
  const auto shaft = Markings::arrowLine();
  const auto head = Markings::arrowHead();

  EXPECT_EQ(shaft[0], QPointF(478, 112));
  // The shaft ends midway between the two rear corners of the head, (378.48, 134.54) and (383.99,
  // 151.67), so line and head join at the middle of the head's base.
  expectNear(shaft[1], {381.23, 143.10}, 0.01);
  EXPECT_EQ(head[0], Markings::arrowTip);
  expectNear(head[1], {378.48, 134.54}, 0.01);
  expectNear(head[2], {383.99, 151.67}, 0.01);
}

TEST(WelcomeFilmMarkings, TheBadgeIsAPinkDiscWithAWhiteFigureOne) {
  const auto& badge = Markings::badge();

  EXPECT_EQ(badge.size, QSizeF(26, 26));
  ASSERT_EQ(badge.marks.size(), 2U);
  EXPECT_EQ(badge.marks[0], ovalMark({0, 0, 26, 26}, Ink::tinted(Hue::pink, 1)));
  // The outer parentheses are needed: the preprocessor would otherwise split the macro's arguments
  // at the commas within the braces.
  EXPECT_EQ(badge.marks[1], (Mark{Shape{Shape::Line{{{9.5, 16.5}, {14, 20}, {14, 6}}, 2.6}}, Ink::paper()}));
}

TEST(WelcomeFilmMarkings, PhotosFrameTheirAreaAndHoldItsMarksMoved) {
  struct Case {
    Photo photo;
    QSizeF size;
    const std::vector<Mark>* source;
    std::size_t count;
    QPointF offset;
  };
  // A copy, so that the shared audit picture stays as it is. The audit photo shows the notes after
  // the picture's own marks: 43 and 5 make the 48 expected below.
  std::vector<Mark> auditWithNotes = Markings::audit().marks;
  auditWithNotes.insert(auditWithNotes.end(), Markings::auditNotes().begin(), Markings::auditNotes().end());
  for (const Case& row : {Case{Photo::slide, {344, 262}, &Markings::meeting().marks, 28, {-8, -30}},
                          Case{Photo::audit, {508, 188}, &auditWithNotes, 48, {4, -42}}}) {
    const Picture& photo = Markings::photo(row.photo);

    EXPECT_EQ(photo.size, row.size);
    EXPECT_EQ(Markings::photoSize(row.photo), row.size);
    ASSERT_EQ(photo.marks.size(), 3U);
    EXPECT_EQ(photo.marks[0], boxMark({0, 0, row.size.width(), row.size.height()}, 3, Ink::paper()));
    // The frame is 10 wide at the left, right and top and 28 at the bottom, hence 20 off the width
    // and 38 off the height. For the slide, 344 by 262 leaves 324 by 224.
    EXPECT_EQ(photo.marks[1], boxMark({10, 28, row.size.width() - 20, row.size.height() - 38}, 0, Ink::ground()));
    const auto& inside = clippedOf(photo.marks[2]);
    EXPECT_EQ(inside.rect, QRectF(10, 28, row.size.width() - 20, row.size.height() - 38));
    ASSERT_EQ(inside.marks.size(), row.count);
    // The window itself lands at the offset.
    EXPECT_EQ(inside.marks[0], boxMark({row.offset.x(), row.offset.y(), 500, 320}, 16, Ink::paper()));
    for (std::size_t index = 0; index < row.count; ++index) {
      // Compares against moved, so a photo must hold the same marks in the same order, shifted by
      // one offset and otherwise unchanged.
      EXPECT_EQ(inside.marks[index], (*row.source)[index].moved(row.offset.x(), row.offset.y())) << index;
    }
  }
}

TEST(WelcomeFilmMarkings, MovingAClippedMarkMovesItsMarksAndKeepsWidthsAndRadii) {
  const Mark line{Shape{Shape::Line{{{1, 2}, {3, 4}}, 2.6}}, Ink::tinted(Hue::green, 0.5)};
  const Mark clipped{Shape{Shape::Clipped{{0, 0, 10, 10}, 3, {line, boxMark({1, 1, 2, 2}, 1, Ink::words())}}},
                     Ink::paper()};

  // The shift has to reach the marks nested in the clip as well as its rectangle: the line's point
  // (1, 2) goes to (6, -5).
  const Mark moved = clipped.moved(5, -7);

  EXPECT_EQ(moved.ink, Ink::paper());
  const auto& inner = clippedOf(moved);
  EXPECT_EQ(inner.rect, QRectF(5, -7, 10, 10));
  EXPECT_EQ(inner.radius, 3);
  ASSERT_EQ(inner.marks.size(), 2U);
  EXPECT_EQ(inner.marks[0], (Mark{Shape{Shape::Line{{{6, -5}, {8, -3}}, 2.6}}, Ink::tinted(Hue::green, 0.5)}));
  EXPECT_EQ(inner.marks[1], boxMark({6, -6, 2, 2}, 1, Ink::words()));
}

TEST(WelcomeFilmMarkings, HuesHaveTheirRawNames) {
  // Every hue must survive the way to its name and back, so no two hues can share a name.
  for (Hue hue : allHues) EXPECT_EQ(hueFromRaw(rawValue(hue)), hue);
  EXPECT_EQ(rawValue(Hue::teal), "teal");
  EXPECT_EQ(hueFromRaw("cyan"), std::nullopt);
  EXPECT_EQ(hueFromRaw(""), std::nullopt);
}

TEST(WelcomeFilmMarkings, InksAreTheLightColoursWhateverTheDesktop) {
  struct Case {
    Ink ink;
    QColor color;
  };
  for (const Case& row :
       {Case{Ink::tinted(Hue::teal, 0.8), QColor(0, 195, 208, 204)},
        Case{Ink::tinted(Hue::purple, 1), QColor(203, 48, 224)},
        Case{Ink::tinted(Hue::yellow, 0.45), QColor(255, 204, 0, 115)}, Case{Ink::paper(), QColor(255, 255, 255)},
        Case{Ink::ground(), QColor::fromRgbF(0.945f, 0.949f, 0.961f)},
        Case{Ink::heading(), QColor::fromRgbF(0.33f, 0.35f, 0.4f)}}) {
    const QColor color = inkColor(row.ink).toRgb();

    // Colours are compared as 8 bits a channel, which hides the float rounding of fromRgbF. An
    // opacity of 0.45 is 114.75 of 255 and rounds to the 115 expected above.
    EXPECT_EQ(color.rgba(), row.color.rgba()) << color.name(QColor::HexArgb).toStdString();
  }
}

}  // namespace
