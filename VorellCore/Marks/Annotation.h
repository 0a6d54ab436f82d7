#pragma once

#include "VorellCore/Marks/AnnotationStyle.h"
#include "VorellCore/Marks/PictureGeometry.h"

#include <QString>
#include <QUuid>

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace Vorell {

class SharedAnnotation;

// One mark on a picture: an identity, a shape and a style, in picture points.
class Annotation {
public:
  struct Arrow {
    PicturePoint from;
    PicturePoint to;
    friend bool operator==(const Arrow&, const Arrow&) = default;
  };
  struct Rectangle {
    PictureRect rect;
    friend bool operator==(const Rectangle&, const Rectangle&) = default;
  };
  struct Ellipse {
    PictureRect rect;
    friend bool operator==(const Ellipse&, const Ellipse&) = default;
  };
  struct Text {
    PicturePoint origin;
    QString string;
    friend bool operator==(const Text&, const Text&) = default;
  };
  struct Blur {
    PictureRect rect;
    friend bool operator==(const Blur&, const Blur&) = default;
  };
  struct Block {
    PictureRect rect;
    friend bool operator==(const Block&, const Block&) = default;
  };
  struct Pen {
    std::vector<PicturePoint> points;
    friend bool operator==(const Pen&, const Pen&) = default;
  };
  struct Highlight {
    PictureRect rect;
    friend bool operator==(const Highlight&, const Highlight&) = default;
  };
  struct Step {
    PicturePoint center;
    friend bool operator==(const Step&, const Step&) = default;
  };

  // What the mark is and where. The alternatives keep the order of the stored cases.
  using Shape = std::variant<Arrow, Rectangle, Ellipse, Text, Blur, Block, Pen, Highlight, Step>;

  // How an area is hidden.
  enum class Hiding { blur, block };
  static constexpr std::array<Hiding, 2> allHidings{Hiding::blur, Hiding::block};
  static std::string_view hidingText(Hiding hiding);
  static std::optional<Hiding> hidingFromText(std::string_view text);
  static Shape hidingShape(Hiding hiding, const PictureRect& rect);

  enum class Handle { start, end, topLeft, topRight, bottomLeft, bottomRight };

  // The font sizes a text mark can reach by resizing.
  static constexpr double smallestTextFontSize = 8;
  static constexpr double largestTextFontSize = 300;
  // The diameter of a step badge for a font size.
  static double stepBadgeSize(double fontSize);

  // Limits of a storable mark.
  static constexpr double largestLineWidth = 1000;
  static constexpr double smallestFontSize = 1;
  static constexpr double largestFontSize = 1000;
  static constexpr double largestCoordinate = 1'000'000;
  static constexpr std::size_t mostTextUnits = 100'000;
  static constexpr std::size_t mostPenPoints = 1'000'000;

  Annotation(QUuid id, Shape shape, AnnotationStyle style);
  // A new mark under a new random identity.
  Annotation(Shape shape, AnnotationStyle style);

  const QUuid& id() const { return id_; }
  const Shape& shape() const { return shape_; }
  const AnnotationStyle& style() const { return style_; }

  PictureRect bounds() const;
  bool hitTest(PicturePoint point, double tolerance) const;
  Annotation moved(double dx, double dy) const;
  std::map<Handle, PicturePoint> handlePositions() const;
  Annotation resized(Handle handle, PicturePoint point) const;
  std::optional<Hiding> hidingKind() const;
  bool isWithinLimits() const;

  // The far corner of the square a drag from `anchor` to `dragged` spans.
  static PicturePoint squareCorner(PicturePoint anchor, PicturePoint dragged);
  // Step marks numbered from 1 in drawing order; other marks take no number.
  static std::map<QUuid, int> stepNumbers(const std::vector<SharedAnnotation>& marks);

  friend bool operator==(const Annotation&, const Annotation&) = default;

private:
  QUuid id_;
  Shape shape_;
  AnnotationStyle style_;
};

// The two measures of hit-testing.
double distanceToSegment(PicturePoint point, PicturePoint a, PicturePoint b);
bool ellipseContains(const PictureRect& rect, PicturePoint point);

}  // namespace Vorell
