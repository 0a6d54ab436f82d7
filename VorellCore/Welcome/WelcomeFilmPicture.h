#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace Vorell::WelcomeFilm {

// The film's made-up windows are pictures of plain marks, drawn once into bitmaps by the film's
// view. Picture coordinates: origin at the picture's lower-left corner, x to the right, y upwards,
// in points. No text is drawn: lines of text are small rounded bars.

// The two photos the film takes: of the meeting's slide and of the audit's table.
enum class Photo { slide, audit };

enum class Hue { blue, purple, pink, orange, teal, green, yellow };
inline constexpr std::array<Hue, 7> allHues{Hue::blue, Hue::purple, Hue::pink,  Hue::orange,
                                            Hue::teal, Hue::green,  Hue::yellow};
std::string_view rawValue(Hue hue);
std::optional<Hue> hueFromRaw(std::string_view raw);

struct Ink {
  enum class Kind { hue, paper, ground, rule, words, heading };

  Kind kind = Kind::paper;
  // Read for Kind::hue only; the named inks keep blue and 1, so that equal inks compare equal.
  Hue hue = Hue::blue;
  double opacity = 1;

  static constexpr Ink tinted(Hue tint, double alpha) { return {Kind::hue, tint, alpha}; }
  static constexpr Ink paper() { return {Kind::paper}; }
  static constexpr Ink ground() { return {Kind::ground}; }
  static constexpr Ink rule() { return {Kind::rule}; }
  static constexpr Ink words() { return {Kind::words}; }
  static constexpr Ink heading() { return {Kind::heading}; }

  bool operator==(const Ink&) const = default;
};

// The ink's sRGB colour. The pictures are always drawn in the light appearance, whatever the
// desktop's, so this is the light variant of the palette hue (with the ink's opacity) or of the
// film's own opaque inks.
QColor inkColor(const Ink& ink);

struct Mark;

struct Shape {
  // A filled rounded rectangle; the radius is limited to half the width and half the height
  // where it is drawn.
  struct Box {
    QRectF rect;
    double radius = 0;
    bool operator==(const Box&) const = default;
  };
  // A filled ellipse inside the rectangle.
  struct Oval {
    QRectF rect;
    bool operator==(const Oval&) const = default;
  };
  // A stroked polyline with round caps and joins.
  struct Line {
    std::vector<QPointF> points;
    double width = 1;
    bool operator==(const Line&) const = default;
  };
  // A filled closed polygon, non-zero winding.
  struct Polygon {
    std::vector<QPointF> points;
    bool operator==(const Polygon&) const = default;
  };
  // Its marks, in order, clipped to the rounded rectangle; the mark's own ink is not drawn.
  struct Clipped {
    QRectF rect;
    double radius = 0;
    std::vector<Mark> marks;
    bool operator==(const Clipped&) const = default;
  };

  std::variant<Box, Oval, Line, Polygon, Clipped> form;
  bool operator==(const Shape&) const = default;
};

// One mark; its ink colours both the fill and the stroke.
struct Mark {
  Shape shape;
  Ink ink;

  // The same mark moved: rectangles and points are offset, a clipped mark's inner marks with
  // them; radii, widths and inks stay.
  Mark moved(double dx, double dy) const;
  bool operator==(const Mark&) const = default;
};

// Marks drawn in order, later ones over earlier ones.
struct Picture {
  QSizeF size;
  std::vector<Mark> marks;
  bool operator==(const Picture&) const = default;
};

}  // namespace Vorell::WelcomeFilm
