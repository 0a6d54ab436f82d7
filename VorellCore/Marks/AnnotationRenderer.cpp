/*
 * Paints marks onto a picture and returns the finished image. render() copies the picture to an
 * sRGB canvas, makes a pixelated copy if a blur mark needs one, scales the painter so that marks
 * are drawn in picture points, and crops last. drawAnnotations numbers the steps and sends each
 * mark through drawAnnotation, which saves and restores the painter around drawMark. drawnBounds
 * decides what may be skipped, so it must grow with whatever the drawing code paints outside a
 * mark's bounds. Apart from that path, flatHidingMarks turns blurs and blocks into blocks of one
 * average colour.
 */
#include "VorellCore/Marks/AnnotationRenderer.h"

#include "VorellCore/Marks/Annotation.h"
#include "VorellCore/Marks/Cropping.h"
#include "VorellCore/Marks/TextLayout.h"

#include <QColorSpace>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace Vorell::AnnotationRenderer {

namespace {

// Text is turned into outlines at 72 dots per inch, where one font point is one picture
// point whatever the machine's screen says.
QFont pointFont(double size) {
  return QFont(TextLayout::markFont(size), &TextLayout::pointDevice());
}

// The colour's own alpha is replaced, so a translucent style colour still gives a solid block or
// badge.
QColor opaque(const RGBAColor& color, double alpha) {
  QColor result = RGBAColor{color.red, color.green, color.blue, 1}.qColor();
  result.setAlphaF(static_cast<float>(alpha));
  return result;
}

QRectF standardRect(const PictureRect& rect) {
  const PictureRect r = rect.standardized();
  return {r.x, r.y, r.width, r.height};
}

// Qt measures dashes in line widths.
void applyDashes(QPen& pen, const AnnotationStyle& style) {
  const std::vector<double> pattern = style.dashPattern();
  if (pattern.empty() || style.lineWidth <= 0) return;
  QList<qreal> scaled;
  for (double length : pattern) scaled.append(length / style.lineWidth);
  pen.setDashPattern(scaled);
  pen.setDashOffset(0);
}

QPen strokePen(const AnnotationStyle& style, Qt::PenCapStyle cap, Qt::PenJoinStyle join) {
  QPen pen(style.color.qColor(), style.lineWidth, Qt::SolidLine, cap, join);
  pen.setMiterLimit(10);
  applyDashes(pen, style);
  return pen;
}

// Glyph outlines with their box's top-left corner at `topLeft`.
QPainterPath textPath(const QString& text, double fontSize, QPointF topLeft) {
  // Set as the text box that typed it sets it, so the text stays in place when typing ends.
  QPainterPath path = TextLayout::setText(text, fontSize, true).outlines;
  path.translate(topLeft);
  return path;
}

// With line width 2 and length 100, a single head is k = 12 long and reaches w = 6 to each side,
// and the shaft ends at 88.
void drawArrow(QPainter& painter, const Annotation::Arrow& arrow, const AnnotationStyle& style) {
  const double dx = arrow.to.x - arrow.from.x;
  const double dy = arrow.to.y - arrow.from.y;
  const double length = std::hypot(dx, dy);
  // An arrow of no length has no direction, and the unit vector u would divide by zero.
  if (!(length > 0)) return;
  const double g = style.lineWidth;
  const bool both = style.arrowHeads == ArrowHeads::both;
  const bool none = style.arrowHeads == ArrowHeads::none;
  // Each head may take at most its share of the arrow. With two heads and a length of 10, k is 5
  // and the two bases meet in the middle.
  const double available = both ? length / 2 : length;
  const double k = std::min(std::max(12.0, 4 * g), available);
  const double w = std::max(6.0, 1.8 * g);
  const QPointF a(arrow.from.x, arrow.from.y);
  const QPointF b(arrow.to.x, arrow.to.y);
  const QPointF u(dx / length, dy / length);
  // u turned by a quarter, which sets the two base corners of a head to either side of the shaft.
  const QPointF n(-u.y(), u.x());

  // The shaft stops at the base of a head; drawn on to the tip, its width would blunt the point.
  const QPointF shaftStart = both ? a + k * u : a;
  const QPointF shaftEnd = none ? b : b - k * u;
  // Without a line width the shaft is left out, but the heads are still drawn at their smallest
  // size.
  if (g > 0) {
    // Caps apply to each dash, and round ones would lengthen the dashes into the gaps.
    painter.setPen(strokePen(style, style.isDashed ? Qt::FlatCap : Qt::RoundCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    QPainterPath shaft(shaftStart);
    shaft.lineTo(shaftEnd);
    painter.drawPath(shaft);
  }
  if (none) return;
  QPainterPath heads;
  heads.setFillRule(Qt::WindingFill);
  auto addHead = [&](QPointF tip, QPointF base) {
    heads.moveTo(tip);
    heads.lineTo(base + w * n);
    heads.lineTo(base - w * n);
    heads.closeSubpath();
  };
  addHead(b, b - k * u);
  if (both) addHead(a, a + k * u);
  painter.fillPath(heads, style.color.qColor());
}

void drawStep(QPainter& painter, const Annotation::Step& step, const AnnotationStyle& style, int number) {
  const double d = Annotation::stepBadgeSize(style.fontSize);
  const QRectF badge(step.center.x - d / 2, step.center.y - d / 2, d, d);
  painter.setPen(Qt::NoPen);
  painter.setBrush(opaque(style.color, 1));
  painter.drawEllipse(badge);

  // The ring's centre line lies half a ring outside the badge, so the ring touches the badge
  // without covering it. A badge of 30 gets a ring of 2.1. drawnBounds repeats this formula, and
  // the two must change together.
  const double ring = std::max(1.5, 0.07 * d);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QColor(255, 255, 255), ring));
  painter.drawEllipse(badge.adjusted(-ring / 2, -ring / 2, ring / 2, ring / 2));

  const QString digits = QString::number(number);
  // More digits get a smaller font so that they fit the badge: at a diameter of 30, one digit is
  // set at 16.8, two at 13.8, and three or more at 10.8.
  const double factor = digits.size() == 1 ? 0.56 : digits.size() == 2 ? 0.46 : 0.36;
  const double fontSize = d * factor;
  const QFontMetricsF metrics(pointFont(fontSize));
  const PictureSize measured = TextLayout::textSize(digits, fontSize);
  const double left = step.center.x - measured.width / 2;
  // Centres the height of the digits and not the whole line box: the baseline, one ascent below
  // `top`, ends half a capital's height below the centre.
  const double top = step.center.y - metrics.ascent() + metrics.capHeight() / 2;
  const RGBAColor& c = style.color;
  // Weighs the channels by how bright they look. Yellow (1, 1, 0) gives about 0.93 and gets dark
  // digits; pure red gives about 0.21 and gets white ones.
  const bool light = 0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue > 0.6;
  const QColor ink = light ? QColor::fromRgbF(0.1F, 0.1F, 0.1F) : QColor(255, 255, 255);
  painter.fillPath(textPath(digits, fontSize, QPointF(left, top)), ink);
}

void drawPen(QPainter& painter, const Annotation::Pen& pen, const AnnotationStyle& style) {
  if (pen.points.empty() || !(style.lineWidth > 0)) return;
  // True for a single point as well as for a stroke whose points all coincide.
  const bool dot =
      std::all_of(pen.points.begin(), pen.points.end(), [&](const PicturePoint& p) { return p == pen.points.front(); });
  if (dot) {
    // A line to itself shows as a round dot as wide as the line.
    const double r = style.lineWidth / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.color.qColor());
    painter.drawEllipse(QPointF(pen.points.front().x, pen.points.front().y), r, r);
    return;
  }
  // The stroke is one path, so a translucent colour is blended once where segments join or cross.
  QPainterPath path(QPointF(pen.points.front().x, pen.points.front().y));
  for (std::size_t i = 1; i < pen.points.size(); ++i) path.lineTo(pen.points[i].x, pen.points[i].y);
  painter.setPen(strokePen(style, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(path);
}

// Leaves its pen, brush, clip and composition mode set on the painter. It is called through
// drawAnnotation, whose restore keeps them from the next mark.
void drawMark(QPainter& painter, const Annotation& mark, int stepNumber, const QImage* pixelatedCopy, double width,
              double height) {
  const AnnotationStyle& style = mark.style();
  std::visit(
      [&](const auto& shape) {
        using Shape = std::decay_t<decltype(shape)>;
        if constexpr (std::is_same_v<Shape, Annotation::Arrow>) {
          drawArrow(painter, shape, style);
        } else if constexpr (std::is_same_v<Shape, Annotation::Rectangle>) {
          // Qt draws a pen of width 0 as a line one pixel wide, so a mark without a line width has
          // to be skipped.
          if (!(style.lineWidth > 0)) return;
          painter.setPen(strokePen(style, Qt::FlatCap, Qt::RoundJoin));
          painter.setBrush(Qt::NoBrush);
          painter.drawRect(standardRect(shape.rect));
        } else if constexpr (std::is_same_v<Shape, Annotation::Ellipse>) {
          if (!(style.lineWidth > 0)) return;
          painter.setPen(strokePen(style, Qt::FlatCap, Qt::MiterJoin));
          painter.setBrush(Qt::NoBrush);
          painter.drawEllipse(standardRect(shape.rect));
        } else if constexpr (std::is_same_v<Shape, Annotation::Text>) {
          if (shape.string.isEmpty()) return;
          painter.fillPath(textPath(shape.string, style.fontSize, QPointF(shape.origin.x, shape.origin.y)),
                           style.color.qColor());
        } else if constexpr (std::is_same_v<Shape, Annotation::Blur>) {
          const QRectF area = standardRect(shape.rect);
          if (pixelatedCopy == nullptr || pixelatedCopy->isNull()) {
            // Without the copy the area is still hidden.
            painter.fillRect(area, QColor(128, 128, 128));
            return;
          }
          // The copy is laid over the whole picture and the clip lets only this area through, so
          // the cells of neighbouring blurs line up. Intersecting keeps a clip that the painter
          // already has.
          painter.setClipRect(area, Qt::IntersectClip);
          drawImageScaled(*pixelatedCopy, painter, width, height);
        } else if constexpr (std::is_same_v<Shape, Annotation::Block>) {
          painter.fillRect(standardRect(shape.rect), opaque(style.color, 1));
        } else if constexpr (std::is_same_v<Shape, Annotation::Pen>) {
          drawPen(painter, shape, style);
        } else if constexpr (std::is_same_v<Shape, Annotation::Highlight>) {
          // Multiplying tints light areas and leaves black as it is, so dark text stays readable
          // under the highlight.
          painter.setCompositionMode(QPainter::CompositionMode_Multiply);
          painter.fillRect(standardRect(shape.rect), opaque(style.color, 0.45));
        } else if constexpr (std::is_same_v<Shape, Annotation::Step>) {
          drawStep(painter, shape, style, stepNumber);
        }
      },
      mark.shape());
}

}  // namespace

// A cell is 12 points wide but never under 8 pixels: scale 2 gives 24, and scale 0.5 gives 8 where
// 6 would come out.
double cellSize(double scale) {
  return std::max(8.0, 12 * scale);
}

void drawImageScaled(const QImage& image, QPainter& painter, double width, double height) {
  painter.save();
  painter.drawImage(QRectF(0, 0, width, height), image);
  painter.restore();
}

void drawAnnotations(const std::vector<SharedAnnotation>& marks, QPainter& painter, const QImage* pixelatedCopy,
                     double width, double height, const std::optional<PictureRect>& within) {
  // Numbers count every step, drawn here or not.
  const std::map<QUuid, int> numbers = Annotation::stepNumbers(marks);
  for (const SharedAnnotation& mark : marks) {
    // The test uses the painted area, so a mark whose bounds lie just outside `within` is still
    // drawn when its line or ring may reach in.
    if (within && drawnBounds(*mark).intersected(*within).isNull()) continue;
    const auto found = numbers.find(mark->id());
    // Only steps are in the map; for other marks the 1 is a filler that drawMark does not use.
    drawAnnotation(*mark, found == numbers.end() ? 1 : found->second, painter, pixelatedCopy, width, height);
  }
}

void drawAnnotation(const Annotation& mark, int stepNumber, QPainter& painter, const QImage* pixelatedCopy,
                    double width, double height) {
  painter.save();
  drawMark(painter, mark, stepNumber, pixelatedCopy, width, height);
  painter.restore();
}

// For a line width of 10 the reach is 18 + 5 and the outset 25. Shapes without arrow heads use the
// same reach, which is more than they need but cuts nothing off.
PictureRect drawnBounds(const Annotation& mark) {
  const AnnotationStyle& style = mark.style();
  // A width that is negative or not finite counts as 0, so that it cannot shrink or spoil the box.
  const double line = std::isfinite(style.lineWidth) ? std::max(0.0, style.lineWidth) : 0;
  // Arrow heads reach furthest from the line: 1.8 line widths (at least 6) to each side.
  double reach = std::max(6.0, 1.8 * line) + line / 2;
  if (std::holds_alternative<Annotation::Step>(mark.shape())) {
    reach = std::max(1.5, 0.07 * Annotation::stepBadgeSize(style.fontSize));
  } else if (std::holds_alternative<Annotation::Text>(mark.shape())) {
    // Glyphs may overhang their box.
    reach = style.fontSize / 4;
  }
  // Two more points for the smoothed edges.
  const double outset = reach + 2;
  return mark.bounds().standardized().insetBy(-outset, -outset);
}

// Gives every pixel the mean colour of its cell. A null picture, a scale that is not positive and
// finite, or a failed allocation returns a null image, for which drawMark fills the area with
// grey.
QImage pixelated(const QImage& picture, double scale) {
  if (picture.isNull() || !std::isfinite(scale) || !(scale > 0)) return {};
  // Opaque 32-bit pixels already read as premultiplied ones; only other formats convert.
  const QImage source =
      picture.format() == QImage::Format_RGB32 ? picture : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (source.isNull()) return {};
  QImage result(source.size(), QImage::Format_ARGB32_Premultiplied);
  if (result.isNull()) return {};
  const int w = source.width();
  const int h = source.height();
  const double cell = cellSize(scale);

  // Cell edges in pixels; columns from the left edge, rows from the bottom edge. A pixel
  // belongs to the cell that holds its centre.
  auto edges = [cell](int extent) {
    std::vector<int> bounds{0};
    for (int k = 1;; ++k) {
      // With a cell of 8.4, the edges fall at 8, 17 and 25. Pixel 16 has its centre at 16.5,
      // before the cell border at 16.8, and so belongs to the second cell.
      const int edge = static_cast<int>(std::ceil(k * cell - 0.5));
      if (edge >= extent) break;
      if (edge > bounds.back()) bounds.push_back(edge);
    }
    // Closes the last cell at the picture's border, so it may be narrower than the others: an
    // extent of 30 with cells of 12 gives 0, 12, 24, 30.
    bounds.push_back(extent);
    return bounds;
  };
  const std::vector<int> columns = edges(w);
  std::vector<int> rowsFromBottom = edges(h);
  // Turns the edges counted from the bottom into scan lines counted from the top. For a height of
  // 30, the edges 0, 12, 24, 30 become 0, 6, 18, 30, and the short cell lies at the top.
  std::vector<int> rows;
  rows.reserve(rowsFromBottom.size());
  for (auto it = rowsFromBottom.rbegin(); it != rowsFromBottom.rend(); ++it) rows.push_back(h - *it);

  // Four running totals for each column of cells, used again for each row of cells.
  std::vector<std::uint64_t> sums(columns.size() * 4);
  for (std::size_t r = 0; r + 1 < rows.size(); ++r) {
    std::fill(sums.begin(), sums.end(), 0);
    for (int y = rows[r]; y < rows[r + 1]; ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
      for (std::size_t c = 0; c + 1 < columns.size(); ++c) {
        std::uint64_t* sum = &sums[c * 4];
        for (int x = columns[c]; x < columns[c + 1]; ++x) {
          const QRgb p = line[x];
          // The channels are premultiplied, so a transparent pixel adds no colour of its own to
          // the mean.
          sum[0] += static_cast<std::uint64_t>(qRed(p));
          sum[1] += static_cast<std::uint64_t>(qGreen(p));
          sum[2] += static_cast<std::uint64_t>(qBlue(p));
          sum[3] += static_cast<std::uint64_t>(qAlpha(p));
        }
      }
    }
    const std::uint64_t cellRows = static_cast<std::uint64_t>(rows[r + 1] - rows[r]);
    for (std::size_t c = 0; c + 1 < columns.size(); ++c) {
      const std::uint64_t count = cellRows * static_cast<std::uint64_t>(columns[c + 1] - columns[c]);
      const std::uint64_t* sum = &sums[c * 4];
      // Half the count is added to round to the nearest value: a total of 7 over 2 pixels gives 4,
      // not 3.
      auto mean = [count](std::uint64_t total) { return static_cast<int>((total + count / 2) / count); };
      const QRgb value = qRgba(mean(sum[0]), mean(sum[1]), mean(sum[2]), mean(sum[3]));
      for (int y = rows[r]; y < rows[r + 1]; ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        std::fill(line + columns[c], line + columns[c + 1], value);
      }
    }
  }
  return result;
}

// Each blur or block comes back under its own id as a block in the mean colour of the picture
// below it. Other marks are left out, so the result can be shorter than the input.
std::vector<SharedAnnotation> flatHidingMarks(const QImage& picture, const std::vector<SharedAnnotation>& marks,
                                              double scale) {
  std::vector<SharedAnnotation> flat;
  if (picture.isNull() || !std::isfinite(scale) || !(scale > 0)) return flat;
  for (const SharedAnnotation& mark : marks) {
    if (!mark->hidingKind()) continue;
    const QRectF area = standardRect(mark->bounds());
    // Grows the area outward to whole pixels, so pixels it covers only in part count too: at scale
    // 2, x from 1.25 to 3.25 is 2.5 to 6.5 and takes pixels 2 to 6. The part outside the picture
    // is cut off.
    const QRect pixels =
        QRectF(area.x() * scale, area.y() * scale, area.width() * scale, area.height() * scale).toAlignedRect() &
        picture.rect();
    // A mark wholly outside the picture has no pixels to average, and the division below needs at
    // least one.
    if (pixels.isEmpty()) continue;
    const QImage under = picture.copy(pixels).convertToFormat(QImage::Format_RGB32);
    std::uint64_t red = 0, green = 0, blue = 0;
    for (int y = 0; y < under.height(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(under.constScanLine(y));
      for (int x = 0; x < under.width(); ++x) {
        red += static_cast<std::uint64_t>(qRed(line[x]));
        green += static_cast<std::uint64_t>(qGreen(line[x]));
        blue += static_cast<std::uint64_t>(qBlue(line[x]));
      }
    }
    // Includes the factor 255, so the channels come out between 0 and 1: two pixels of 255 and 0
    // give 255 / 510 = 0.5.
    const double count = double(under.width()) * double(under.height()) * 255;
    AnnotationStyle style = mark->style();
    style.color = RGBAColor{double(red) / count, double(green) / count, double(blue) / count, 1};
    flat.emplace_back(
        Annotation(mark->id(), Annotation::hidingShape(Annotation::Hiding::block, mark->bounds()), style));
  }
  return flat;
}

QImage render(const QImage& picture, const std::vector<SharedAnnotation>& marks, const std::optional<PictureRect>& crop,
              double scale) {
  if (picture.isNull() || !std::isfinite(scale) || !(scale > 0)) return {};
  QImage source = picture;
  // A picture without a colour space keeps its pixel values and is treated as sRGB from here on.
  if (source.colorSpace().isValid() && source.colorSpace() != QColorSpace(QColorSpace::SRgb))
    source = source.convertedToColorSpace(QColorSpace(QColorSpace::SRgb));
  QImage canvas(source.size(), QImage::Format_ARGB32_Premultiplied);
  if (canvas.isNull()) return {};
  canvas.fill(Qt::transparent);
  canvas.setColorSpace(QColorSpace(QColorSpace::SRgb));
  {
    // The painter lives in its own block so that it has finished with the canvas before the canvas
    // is cropped.
    QPainter painter(&canvas);
    if (!painter.isActive()) return {};
    // Copies the picture's pixels with their alpha instead of blending them; the marks afterwards
    // need normal blending again.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, source);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    const bool hasBlur = std::any_of(marks.begin(), marks.end(), [](const SharedAnnotation& mark) {
      return std::holds_alternative<Annotation::Blur>(mark->shape());
    });
    // Made from the picture before any mark is drawn. A blur therefore covers the marks painted
    // before it with picture cells and does not show them pixelated.
    const QImage copy = hasBlur ? pixelated(source, scale) : QImage();

    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(scale, scale);
    // The size is passed in points, as the painter is already scaled: 200 pixels at scale 2 are
    // 100 points.
    drawAnnotations(marks, painter, hasBlur && !copy.isNull() ? &copy : nullptr, canvas.width() / scale,
                    canvas.height() / scale);
  }
  // Cropping last keeps marks and blur cells in the same place whatever the crop is.
  return Cropping::cropImage(canvas, crop, scale);
}

}  // namespace Vorell::AnnotationRenderer
