/*
 * Measures, hit-tests, moves and resizes marks, and checks them against the storage limits. A mark
 * is a value: moving or resizing returns a new one under the same id and leaves the old one alone.
 * Work that depends on the shape goes through std::visit, and the five shapes that hold a
 * rectangle share rectangleOf and withRectangle. bounds() feeds the handles, text resizing and the
 * hit test of filled shapes; text and steps get their size there from the font size. Construction
 * checks no limits, so a caller that needs them must ask isWithinLimits().
 */
#include "VorellCore/Marks/Annotation.h"

#include "VorellCore/Marks/SharedAnnotation.h"
#include "VorellCore/Marks/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace Vorell {

namespace {

// Joins several lambdas into one visitor. A lambda for an exact type wins over the generic `auto`
// one, so a new shape without its own case lands silently in the fallback wherever there is one.
template <class... Cases>
struct Overloaded : Cases... {
  using Cases::operator()...;
};
template <class... Cases>
Overloaded(Cases...) -> Overloaded<Cases...>;

// The rectangle of the five shapes that are one, or none.
const PictureRect* rectangleOf(const Annotation::Shape& shape) {
  // The pointer leads into the shape passed in, so it holds only while that shape lives and keeps
  // its alternative.
  return std::visit(Overloaded{[](const Annotation::Rectangle& s) -> const PictureRect* { return &s.rect; },
                               [](const Annotation::Ellipse& s) -> const PictureRect* { return &s.rect; },
                               [](const Annotation::Blur& s) -> const PictureRect* { return &s.rect; },
                               [](const Annotation::Block& s) -> const PictureRect* { return &s.rect; },
                               [](const Annotation::Highlight& s) -> const PictureRect* { return &s.rect; },
                               [](const auto&) -> const PictureRect* { return nullptr; }},
                    shape);
}

// Works on a copy; a shape without a rectangle comes back unchanged.
Annotation::Shape withRectangle(const Annotation::Shape& shape, const PictureRect& rect) {
  Annotation::Shape changed = shape;
  std::visit(
      Overloaded{[&](Annotation::Rectangle& s) { s.rect = rect; }, [&](Annotation::Ellipse& s) { s.rect = rect; },
                 [&](Annotation::Blur& s) { s.rect = rect; }, [&](Annotation::Block& s) { s.rect = rect; },
                 [&](Annotation::Highlight& s) { s.rect = rect; }, [](auto&) {}},
      changed);
  return changed;
}

double distance(PicturePoint a, PicturePoint b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

PicturePoint offset(PicturePoint point, double dx, double dy) {
  return {point.x + dx, point.y + dy};
}

// The limit itself is allowed, on either side of zero; NaN and infinities are refused.
bool coordinateWithinLimits(double value) {
  return std::isfinite(value) && std::fabs(value) <= Annotation::largestCoordinate;
}

bool pointWithinLimits(PicturePoint point) {
  return coordinateWithinLimits(point.x) && coordinateWithinLimits(point.y);
}

}  // namespace

std::string_view Annotation::hidingText(Hiding hiding) {
  return hiding == Hiding::blur ? "blur" : "block";
}

std::optional<Annotation::Hiding> Annotation::hidingFromText(std::string_view text) {
  if (text == "blur") return Hiding::blur;
  if (text == "block") return Hiding::block;
  return std::nullopt;
}

Annotation::Shape Annotation::hidingShape(Hiding hiding, const PictureRect& rect) {
  if (hiding == Hiding::blur) return Blur{rect};
  return Block{rect};
}

// A font size of 20 gives a badge of 30 points; a size of 10 would give 15 and is raised to 18.
double Annotation::stepBadgeSize(double fontSize) {
  return std::max(18.0, 1.5 * fontSize);
}

Annotation::Annotation(QUuid id, Shape shape, AnnotationStyle style)
    : id_(id), shape_(std::move(shape)), style_(style) {}

Annotation::Annotation(Shape shape, AnnotationStyle style) : Annotation(QUuid::createUuid(), std::move(shape), style) {}

// The box of the geometry alone: line width, arrow heads and the ring of a step are not in it.
// Code that needs the painted area has to add them, as AnnotationRenderer::drawnBounds does.
PictureRect Annotation::bounds() const {
  if (const PictureRect* rect = rectangleOf(shape_)) return rect->standardized();
  return std::visit(Overloaded{[](const Arrow& s) { return PictureRect::spanning(s.from, s.to); },
                               [this](const Text& s) {
                                 const PictureSize size = TextLayout::textSize(s.string, style_.fontSize);
                                 return PictureRect{s.origin.x, s.origin.y, size.width, size.height};
                               },
                               [](const Pen& s) {
                                 if (s.points.empty()) return PictureRect{};
                                 PictureRect box{s.points.front().x, s.points.front().y, 0, 0};
                                 for (const PicturePoint& p : s.points) box = box.united({p.x, p.y, 0, 0});
                                 return box;
                               },
                               [this](const Step& s) {
                                 const double d = stepBadgeSize(style_.fontSize);
                                 return PictureRect{s.center.x - d / 2, s.center.y - d / 2, d, d};
                               },
                               [](const auto&) { return PictureRect{}; }},
                    shape_);
}

bool Annotation::hitTest(PicturePoint point, double tolerance) const {
  // Half the line width is the least reach, so a thick line can be hit across its whole width:
  // width 10 with tolerance 3 gives 5.
  const double h = std::max(tolerance, style_.lineWidth / 2);
  return std::visit(
      Overloaded{
          [&](const Arrow& s) { return distanceToSegment(point, s.from, s.to) <= h; },
          [&](const Rectangle& s) {
            const PictureRect box = s.rect.standardized();
            // Only the outline answers, not the middle. In a box of 100 by 100 with h 5, a point 3
            // inside an edge hits and the centre does not. When the inset leaves no inner box, the
            // whole grown box answers.
            const PictureRect inner = box.insetBy(h, h);
            return box.insetBy(-h, -h).contains(point) && (inner.isEmpty() || !inner.contains(point));
          },
          [&](const Ellipse& s) {
            const PictureRect box = s.rect.standardized();
            // The same band as for a rectangle, between an ellipse grown by h and one shrunk by h.
            const PictureRect inner = box.insetBy(h, h);
            return ellipseContains(box.insetBy(-h, -h), point) && (inner.isEmpty() || !ellipseContains(inner, point));
          },
          [&](const Pen& s) {
            if (s.points.empty()) return false;
            // A single point makes no segment, so the loop below would never find it.
            if (s.points.size() == 1) return distance(point, s.points.front()) <= h;
            for (std::size_t i = 1; i < s.points.size(); ++i) {
              if (distanceToSegment(point, s.points[i - 1], s.points[i]) <= h) return true;
            }
            return false;
          },
          [&](const Step& s) { return distance(point, s.center) <= tolerance + stepBadgeSize(style_.fontSize) / 2; },
          [&](const auto&) { return bounds().insetBy(-tolerance, -tolerance).contains(point); }},
      shape_);
}

// The last case uses the result of rectangleOf without a test, so a new shape that has no
// rectangle needs its own case here.
Annotation Annotation::moved(double dx, double dy) const {
  Shape changed = std::visit(
      Overloaded{[&](const Arrow& s) -> Shape {
                   return Arrow{offset(s.from, dx, dy), offset(s.to, dx, dy)};
                 },
                 [&](const Text& s) -> Shape {
                   return Text{offset(s.origin, dx, dy), s.string};
                 },
                 [&](const Pen& s) -> Shape {
                   Pen pen;
                   pen.points.reserve(s.points.size());
                   for (const PicturePoint& p : s.points) pen.points.push_back(offset(p, dx, dy));
                   return pen;
                 },
                 [&](const Step& s) -> Shape { return Step{offset(s.center, dx, dy)}; },
                 [&](const auto&) -> Shape { return withRectangle(shape_, rectangleOf(shape_)->offsetBy(dx, dy)); }},
      shape_);
  return Annotation(id_, std::move(changed), style_);
}

std::map<Annotation::Handle, PicturePoint> Annotation::handlePositions() const {
  if (const Arrow* arrow = std::get_if<Arrow>(&shape_)) {
    return {{Handle::start, arrow->from}, {Handle::end, arrow->to}};
  }
  // Neither shape can be resized by dragging, and resized() hands both back unchanged for whatever
  // handle it gets.
  if (std::holds_alternative<Pen>(shape_) || std::holds_alternative<Step>(shape_)) return {};
  const PictureRect box = bounds();
  return {{Handle::topLeft, {box.minX(), box.minY()}},
          {Handle::topRight, {box.maxX(), box.minY()}},
          {Handle::bottomLeft, {box.minX(), box.maxY()}},
          {Handle::bottomRight, {box.maxX(), box.maxY()}}};
}

// Arrows answer to start and end, rectangles and text to the four corners; a handle that does not
// fit the shape returns an unchanged copy.
Annotation Annotation::resized(Handle handle, PicturePoint point) const {
  if (const Arrow* arrow = std::get_if<Arrow>(&shape_)) {
    if (handle == Handle::start) return Annotation(id_, Arrow{point, arrow->to}, style_);
    if (handle == Handle::end) return Annotation(id_, Arrow{arrow->from, point}, style_);
    return *this;
  }
  if (handle == Handle::start || handle == Handle::end) return *this;
  if (const PictureRect* rect = rectangleOf(shape_)) {
    // The corner opposite the dragged one stays fixed, and the new rectangle spans from it to the
    // pointer. With a box from (10, 10) to (30, 30), dragging the top left to (40, 50) crosses the
    // anchor (30, 30) and gives a box from there to (40, 50).
    const PictureRect box = rect->standardized();
    PicturePoint anchor;
    switch (handle) {
      case Handle::topLeft:
        anchor = {box.maxX(), box.maxY()};
        break;
      case Handle::topRight:
        anchor = {box.minX(), box.maxY()};
        break;
      case Handle::bottomLeft:
        anchor = {box.maxX(), box.minY()};
        break;
      default:
        anchor = {box.minX(), box.minY()};
        break;
    }
    return Annotation(id_, withRectangle(shape_, PictureRect::spanning(anchor, point)), style_);
  }
  if (const Text* text = std::get_if<Text>(&shape_)) {
    const PictureRect box = bounds();
    const bool dragsTop = handle == Handle::topLeft || handle == Handle::topRight;
    const bool dragsLeft = handle == Handle::topLeft || handle == Handle::bottomLeft;
    // Only the vertical drag sets the font size; point.x plays no part. A box 25 high at size 20
    // dragged to a height of 50 gives size 40.
    double draggedHeight = dragsTop ? box.maxY() - point.y : point.y - box.minY();
    // Written as a negation so that NaN is caught too, along with a drag past the opposite edge.
    if (!(draggedHeight > 1)) draggedHeight = 1;
    const double scaled = std::round(style_.fontSize * draggedHeight / std::max(1.0, box.height));
    AnnotationStyle style = style_;
    style.fontSize = std::clamp(scaled, smallestTextFontSize, largestTextFontSize);
    // Text is measured again at the new size, since rounding and clamping keep it from matching
    // the drag exactly. The origin is then set back from the fixed right or bottom edge, which
    // holds the opposite corner in place.
    const PictureSize size = TextLayout::textSize(text->string, style.fontSize);
    const PicturePoint origin{dragsLeft ? box.maxX() - size.width : box.minX(),
                              dragsTop ? box.maxY() - size.height : box.minY()};
    return Annotation(id_, Text{origin, text->string}, style);
  }
  return *this;
}

std::optional<Annotation::Hiding> Annotation::hidingKind() const {
  if (std::holds_alternative<Blur>(shape_)) return Hiding::blur;
  if (std::holds_alternative<Block>(shape_)) return Hiding::block;
  return std::nullopt;
}

// The limits are inclusive, and a line width of 0 passes. The finite tests come first because NaN
// compares false with both bounds and would slip through the range tests.
bool Annotation::isWithinLimits() const {
  if (!std::isfinite(style_.lineWidth) || style_.lineWidth < 0 || style_.lineWidth > largestLineWidth) return false;
  if (!std::isfinite(style_.fontSize) || style_.fontSize < smallestFontSize || style_.fontSize > largestFontSize) {
    return false;
  }
  // Position and size are checked one by one and may be negative, so a far edge can lie beyond
  // largestCoordinate. These shapes return here and do not reach the fallback below.
  if (const PictureRect* rect = rectangleOf(shape_)) {
    return coordinateWithinLimits(rect->x) && coordinateWithinLimits(rect->y) && coordinateWithinLimits(rect->width) &&
           coordinateWithinLimits(rect->height);
  }
  return std::visit(
      Overloaded{[](const Arrow& s) { return pointWithinLimits(s.from) && pointWithinLimits(s.to); },
                 [](const Text& s) {
                   return pointWithinLimits(s.origin) && static_cast<std::size_t>(s.string.size()) <= mostTextUnits;
                 },
                 [](const Pen& s) {
                   return s.points.size() <= mostPenPoints &&
                          std::all_of(s.points.begin(), s.points.end(), pointWithinLimits);
                 },
                 [](const Step& s) { return pointWithinLimits(s.center); }, [](const auto&) { return true; }},
      shape_);
}

// The longer side of the drag wins and each axis keeps its direction. From (10, 10) to (40, -5)
// the offsets are 30 and -15, so the side is 30 and the corner (40, -20). An offset of 0 counts as
// positive.
PicturePoint Annotation::squareCorner(PicturePoint anchor, PicturePoint dragged) {
  const double dx = dragged.x - anchor.x;
  const double dy = dragged.y - anchor.y;
  const double side = std::max(std::fabs(dx), std::fabs(dy));
  return {anchor.x + (dx < 0 ? -side : side), anchor.y + (dy < 0 ? -side : side)};
}

// Numbers follow the order of the list, so reordering or removing a step renumbers those after it.
// Two steps with the same id would share one entry, which holds the later number.
std::map<QUuid, int> Annotation::stepNumbers(const std::vector<SharedAnnotation>& marks) {
  std::map<QUuid, int> numbers;
  int next = 1;
  for (const SharedAnnotation& mark : marks) {
    if (std::holds_alternative<Step>(mark->shape())) numbers[mark->id()] = next++;
  }
  return numbers;
}

// Projects the point on the line through a and b and clamps the place to the segment. From (0, 0)
// to (10, 0), the point (13, 4) projects to t = 1.3, clamped to 1, and is 5 away from b.
double distanceToSegment(PicturePoint point, PicturePoint a, PicturePoint b) {
  const double vx = b.x - a.x;
  const double vy = b.y - a.y;
  const double lengthSquared = vx * vx + vy * vy;
  // A segment of no length would divide by zero below; it is measured as the point a.
  if (!(lengthSquared > 0)) return distance(point, a);
  const double t = std::clamp(((point.x - a.x) * vx + (point.y - a.y) * vy) / lengthSquared, 0.0, 1.0);
  return distance(point, {a.x + t * vx, a.y + t * vy});
}

// Scales the point so that the ellipse becomes a unit circle; the edge counts as inside. A
// rectangle of zero or negative size contains nothing, so callers standardize it first.
bool ellipseContains(const PictureRect& rect, PicturePoint point) {
  if (!(rect.width > 0) || !(rect.height > 0)) return false;
  const double nx = (point.x - rect.midX()) / (rect.width / 2);
  const double ny = (point.y - rect.midY()) / (rect.height / 2);
  return nx * nx + ny * ny <= 1;
}

}  // namespace Vorell
