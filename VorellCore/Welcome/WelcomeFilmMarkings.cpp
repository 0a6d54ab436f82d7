/*
 * Builds the film's pictures as lists of marks, ordered from back to front. The two window
 * pictures are built first; a photo copies the marks of one, adds the notes for the audit, moves
 * everything into its frame and clips it to the photographed area. Arrow and badge geometry all
 * derives from the tip and the badge's corner, so the pieces stay joined when either moves.
 * Finished pictures are function-local statics handed out by reference, built on first use and
 * unchanged afterwards.
 */
#include "VorellCore/Welcome/WelcomeFilmMarkings.h"

#include <algorithm>
#include <cmath>

namespace Vorell::WelcomeFilm::Markings {

namespace {

Mark box(double x, double y, double width, double height, double radius, Ink ink) {
  return {Shape{Shape::Box{QRectF(x, y, width, height), radius}}, ink};
}

// The position is the lower-left corner of the bounding rectangle, not the centre.
Mark oval(double x, double y, double width, double height, Ink ink) {
  return {Shape{Shape::Oval{QRectF(x, y, width, height)}}, ink};
}

Mark polyline(std::vector<QPointF> points, double width, Ink ink) {
  return {Shape{Shape::Line{std::move(points), width}}, ink};
}

// The two vectors must be different ones: a vector cannot insert a range of its own elements.
void append(std::vector<Mark>& marks, const std::vector<Mark>& more) {
  marks.insert(marks.end(), more.begin(), more.end());
}

constexpr QPointF badgeCentre = badgeOrigin + QPointF(13, 13);

// The unit vector from the badge's centre towards the tip, and the shaft's end 16 points short
// of the tip.
struct ArrowAxis {
  QPointF along;
  QPointF shaftEnd;
};

ArrowAxis arrowAxis() {
  const QPointF towards = arrowTip - badgeCentre;
  const double length = std::max(1.0, std::hypot(towards.x(), towards.y()));
  const QPointF along = towards / length;
  return {along, arrowTip - 16 * along};
}

Picture buildMeeting() {
  std::vector<Mark> marks = window(500, 320);
  marks.push_back(box(12, 52, 476, 234, 10, Ink::ground()));

  // The slide, laid out in its own coordinates and moved onto the window.
  const std::vector<Mark> slide{
      box(0, 0, 312, 212, 6, Ink::paper()),
      box(18, 180, 132, 12, 6, Ink::heading()),
      box(18, 162, 84, 8, 4, Ink::words()),
      box(18, 22, 172, 2, 1, Ink::rule()),
      box(26, 24, 26, 46, 4, Ink::tinted(Hue::blue, 1)),
      box(68, 24, 26, 78, 4, Ink::tinted(Hue::purple, 1)),
      box(110, 24, 26, 60, 4, Ink::tinted(Hue::pink, 1)),
      box(152, 24, 26, 104, 4, Ink::tinted(Hue::orange, 1)),
      box(208, 126, 84, 8, 4, Ink::words()),
      box(208, 108, 66, 8, 4, Ink::words()),
      box(208, 90, 76, 8, 4, Ink::words()),
      oval(220, 22, 54, 54, Ink::tinted(Hue::teal, 1)),
      oval(234, 36, 26, 26, Ink::paper()),
  };
  // The slide then covers x 24 to 336 and y 64 to 276, which leaves 6 points on each side within
  // slideArea. Moving it means moving that rectangle too.
  for (const Mark& mark : slide) marks.push_back(mark.moved(24, 64));

  // Three photo cards: a tint, a sun and a hill cut off by the card's lower edge.
  for (const auto& [hue, y] : {std::pair{Hue::teal, 214.0}, {Hue::purple, 139.0}, {Hue::orange, 64.0}}) {
    // The hill reaches 14 points below the card and relies on the clip to cut it off. The tint has
    // square corners because the clip rounds them.
    const std::vector<Mark> card{
        box(348, y, 128, 66, 0, Ink::tinted(hue, 0.22)),
        oval(401, y + 28, 22, 22, Ink::tinted(hue, 0.8)),
        oval(390, y - 14, 44, 34, Ink::tinted(hue, 0.8)),
    };
    marks.push_back({Shape{Shape::Clipped{QRectF(348, y, 128, 66), 8, card}}, Ink::paper()});
    marks.push_back(box(356, y + 7, 28, 5, 2.5, Ink::paper()));
  }

  marks.push_back(oval(203, 18, 22, 22, Ink::ground()));
  marks.push_back(oval(239, 18, 22, 22, Ink::ground()));
  marks.push_back(oval(275, 18, 22, 22, Ink::tinted(Hue::blue, 1)));
  return {QSizeF(500, 320), std::move(marks)};
}

Picture buildAudit() {
  std::vector<Mark> marks = window(500, 320);
  append(marks, {
                    box(12, 262, 476, 22, 6, Ink::ground()),
                    box(22, 269, 26, 8, 4, Ink::words()),
                    box(58, 269, 180, 8, 4, Ink::rule()),
                    box(12, 224, 476, 30, 6, Ink::tinted(Hue::green, 0.2)),
                    box(24, 235, 70, 8, 4, Ink::heading()),
                    box(196, 235, 48, 8, 4, Ink::heading()),
                    box(312, 235, 48, 8, 4, Ink::heading()),
                    box(404, 235, 48, 8, 4, Ink::heading()),
                });

  // One entry for each row; the loop below indexes both arrays by row, so a further row needs a
  // further width in each.
  constexpr std::array<double, 6> firstColumnWidths{110, 90, 124, 100, 84, 112};
  // The numbers are right-aligned at x 360.
  constexpr std::array<double, 6> numberWidths{48, 56, 44, 60, 52, 40};
  for (int row = 0; row < 6; ++row) {
    const auto index = static_cast<std::size_t>(row);
    // Rows go down as y falls. The flagged row 2 has v = 134: its rule ends at y 132, where the
    // highlight begins, and its bars span y 144 to 152, centred on the arrow tip's 148. The
    // highlight, tip and badge are constants of their own and do not follow a change of flaggedRow
    // or of this spacing.
    const double v = 194 - 30 * row;
    marks.push_back(box(12, v - 3, 476, 1, 0, Ink::rule()));
    marks.push_back(box(24, v + 10, firstColumnWidths[index], 8, 4, Ink::words()));
    marks.push_back(box(196, v + 10, 54, 8, 4, Ink::words()));
    // In the flagged row the bar runs from 316 to 360, so the arrow's tip at 366 stops 6 points to
    // its right.
    marks.push_back(box(360 - numberWidths[index], v + 10, numberWidths[index], 8, 4, Ink::heading()));
    if (row == flaggedRow) {
      marks.push_back(oval(409, v + 8, 12, 12, Ink::tinted(Hue::orange, 1)));
    } else {
      marks.push_back(polyline({{408, v + 13}, {413, v + 8}, {422, v + 18}}, 2.6, Ink::tinted(Hue::green, 1)));
    }
  }
  return {QSizeF(500, 320), std::move(marks)};
}

Picture buildPhoto(Photo which) {
  const QRectF area = which == Photo::slide ? slideArea : auditArea;
  // A copy, because the loop below moves the marks in place and the shared picture must stay as it
  // is. This also builds that picture if nothing has asked for it yet.
  std::vector<Mark> source = which == Photo::slide ? meeting().marks : audit().marks;
  if (which == Photo::audit) append(source, auditNotes());
  // The photographed area's corner lands at (10, 28), inside the frame.
  for (Mark& mark : source) mark = mark.moved(10 - area.x(), 28 - area.y());

  // The slide's 324 × 224 area gives a photo of 344 × 262, the audit's 488 × 150 one of 508 × 188.
  const QSizeF size = photoSize(which);
  std::vector<Mark> marks{
      box(0, 0, size.width(), size.height(), 3, Ink::paper()),
      box(10, 28, area.width(), area.height(), 0, Ink::ground()),
      {Shape{Shape::Clipped{QRectF(10, 28, area.width(), area.height()), 0, std::move(source)}}, Ink::paper()},
  };
  return {size, std::move(marks)};
}

}  // namespace

// With y upwards, the title bar is measured down from the height: at 320 the buttons span y 297 to
// 307.
std::vector<Mark> window(double width, double height) {
  return {
      box(0, 0, width, height, 16, Ink::paper()),
      oval(14, height - 23, 10, 10, Ink::rule()),
      oval(30, height - 23, 10, 10, Ink::rule()),
      oval(46, height - 23, 10, 10, Ink::rule()),
      box(width / 2 - 45, height - 21, 90, 7, 3.5, Ink::rule()),
  };
}

const Picture& meeting() {
  static const Picture picture = buildMeeting();
  return picture;
}

const Picture& audit() {
  static const Picture picture = buildAudit();
  return picture;
}

std::array<QPointF, 2> arrowLine() {
  return {badgeCentre, arrowAxis().shaftEnd};
}

// The tip comes first, then the two base corners, 9 points to either side of the shaft's end. The
// head is thus 16 long and 18 wide, and the shaft stops at its base instead of showing beside the
// point.
std::array<QPointF, 3> arrowHead() {
  const auto [along, base] = arrowAxis();
  const QPointF across(-along.y(), along.x());
  return {arrowTip, base + 9 * across, base - 9 * across};
}

// The short upstroke, the top and the foot, as offsets from the badge's centre; the figure is 14
// points high.
std::array<QPointF, 3> badgeFigure() {
  return {badgeCentre + QPointF(-3.5, 3.5), badgeCentre + QPointF(1, 7), badgeCentre + QPointF(1, -7)};
}

const Picture& badge() {
  static const Picture picture = [] {
    const auto figure = badgeFigure();
    const std::vector<Mark> marks{
        oval(badgeOrigin.x(), badgeOrigin.y(), 26, 26, Ink::tinted(Hue::pink, 1)),
        polyline({figure.begin(), figure.end()}, 2.6, Ink::paper()),
    };
    // The marks are placed as on the audit picture, so the badge's corner is taken off again and
    // the disc's centre lands at (13, 13). The disc and the figure's line width are repeated in
    // auditNotes(); change both together.
    Picture built{QSizeF(26, 26), {}};
    for (const Mark& mark : marks) built.marks.push_back(mark.moved(-badgeOrigin.x(), -badgeOrigin.y()));
    return built;
  }();
  return picture;
}

const std::vector<Mark>& auditNotes() {
  static const std::vector<Mark> notes = [] {
    const auto shaft = arrowLine();
    const auto head = arrowHead();
    const auto figure = badgeFigure();
    // The shaft starts at the badge's centre, so the disc must come after it to cover its first 13
    // points.
    return std::vector<Mark>{
        box(highlight.x(), highlight.y(), highlight.width(), highlight.height(), 4, Ink::tinted(Hue::yellow, 0.45)),
        polyline({shaft.begin(), shaft.end()}, arrowWidth, Ink::tinted(Hue::pink, 1)),
        {Shape{Shape::Polygon{{head.begin(), head.end()}}}, Ink::tinted(Hue::pink, 1)},
        oval(badgeOrigin.x(), badgeOrigin.y(), 26, 26, Ink::tinted(Hue::pink, 1)),
        polyline({figure.begin(), figure.end()}, 2.6, Ink::paper()),
    };
  }();
  return notes;
}

const Picture& photo(Photo which) {
  // The first call builds both photos, whichever is asked for.
  static const Picture slidePhoto = buildPhoto(Photo::slide);
  static const Picture auditPhoto = buildPhoto(Photo::audit);
  return which == Photo::slide ? slidePhoto : auditPhoto;
}

QSizeF photoSize(Photo which) {
  const QRectF area = which == Photo::slide ? slideArea : auditArea;
  return {area.width() + 20, area.height() + 38};
}

}  // namespace Vorell::WelcomeFilm::Markings
