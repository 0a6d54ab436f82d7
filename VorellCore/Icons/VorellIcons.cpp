/*
 * Holds the built-in icon set as a table from name to layered vector art. Small helpers produce
 * path text for basic shapes, others wrap that text into fill, stroke and cut layers, and
 * `makeTable` combines them into one entry per icon. The table is built on the first lookup and
 * shared by all later ones; `named` hands out pointers into it and `names` copies its keys. The
 * order of layers within an entry matters: a cut is listed after the layers it bites into and
 * before the piece laid over the gap.
 */
#include "VorellCore/Icons/VorellIcons.h"

#include "VorellCore/Icons/IconPath.h"
#include "VorellCore/Icons/ScissorsMark.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

namespace Vorell {

namespace {

using Layer = IconArt::Layer;
using Layers = std::vector<Layer>;
using IconPath::Point;
using IconPath::Step;

constexpr double pi = 3.14159265358979323846;

double radians(double degrees) {
  return degrees * pi / 180.0;
}

// The y axis points down, so growing angles run clockwise on screen and -90 is the top: `polar(12,
// 12, 9.8, -90)` gives (12, 2.2).
Point polar(double centerX, double centerY, double radius, double degrees) {
  return {centerX + radius * std::cos(radians(degrees)), centerY + radius * std::sin(radians(degrees))};
}

std::string rr(double x, double y, double width, double height, double radius) {
  return roundedRectIconPath(x, y, width, height, radius);
}
std::string circle(double centerX, double centerY, double radius) {
  return circleIconPath(centerX, centerY, radius);
}

// Four cubic quarter arcs, starting at the rightmost point and passing the bottom first. The
// control points sit `kappa` times the radius away from each end along the tangent, the usual
// approximation of a quarter ellipse.
std::string ellipse(double centerX, double centerY, double radiusX, double radiusY) {
  constexpr double kappa = 0.5522847498307936;
  const double kx = kappa * radiusX;
  const double ky = kappa * radiusY;
  return iconPathString({
      Step::move({centerX + radiusX, centerY}),
      Step::cubic({centerX, centerY + radiusY}, {centerX + radiusX, centerY + ky}, {centerX + kx, centerY + radiusY}),
      Step::cubic({centerX - radiusX, centerY}, {centerX - kx, centerY + radiusY}, {centerX - radiusX, centerY + ky}),
      Step::cubic({centerX, centerY - radiusY}, {centerX - radiusX, centerY - ky}, {centerX - kx, centerY - radiusY}),
      Step::cubic({centerX + radiusX, centerY}, {centerX + kx, centerY - radiusY}, {centerX + radiusX, centerY - ky}),
      Step::close(),
  });
}

// A closed polygon through the points, written with the path writer.
std::string polygon(const std::vector<Point>& points) {
  std::vector<Step> steps;
  // `steps.empty()` is evaluated before the push, so only the first point becomes a move and the
  // rest become lines.
  for (const Point& point : points) steps.push_back(steps.empty() ? Step::move(point) : Step::line(point));
  steps.push_back(Step::close());
  return iconPathString(steps);
}

// The head of a circular arrow whose arc ends at `degrees`; `clockwise` is the
// direction the arc travels (increasing angles on the y-down canvas).
std::string arrowHead(double centerX, double centerY, double radius, double degrees, bool clockwise) {
  const Point end = polar(centerX, centerY, radius, degrees);
  const double sign = clockwise ? 1 : -1;
  // Unit tangent in the direction of travel; `sign` reverses it for arcs whose angle decreases. At
  // -105 degrees counterclockwise it is about (-0.97, 0.26), pointing left and slightly down.
  const Point along{-sign * std::sin(radians(degrees)), sign * std::cos(radians(degrees))};
  const Point outward{std::cos(radians(degrees)), std::sin(radians(degrees))};
  const double length = 3.2;
  const double halfWidth = 2.7;
  // The tip lies 3.2 beyond the end of the arc, and the base 0.3 behind it, so the head overlaps
  // the stroked arc instead of just touching it.
  return polygon({{end.x + length * along.x, end.y + length * along.y},
                  {end.x + halfWidth * outward.x - 0.3 * along.x, end.y + halfWidth * outward.y - 0.3 * along.y},
                  {end.x - halfWidth * outward.x - 0.3 * along.x, end.y - halfWidth * outward.y - 0.3 * along.y}});
}

// A scalloped seal: `bumps` rounded lobes between the inner and outer radius.
std::string rosette(double centerX, double centerY, double outerRadius, double innerRadius, int bumps) {
  // `bumps` must be above zero because it divides the circle. Ten bumps give a step of 36, so the
  // first lobe runs from -108 to -72 degrees around the top.
  const double step = 360.0 / bumps;
  std::vector<Step> steps{Step::move(polar(centerX, centerY, innerRadius, -90 - step / 2))};
  for (int bump = 0; bump < bumps; ++bump) {
    const double middle = -90 + bump * step;
    // The outer radius places the control point, which a quadratic curve does not reach. With
    // radii 11 and 8.4 and ten bumps, a lobe peaks at about 9.49.
    steps.push_back(Step::quad(polar(centerX, centerY, innerRadius, middle + step / 2),
                               polar(centerX, centerY, outerRadius, middle)));
  }
  steps.push_back(Step::close());
  return iconPathString(steps);
}

Layer fill(std::string path, double opacity = 1) {
  return {std::move(path), IconArt::Fill{opacity}};
}
Layer stroke(std::string path, double width, double opacity = 1) {
  return {std::move(path), IconArt::Stroke{width, opacity}};
}
Layer cut(std::string path, double margin) {
  return {std::move(path), IconArt::Cut{margin}};
}
Layer cutLine(std::string path, double width) {
  return {std::move(path), IconArt::CutLine{width}};
}

// A light body with its outline.
Layers body(const std::string& path, double width = 1.8) {
  // Fill and outline share one path; the stroke comes second so that it lies over the edge of the
  // faint fill.
  return {fill(path, 0.3), stroke(path, width)};
}

// Joins layer lists in painting order, `second` on top of `first`. A bare brace list cannot be an
// operand of `+`, which is why the entries below spell out `Layers{...}` inside such chains.
Layers operator+(Layers first, const Layers& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// The diagonal strike-through of the "off" icons.
Layers strikeThrough(const std::string& line, double cutWidth, double strokeWidth) {
  // Both layers follow the same line, and the cut must come first or it would remove the stroke as
  // well. The callers keep the cut 2.4 wider than the stroke, for example 4.2 and 1.8, which
  // leaves a gap of 1.2 on each side, the same as the margin used for most shape cuts.
  return {cutLine(line, cutWidth), stroke(line, strokeWidth)};
}

// Shared pieces, made once.
struct Pieces {
  // Pieces used by several icons have to stay in step with the coordinates written out in those
  // entries; the sidebar strip, for example, retraces the left corners of this rectangle.
  std::string screen = rr(2, 4, 20, 16, 3.6);
  // Ends at x 18.5 and y 16, which leaves the lower right of the canvas free for a badge or tool
  // laid over it.
  std::string badgedFrame = rr(1.5, 2.5, 17, 13.5, 3.2);
  std::string barInWindow = rr(5.6, 7.4, 12.8, 4.4, 2.2);
  std::string cornerBrackets =
      "M2 9.4 V7.6 C2 5.6 3.6 4 5.6 4 H8.4 M15.6 4 H18.4 C20.4 4 22 5.6 22 7.6 V9.4 M22 14.6 V16.4 C22 18.4 20.4 20 "
      "18.4 20 H15.6 M8.4 20 H5.6 C3.6 20 2 18.4 2 16.4 V14.6";
  // Drawn around the origin with the bristles at the bottom and the handle reaching up to negative
  // y, because `transformIconPath` rotates about the origin. The offset given there is therefore
  // where the bristle end lands, whatever the angle.
  std::string brush =
      "M2 -6.2 C2.6 -5.4 2.9 -4.5 2.9 -3.6 C2.9 -1.5 1.3 0 -1.3 0.4 C-0.7 -0.4 -0.9 -1.3 -1.7 -2.2 C-2.8 -3.4 -2.8 -5 "
      "-2 -6.2 Z M-1.7 -7.3 L1.7 -7.3 L1.2 -14.6 C1.2 -16.1 -1.2 -16.1 -1.2 -14.6 Z";
  std::string micBody = rr(8.7, 2.4, 6.6, 11.8, 3.3);
  std::string micStand =
      "M5.6 10.8 C5.6 14.5 8.4 17.2 12 17.2 C15.6 17.2 18.4 14.5 18.4 10.8 M12 17.2 V21 M8.8 21 H15.2";
  std::string speaker =
      "M3.2 9.6 H6.4 L11.2 5.4 C11.8 4.9 12.6 5.3 12.6 6.1 V17.9 C12.6 18.7 11.8 19.1 11.2 18.6 L6.4 14.4 H3.2 C2.6 "
      "14.4 2.2 14 2.2 13.4 V10.6 C2.2 10 2.6 9.6 3.2 9.6 Z";
  // Both arcs are centred on the speaker's right edge at x 12.6. The space keeps the last number
  // of one text apart from the start of the next.
  std::string waves = arcIconPath(12.6, 12, 4.4, -45, 45, false) + " " + arcIconPath(12.6, 12, 8.2, -45, 45, false);
  std::string pointer = "M6 3.5 L18.6 12.6 L12.7 13.8 L9.5 19.8 Z";
  std::string lens = circle(10.5, 10.5, 6.6);
  std::string lensHandle = "M15.4 15.4 L20.6 20.6";
  std::string offLine = "M4 20.4 L20 4";
  std::string roundBody = circle(12, 12, 9.4);
  // Rings and blades are kept as separate texts because they are stroked with different widths.
  std::string scissorsLines = circle(6.6, 17.4, 2.9) + " " + circle(17.4, 17.4, 2.9);
  std::string scissorsBlades = "M8.7 15.3 L18.6 3.4 M15.3 15.3 L5.4 3.4";

  Layers frameWithCorners() const { return {fill(rr(2, 4, 20, 16, 3.6), 0.3), stroke(cornerBrackets, 1.8)}; }
  Layers bar() const { return body(screen) + Layers{fill(barInWindow)}; }
  Layers mic() const { return {fill(micBody), stroke(micStand, 1.8)}; }
  Layers sound() const { return {fill(speaker), stroke(waves, 1.8)}; }
  Layers magnifier() const { return body(lens) + Layers{stroke(lensHandle, 2.4)}; }
};

Layers markLayers() {
  Layers layers;
  // Weight 1.35, fully open. Each half adds its ring, arm and blade, so the mark has six layers,
  // with the second half's three lying over the first's.
  for (const auto& half : ScissorsMark::halves(1.35, 0)) {
    for (auto& layer : scissorsHalfArt(half)) layers.push_back(layer);
  }
  return layers;
}

// `std::less<>` lets the map be searched with a `std::string_view` without building a
// `std::string` for the lookup.
std::map<std::string, IconArt, std::less<>> makeTable() {
  const Pieces p;
  std::map<std::string, IconArt, std::less<>> table;
  auto add = [&](const char* name, Layers layers) {
    // `emplace` keeps the existing entry when a name is repeated, so the second icon would vanish
    // unnoticed. Stopping the program here turns such a slip into a failure on the first use of
    // the table.
    if (!table.emplace(name, IconArt{std::move(layers)}).second) {
      std::fprintf(stderr, "icon set: the name %s is given twice\n", name);
      std::abort();
    }
  };

  // Brand and commands.
  add("vorell.mark", markLayers());
  add("vorell.capture", p.frameWithCorners() + Layers{stroke(circle(12, 12, 2.6), 1.8)});
  // The origin of the brush lands on (11.8, 22). The placed text is stored once so that the cut
  // and the fill below follow exactly the same outline.
  const std::string placedBrush = transformIconPath(p.brush, 11.8, 22, 33, 1.15);
  add("vorell.markup", body(p.badgedFrame) + Layers{cut(placedBrush, 1.2), fill(placedBrush)});
  const std::string clockBadge = circle(16.6, 16.2, 5.9);
  // The badge's own fill has an opacity of only 0.3, so the frame has to be cut away first or its
  // outline would show through the clock.
  add("vorell.delay", body(p.badgedFrame) + Layers{cut(clockBadge, 1.2)} + body(clockBadge) +
                          Layers{stroke("M16.6 13.2 V16.2 L18.6 17.6", 1.8)});
  add("vorell.text",
      body(rr(2.5, 3.5, 19, 17, 3.4)) + Layers{stroke("M6.5 8.6 H17.5 M6.5 12 H17.5 M6.5 15.4 H13", 1.6)});
  add("vorell.record", body(rr(2, 6, 13.4, 12, 3.2)) +
                           Layers{fill("M16.8 10.4 L20.6 8 C21.3 7.6 22 8 22 8.8 V15.2 C22 16 21.3 16.4 20.6 16 "
                                       "L16.8 13.6 Z")});
  const std::string pencil = transformIconPath(
      "M0 0 L-1.9 -3.6 H1.9 Z M-1.9 -4.8 H1.9 V-13.6 C1.9 -14.9 -1.9 -14.9 -1.9 -13.6 Z", 12.4, 20.6, 42, 1.05);
  add("vorell.editor", body(circle(11, 11, 8.6)) + Layers{cut(pencil, 1.2), fill(pencil)});
  // The two kinds of tile match in outer size: a 1.8 stroke adds 0.9 on each side, so the outlined
  // tile at 13.7 with width 6.8 covers 12.8 to 21.4, just like the solid one of width 8.6.
  add("vorell.library", Layers{fill(rr(2.6, 2.6, 8.6, 8.6, 2.6)), fill(rr(12.8, 12.8, 8.6, 8.6, 2.6))} +
                            body(rr(13.7, 3.5, 6.8, 6.8, 1.9)) + body(rr(3.5, 13.7, 6.8, 6.8, 1.9)));
  // The second path retraces the body's top edge down to y 9.2 and fills it solidly, so a change
  // to the tab's outline has to be made in both texts.
  add("vorell.folder",
      body("M2.5 7 C2.5 5.6 3.6 4.5 5 4.5 H9.2 C9.9 4.5 10.5 4.8 10.9 5.3 L12.2 7 H19 C20.4 7 21.5 8.1 21.5 9.5 V17 "
           "C21.5 18.4 20.4 19.5 19 19.5 H5 C3.6 19.5 2.5 18.4 2.5 17 Z") +
          Layers{fill("M2.5 7 C2.5 5.6 3.6 4.5 5 4.5 H9.2 C9.9 4.5 10.5 4.8 10.9 5.3 L12.2 7 V9.2 H2.5 Z")});
  add("vorell.bar", p.bar());
  add("vorell.bar.hidden", p.bar() + strikeThrough("M5 20 L19 4", 4.2, 1.8));
  const std::string gear = gearIconPath(8, 12, 12, 9.6, 7.1);
  const std::string gearHole = circle(12, 12, 2.9);
  // The margin is 0 because the stroke on the same circle covers the edge of the cut.
  add("vorell.settings", body(gear) + Layers{cut(gearHole, 0), stroke(gearHole, 1.8)});
  add("vorell.stop", {fill(rr(5.5, 5.5, 13, 13, 3))});
  add("vorell.cancel", {stroke("M6.2 6.2 L17.8 17.8 M17.8 6.2 L6.2 17.8", 2.2)});
  add("vorell.handle", {stroke("M5 7 H19 M5 12 H19 M5 17 H19", 2)});
  // The arc in the entry below runs from 165 down to -105, so the head sits at -105 and points
  // counterclockwise. Its tip comes out at about (6.68, 4.52). If the arc's end changes, this
  // angle must change with it.
  const std::string recentHead = arrowHead(12, 12, 8.6, -105, false);
  add("vorell.recent", Layers{fill(circle(12, 12, 8.6), 0.3), stroke(arcIconPath(12, 12, 8.6, 165, -105, false), 1.8),
                              fill(recentHead), stroke(recentHead, 0.8), stroke("M12 7.6 V12 L15 14", 1.8)});

  // Mark-up tools.
  add("vorell.tool.select", body(p.pointer));
  add("vorell.tool.arrow", {stroke("M5 19 L18.5 5.5 M10.5 5.5 H18.5 V13.5", 2.2)});
  add("vorell.tool.rectangle", body(rr(3, 5, 18, 14, 2.2)));
  add("vorell.tool.ellipse", body(ellipse(12, 12, 9.5, 7.2)));
  add("vorell.tool.text", {stroke("M5 5.5 H19 M12 5.5 V19.5", 2.1)});
  add("vorell.tool.blur",
      body(rr(2.5, 4, 19, 16, 3.4)) +
          Layers{fill("M4.5 9 H7.5 V12 H4.5 Z M10.5 9 H13.5 V12 H10.5 Z M16.5 9 H19.5 V12 H16.5 Z M7.5 12 H10.5 V15 "
                      "H7.5 Z M13.5 12 H16.5 V15 H13.5 Z")});
  const std::string stepBadge = circle(15.4, 15.6, 6.6);
  // The digit is cut out of the filled badge, so it has to come after that fill.
  add("vorell.tool.step",
      body(p.badgedFrame) + Layers{cut(stepBadge, 1.2), fill(stepBadge), cutLine("M13.7 13.5 L15.9 12.2 V19.1", 1.9)});
  add("vorell.tool.crop", Layers{fill("M7 7 H17 V17 H7 Z", 0.3), stroke("M7 2.5 V17 H21.5 M2.5 7 H17 V21.5", 2)});
  add("vorell.tool.block", body(rr(2.5, 4, 19, 16, 3.4)) +
                               Layers{stroke("M6 8.2 H18 M6 16.4 H12.5", 1.8), fill(rr(5.2, 10.6, 13.6, 3.2, 1))});
  add("vorell.tool.pen",
      {stroke("M3.5 17.5 C6.5 9.5 9.5 7.5 11 11.5 C12.5 15.5 14.5 16.5 16.8 12 C18.3 9 19.4 7.4 20.5 7", 2.2)});
  const std::string marker = transformIconPath(
      "M-1.5 0 H1.5 L2.4 -3.2 H-2.4 Z M-2.7 -4.3 H2.7 V-12.4 C2.7 -14 -2.7 -14 -2.7 -12.4 Z", 10.2, 17.6, 40, 1);
  add("vorell.tool.highlight", {stroke("M3.5 19.4 H14.5", 4.2, 0.35), cut(marker, 1.2), fill(marker)});
  // Body, tip and dividing line are three separate texts placed with the same offset, angle and
  // scale. Changing one placement alone would pull the eraser apart. The tip covers the lowest 5.6
  // units of the body and repeats its corner radius of 1.9.
  const std::string eraserBody = transformIconPath(rr(-3.6, -14.5, 7.2, 14.5, 1.9), 10.5, 19.2, 45, 1);
  const std::string eraserTip = transformIconPath(
      "M-3.6 -5.6 H3.6 V-1.9 C3.6 -0.9 2.7 0 1.7 0 H-1.7 C-2.7 0 -3.6 -0.9 -3.6 -1.9 Z", 10.5, 19.2, 45, 1);
  add("vorell.tool.eraser",
      body(eraserBody) + Layers{fill(eraserTip), stroke(transformIconPath("M-3.6 -5.6 H3.6", 10.5, 19.2, 45, 1), 1.8),
                                stroke("M12.5 20.5 H20.5", 1.8)});

  // Editing and viewing.
  add("vorell.undo",
      {stroke("M9 4.5 L4.5 9 L9 13.5 M4.5 9 H14.5 C17.8 9 20 11.3 20 14.5 C20 17.7 17.8 20 14.5 20 H11", 2.1)});
  add("vorell.redo",
      {stroke("M15 4.5 L19.5 9 L15 13.5 M19.5 9 H9.5 C6.2 9 4 11.3 4 14.5 C4 17.7 6.2 20 9.5 20 H13", 2.1)});
  const std::string frontSquare = rr(9, 9, 12.5, 12.5, 2.8);
  add("vorell.copy", body(rr(2.5, 2.5, 12.5, 12.5, 2.8)) + Layers{cut(frontSquare, 1.2), fill(frontSquare)});
  const std::string page =
      "M11.6 8.5 H16.2 L21.5 13.8 V19.9 C21.5 20.8 20.8 21.5 19.9 21.5 H11.6 C10.7 21.5 10 20.8 10 "
      "19.9 V10.1 C10 9.2 10.7 8.5 11.6 8.5 Z";
  add("vorell.copy.file",
      body(rr(2.5, 2.5, 11.5, 11.5, 2.6)) + Layers{cut(page, 1.2), fill(page), cutLine("M16.2 8.5 V13.8 H21.5", 0.9)});
  add("vorell.save",
      {stroke("M12 3.5 V14 M7.5 9.6 L12 14.1 L16.5 9.6 M4 14.5 V18 C4 19.4 5.1 20.5 6.5 20.5 H17.5 C18.9 "
              "20.5 20 19.4 20 18 V14.5",
              2.1)});
  // `strikeThrough` also serves to lay an arrow over a shape: it clears a band along the whole
  // path, arrowhead included, and then strokes it.
  add("vorell.save.as",
      body(rr(2.5, 2.5, 15, 15, 3)) + strikeThrough("M10 10 L20.5 20.5 M14.6 20.5 H20.5 V14.6", 4.5, 2.1));
  // The strip lies between the faint fill and the outline, so the stroke runs unbroken over its
  // left edge and corners.
  add("vorell.sidebar",
      Layers{fill(p.screen, 0.3), fill("M5.6 4 H9.4 V20 H5.6 C3.6 20 2 18.4 2 16.4 V7.6 C2 5.6 3.6 4 5.6 4 Z"),
             stroke(p.screen, 1.8)});
  add("vorell.textsize", {stroke("M2.5 10.5 H9.5 M6 10.5 V19", 1.7), stroke("M10.5 5 H21.5 M16 5 V19", 2.1)});
  add("vorell.zoom.in", p.magnifier() + Layers{stroke("M7.6 10.5 H13.4 M10.5 7.6 V13.4", 1.8)});
  add("vorell.zoom.out", p.magnifier() + Layers{stroke("M7.6 10.5 H13.4", 1.8)});
  add("vorell.zoom.fit", {stroke("M14 4 H20 V10 M20 4 L13.5 10.5 M10 20 H4 V14 M4 20 L10.5 13.5", 2.1)});
  add("vorell.zoom.actual", p.magnifier() + Layers{stroke("M9.2 8.5 L11 7.3 V13.7", 1.7)});
  add("vorell.shrink", {stroke("M20 4 L14 10 M14 5 V10 H19 M4 20 L10 14 M5 14 H10 V19", 2.1)});
  add("vorell.up", {stroke("M6 15 L12 9 L18 15", 2.3)});
  add("vorell.next", {stroke("M9 6 L15 12 L9 18", 2.3)});
  add("vorell.back", {stroke("M15 6 L9 12 L15 18", 2.3)});
  add("vorell.down", {stroke("M6 9 L12 15 L18 9", 2.3)});
  add("vorell.check", {stroke("M5 12.5 L10 17.5 L19 6.5", 2.4)});
  add("vorell.trash",
      body("M6 7 H18 L17 19 C16.9 20.4 15.8 21.5 14.4 21.5 H9.6 C8.2 21.5 7.1 20.4 7 19 Z") +
          Layers{stroke("M3.5 7 H20.5 M9.5 7 V5 C9.5 4.2 10.2 3.5 11 3.5 H13 C13.8 3.5 14.5 4.2 14.5 5 V7", 1.8),
                 stroke("M10.2 10.5 V18 M13.8 10.5 V18", 1.5)});
  // Same arrangement as the recent icon: the arc goes from 170 down to -100, and the head is put
  // at that end. The thin 0.8 stroke on the head thickens it by 0.4 all round.
  const std::string revertHead = arrowHead(12, 12.5, 7.8, -100, false);
  add("vorell.revert",
      {stroke(arcIconPath(12, 12.5, 7.8, 170, -100, false), 2), fill(revertHead), stroke(revertHead, 0.8)});

  // Video and recording.
  const std::string play =
      "M7.5 4.8 C7.5 3.9 8.5 3.4 9.2 3.9 L19 11 C19.7 11.5 19.7 12.5 19 13 L9.2 20.1 C8.5 20.6 7.5 "
      "20.1 7.5 19.2 Z";
  add("vorell.play", {fill(play)});
  // Both bars go into one text and so into one layer; a space separates the two closed shapes.
  add("vorell.pause", {fill(rr(5.5, 4.5, 4.6, 15, 1.4) + " " + rr(13.9, 4.5, 4.6, 15, 1.4))});
  add("vorell.playpause", {fill("M2 6.6 C2 5.8 2.9 5.3 3.6 5.8 L10.4 11 C11 11.5 11 12.5 10.4 13 L3.6 18.2 C2.9 18.7 2 "
                                "18.2 2 17.4 Z"),
                           fill(rr(13, 5.5, 3.2, 13, 1.1) + " " + rr(18.6, 5.5, 3.2, 13, 1.1))});
  add("vorell.cut", {stroke(p.scissorsLines, 1.8), stroke(p.scissorsBlades, 2.1)});
  // The faint strip is cleared between x 6 and 18 first. The handles then cover 5.2 to 8.4 and
  // 15.6 to 18.8, hiding both side edges of the cleared area.
  add("vorell.keep", Layers{fill(rr(2, 8.5, 20, 7, 2.2), 0.3), cut(rr(6, 5, 12, 14, 1.4), 0),
                            fill(rr(5.2, 4.6, 3.2, 14.8, 1.2) + " " + rr(15.6, 4.6, 3.2, 14.8, 1.2)),
                            stroke("M8.4 5.6 H15.6 M8.4 18.4 H15.6", 1.9)});
  add("vorell.sound", p.sound());
  add("vorell.sound.off", p.sound() + strikeThrough(p.offLine, 4.4, 2));
  add("vorell.rec", body(circle(12, 12, 9.2)) + Layers{fill(circle(12, 12, 5))});
  add("vorell.dot", {fill(circle(12, 12, 6))});
  // The stem ends at y 5.4 and the circle's top is at 5.6, so the stem meets the 1.8-wide outline
  // with no gap.
  add("vorell.timer", Layers{stroke("M10 2.8 H14 M12 2.8 V5.4", 2), stroke("M18.3 6.6 L19.8 5.1", 1.8)} +
                          body(circle(12, 13.6, 8)) + Layers{stroke("M12 9.4 V13.6 L14.6 15.4", 1.8)});
  add("vorell.pointer", body(p.pointer));
  add("vorell.pointer.off", body(p.pointer) + strikeThrough(p.offLine, 4.4, 2));
  add("vorell.mic", p.mic());
  add("vorell.mic.off", p.mic() + strikeThrough(p.offLine, 4.4, 2));
  const std::string drawBrush = transformIconPath(p.brush, 13.4, 18.6, 33, 1.1);
  add("vorell.draw", {stroke("M2.8 20.6 C4.6 18.2 6.2 21.8 8.4 19.4 C9.4 18.3 10.2 18.2 11.2 19", 2),
                      cut(drawBrush, 1.2), fill(drawBrush)});
  std::string sprockets;
  // Two columns of four squares, mirrored about x 12: their centres are at 5.3 and 18.7, outside
  // the film's inner lines at 7.6 and 16.4.
  for (double x : {4.4, 17.8}) {
    // Appended in steps: GCC 12 warns falsely about overlapping copies in a chain of `+`.
    for (double y : {5.0, 9.4, 13.8, 18.2}) {
      // Puts a space before each square except the first, so the joined text has no leading or
      // trailing blank.
      if (!sprockets.empty()) sprockets += ' ';
      sprockets += rr(x, y, 1.8, 1.8, 0.5);
    }
  }
  add("vorell.film",
      body(rr(3, 2.5, 18, 19, 2.8)) + Layers{stroke("M7.6 2.5 V21.5 M16.4 2.5 V21.5", 1.4), fill(sprockets)});
  add("vorell.play.badge", {fill(circle(12, 12, 10), 0.3), fill(transformIconPath(play, 3.6, 3.6, 0, 0.66))});
  // Scale 0.65 with offset 4.2 keeps the canvas centre in place, since 12 * 0.65 + 4.2 = 12. The
  // strokes are given their own width of 1.6 because the transform affects only the path text.
  add("vorell.cut.badge",
      {fill(circle(12, 12, 10.2), 0.3), stroke(transformIconPath(p.scissorsLines, 4.2, 4.2, 0, 0.65), 1.6),
       stroke(transformIconPath(p.scissorsBlades, 4.2, 4.2, 0, 0.65), 1.6)});
  const std::string recordingBadge = circle(17.6, 16.6, 4.6);
  add("vorell.screen.rec", body(p.badgedFrame) + Layers{cut(recordingBadge, 1.2), fill(recordingBadge)});

  // Settings, help and notices.
  add("vorell.power", {stroke("M12 3 V11", 2), stroke(arcIconPath(12, 12.8, 8.2, -55, 235, false), 2)});
  // The keys are 3.6 apart, and the second row starts at 6.8, half that distance to the right of
  // the first row's 5.
  add("vorell.keyboard",
      body(rr(2, 5.5, 20, 13, 3)) + Layers{fill(rr(5, 8.4, 2.2, 2.2, 0.6) + " " + rr(8.6, 8.4, 2.2, 2.2, 0.6) + " " +
                                                rr(12.2, 8.4, 2.2, 2.2, 0.6) + " " + rr(15.8, 8.4, 2.2, 2.2, 0.6) +
                                                " " + rr(6.8, 11.6, 2.2, 2.2, 0.6) + " " +
                                                rr(10.4, 11.6, 2.2, 2.2, 0.6) + " " + rr(14, 11.6, 2.2, 2.2, 0.6)),
                                           stroke("M8 15.8 H16", 1.8)});
  add("vorell.seal", body(rosette(12, 12, 11, 8.4, 10)) + Layers{stroke("M8.2 12.2 L10.9 14.9 L15.9 9.4", 2.1)});
  // The tube ends at (18.6, 15.4), the lowest point of the small circle, whose centre is at y 12.6
  // and radius 2.8. Moving the circle means moving that end too.
  add("vorell.help",
      Layers{stroke("M5.4 3.5 H5 C4.4 3.5 4 3.9 4 4.5 V9 C4 12 6.2 14.3 9 14.3 C11.8 14.3 14 12 14 9 V4.5 C14 3.9 13.6 "
                    "3.5 13 3.5 H12.6 M9 14.3 V16 C9 19 11.2 21 14 21 C16.8 21 18.6 19 18.6 16 V15.4",
                    1.9),
             fill(circle(5.8, 3.5, 1.3) + " " + circle(12.2, 3.5, 1.3))} +
          body(circle(18.6, 12.6, 2.8)));
  // The ellipse shares the circle's radius of 9.5, so it touches the outline at top and bottom.
  // The appended text starts with its own move, which separates the lines from the ellipse.
  add("vorell.globe", body(circle(12, 12, 9.5)) +
                          Layers{stroke(ellipse(12, 12, 4, 9.5) + " M2.5 12 H21.5 M4 7.4 H20 M4 16.6 H20", 1.6)});
  add("vorell.glass", body("M12 2.8 C12 2.8 5 10.2 5 14.5 C5 18.4 8.1 21.2 12 21.2 C15.9 21.2 19 18.4 19 14.5 C19 10.2 "
                           "12 2.8 12 2.8 Z") +
                          Layers{stroke("M8.6 14.6 C8.6 16.4 9.8 17.8 11.4 18.1", 1.5)});
  add("vorell.caption", body(circle(12, 9.5, 5.6)) + Layers{stroke("M4.5 19.8 H19.5", 2)});
  add("vorell.eye.off", body("M2.5 12 C5 7.2 8.3 5 12 5 C15.7 5 19 7.2 21.5 12 C19 16.8 15.7 19 12 19 C8.3 19 5 16.8 "
                             "2.5 12 Z") +
                            Layers{fill(circle(12, 12, 3.3))} + strikeThrough(p.offLine, 4.4, 2));
  add("vorell.search", p.magnifier());
  const std::string smallLens = circle(15, 15, 4.4);
  // The page is cut before the lens is drawn, because the lens body is mostly transparent; the
  // handle comes last and starts just outside the lens.
  add("vorell.diagnostics", body(rr(3, 2.5, 13, 18, 2.6)) +
                                Layers{stroke("M6.5 7 H12.5 M6.5 10.5 H10", 1.6), cut(smallLens, 1.2)} +
                                body(smallLens) + Layers{stroke("M18.3 18.3 L21 21", 2.2)});
  add("vorell.log", body(rr(3.5, 2.5, 17, 19, 3)) +
                        Layers{fill(circle(7.7, 8, 1.15) + " " + circle(7.7, 12, 1.15) + " " + circle(7.7, 16, 1.15)),
                               stroke("M10.6 8 H17 M10.6 12 H17 M10.6 16 H14.6", 1.6)});
  add("vorell.check.circle", body(p.roundBody) + Layers{stroke("M7.6 12.4 L10.6 15.4 L16.6 8.8", 2.1)});
  add("vorell.open.out", body(rr(2.5, 6.5, 15, 15, 3)) + strikeThrough("M10 14 L20.5 3.5 M14 3.5 H20.5 V10", 4.4, 2));
  add("vorell.accessibility",
      body(p.roundBody) +
          Layers{fill(circle(12, 7.3, 1.7)),
                 stroke("M7.2 10.2 L12 11.2 L16.8 10.2 M12 11.2 V14.2 L9.4 18.2 M12 14.2 L14.6 18.2", 1.8)});
  add("vorell.parts", body(p.screen) + Layers{stroke("M2 8.6 H22", 1.4), fill(rr(5, 11.2, 8.5, 5.8, 1.4))});
  // The title strip in the entry below repeats this rectangle's top corners from x 8 to 22, so its
  // numbers depend on the position and radius given here.
  const std::string frontWindow = rr(8, 9.5, 14, 11.5, 2.6);
  add("vorell.windows",
      body(rr(2, 3, 14, 11.5, 2.6)) + Layers{cut(frontWindow, 1.2)} + body(frontWindow) +
          Layers{fill("M10.6 9.5 H19.4 C20.8 9.5 22 10.7 22 12.1 V13 H8 V12.1 C8 10.7 9.2 9.5 10.6 9.5 Z")});
  add("vorell.then", body(rr(2.5, 4.5, 13, 15, 3)) + strikeThrough("M8.5 12 H21 M17 8 L21 12 L17 16", 4.4, 2));
  const std::string clip = rr(8.5, 2, 7, 4.2, 1.5);
  add("vorell.clipboard",
      body(rr(4, 4, 16, 18, 3)) + Layers{stroke("M8 11 H16 M8 14.5 H16 M8 18 H12.5", 1.6), cut(clip, 1.2), fill(clip)});
  add("vorell.dial",
      body(p.roundBody) +
          Layers{stroke("M12 13.5 L16.2 8.6", 2.1), fill(circle(12, 13.5, 1.9)),
                 stroke("M5.6 13.5 H7 M17 13.5 H18.4 M12 5.8 V7.2 M6.9 8.3 L7.9 9.3 M17.1 8.3 L16.1 9.3", 1.6)});
  // Filled and also stroked at 0.8, which softens the sharp peaks and makes the shape 0.4 larger
  // on every side.
  const std::string hills = "M5 17.4 L10 11.4 L13.5 15.1 L15.8 12.7 L19.4 17.4 Z";
  add("vorell.picture", body(p.screen) + Layers{fill(hills), stroke(hills, 0.8), fill(circle(16, 8.8, 1.9))});
  add("vorell.archive", Layers{fill(rr(2.5, 3.5, 19, 5, 1.6))} +
                            body("M4 10.2 H20 V18.5 C20 19.9 18.9 21 17.5 21 H6.5 C5.1 21 4 19.9 4 18.5 Z") +
                            Layers{stroke("M9.5 13.6 H14.5", 1.8)});
  add("vorell.mail", body(rr(2.5, 5, 19, 14, 3)) + Layers{stroke("M3.6 7.2 L12 13 L20.4 7.2", 1.8)});
  add("vorell.info", body(p.roundBody) + Layers{fill(circle(12, 7.6, 1.3)), stroke("M12 11 V16.8", 2.1)});
  add("vorell.warning", body("M10.3 4 C11.1 2.7 12.9 2.7 13.7 4 L21.3 17.6 C22 19 21.1 20.5 19.6 20.5 H4.4 C2.9 20.5 2 "
                             "19 2.7 17.6 Z") +
                            Layers{stroke("M12 8.8 V13.6", 2.1), fill(circle(12, 17, 1.25))});
  std::vector<Point> octagon;
  // Starting at 22.5 degrees puts flat edges at the top, bottom and sides. The corners at 247.5
  // and 292.5, for example, both have y of about 2.95. Starting at 0 would stand the octagon on a
  // corner.
  for (int corner = 0; corner < 8; ++corner) octagon.push_back(polar(12, 12, 9.8, 22.5 + 45 * corner));
  add("vorell.failure", body(polygon(octagon)) + Layers{stroke("M9 9 L15 15 M15 9 L9 15", 2.1)});
  // One glass for two icons; only the sand differs, in the upper half for the first and in the
  // lower half for the second.
  const std::string hourglass =
      "M7 3 V5.5 C7 8.5 10.5 10.5 10.5 12 C10.5 13.5 7 15.5 7 18.5 V21 H17 V18.5 C17 15.5 13.5 "
      "13.5 13.5 12 C13.5 10.5 17 8.5 17 5.5 V3 Z";
  add("vorell.hourglass", Layers{stroke("M5.5 3 H18.5 M5.5 21 H18.5", 2)} + body(hourglass) +
                              Layers{fill("M8.8 6.8 H15.2 C14.6 8.5 12.6 9.8 12 10.6 C11.4 9.8 9.4 8.5 8.8 6.8 Z")});
  add("vorell.hourglass.low",
      Layers{stroke("M5.5 3 H18.5 M5.5 21 H18.5", 2)} + body(hourglass) +
          Layers{fill("M12 15.4 C13.2 16.4 15.1 17.4 15.3 19.3 H8.7 C8.9 17.4 10.8 16.4 12 15.4 Z")});
  add("vorell.upgrade", body(p.roundBody) + Layers{stroke("M12 16.8 V7.6 M8 11.4 L12 7.4 L16 11.4", 2.1)});
  // The arc ends at 280, the same direction as the -80 given here. Its angles increase, hence the
  // clockwise head, unlike the recent and revert icons.
  const std::string refreshHead = arrowHead(12, 12.5, 7.8, -80, true);
  add("vorell.refresh",
      {stroke(arcIconPath(12, 12.5, 7.8, 10, 280, false), 2), fill(refreshHead), stroke(refreshHead, 0.8)});
  return table;
}

// The local static is built by the first caller, and the language makes concurrent first calls
// wait for it. Nothing changes the map afterwards, so later reads need no lock.
const std::map<std::string, IconArt, std::less<>>& table() {
  static const auto built = makeTable();
  return built;
}

}  // namespace

std::string gearIconPath(int teethCount, double centerX, double centerY, double outerRadius, double innerRadius) {
  // Returns before the division below when there are no teeth to draw; the text then comes from a
  // lone close step.
  if (teethCount <= 0) return iconPathString({Step::close()});
  const double step = 360.0 / teethCount;
  std::vector<Step> steps;
  for (int tooth = 0; tooth < teethCount; ++tooth) {
    const double middle = tooth * step - 90;
    // Four corners per tooth, as fractions of a step, in rising angle so that the outline goes
    // round once without crossing itself. With eight teeth the step is 45: the top tooth has its
    // inner corners at -101.7 and -78.3 and its outer ones at -96.75 and -83.25. The next tooth
    // begins at -56.7, and the straight line up to it forms the gap.
    for (auto [offset, radius] : {std::pair{-0.26, innerRadius}, std::pair{-0.15, outerRadius},
                                  std::pair{0.15, outerRadius}, std::pair{0.26, innerRadius}}) {
      const Point point = polar(centerX, centerY, radius, middle + offset * step);
      steps.push_back(steps.empty() ? Step::move(point) : Step::line(point));
    }
  }
  steps.push_back(Step::close());
  return iconPathString(steps);
}

// Gives null for an unknown name, so callers have to check. Otherwise the pointer refers to the
// shared table, which keeps ownership; it stays valid until the program's statics are destroyed.
const IconArt* VorellIcons::named(std::string_view name) {
  const auto& icons = table();
  const auto found = icons.find(name);
  return found == icons.end() ? nullptr : &found->second;
}

// Copies the keys in the map's order, which is sorted by name and not the order in which the icons
// were added.
std::vector<std::string> VorellIcons::names() {
  std::vector<std::string> result;
  for (const auto& entry : table()) result.push_back(entry.first);
  return result;
}

}  // namespace Vorell
