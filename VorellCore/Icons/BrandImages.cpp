/*
 * Computes the scissors mark as a list of filled paths with colours and turns it into tray icons
 * and the application icon, with countdown figures beside them. The mark's shapes are worked out
 * once in the coordinates of a target rectangle; a painter fills them for bitmaps and the SVG
 * writer prints them as path data, so both outputs share one geometry. Plate, corner and shadow
 * sizes are fractions of the icon's side, which keeps bitmap and SVG in step. The tray images
 * start from a shared transparent canvas that lets painting code work in points whatever the pixel
 * ratio.
 */
#include "VorellCore/Icons/BrandImages.h"

#include "VorellCore/Icons/ScissorsMark.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Base/Product.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace Vorell {

namespace {

constexpr double pi = 3.14159265358979323846;

// Maps the unit square (y upwards) onto a y-down rectangle from its lower-left corner.
struct UnitFrame {
  QRectF rect;
  // Both axes are scaled by the width, so a non-square rectangle does not distort the mark; the
  // height matters only through the bottom edge. On a 20 × 20 rectangle at the origin, (0.5, 0.45)
  // becomes (10, 20 − 9) = (10, 11).
  QPointF at(double u, double v) const { return {rect.left() + u * rect.width(), rect.bottom() - v * rect.width()}; }
  QPointF at(ScissorsMark::Point p) const { return at(p.x, p.y); }
  double length(double unit) const { return unit * rect.width(); }
};

QPainterPath circle(QPointF centre, double radius) {
  QPainterPath path;
  path.addEllipse(centre, radius, radius);
  return path;
}

QPainterPath ringPath(QPointF centre, double radius, double hole) {
  QPainterPath path;
  // Both ellipses run the same way round, so a winding fill would fill the hole too; counting
  // crossings odd and even leaves it open.
  path.setFillRule(Qt::OddEvenFill);
  path.addEllipse(centre, radius, radius);
  path.addEllipse(centre, hole, hole);
  return path;
}

QPainterPath armPath(QPointF from, QPointF to, double width) {
  QPainterPath line(from);
  line.lineTo(to);
  // The line becomes an outlined area because only areas can be united with the rings and blades.
  // The round caps reach half the width beyond both end points.
  QPainterPathStroker stroker;
  stroker.setWidth(width);
  stroker.setCapStyle(Qt::RoundCap);
  stroker.setJoinStyle(Qt::RoundJoin);
  stroker.setMiterLimit(10);
  QPainterPath outline = stroker.createStroke(line);
  outline.setFillRule(Qt::WindingFill);
  return outline;
}

// An ellipse whose long axis turns `degrees` counter-clockwise in the y-up unit square.
QPainterPath bladePath(QPointF centre, double halfLong, double halfShort, double degrees) {
  QPainterPath ellipse;
  ellipse.addEllipse(QPointF(0, 0), halfLong, halfShort);
  // Calls on a QTransform act on the points in reverse order: the ellipse, built around the
  // origin, is turned there first and then moved to its centre. Swapping the two calls would swing
  // it around the origin instead.
  QTransform turn;
  turn.translate(centre.x(), centre.y());
  turn.rotate(-degrees);  // y points down on the painter
  return turn.map(ellipse);
}

QColor withAlpha(QColor color, double alpha) {
  // The factor multiplies the alpha the colour already has, so a translucent colour stays
  // translucent in proportion.
  color.setAlphaF(static_cast<float>(std::clamp(color.alphaF() * alpha, 0.0, 1.0)));
  return color;
}

// One filled shape of the mark and its colour.
struct MarkShape {
  QPainterPath path;
  QColor color;
};

std::vector<MarkShape> openScissors(const UnitFrame& frame, const QColor& color, double strength, double weight,
                                    double shut) {
  // Strength counts twice below 1: at 1 the opacity is 1 × 0.6 = 0.6, at 0.5 it is 0.5 × 0.3 =
  // 0.15, and at 2 both factors reach 1. Each half is a shape of its own, so where two halves
  // overlap their opacities add up, as 0.6 over 0.6 gives 0.84.
  const double alpha = std::min(1.0, strength);
  const double layerAlpha = std::min(1.0, 0.6 * strength);
  std::vector<MarkShape> shapes;
  for (const ScissorsMark::Half& half : ScissorsMark::halves(weight, shut)) {
    // The parts of one half blend as one shape: their union at the layer's opacity.
    QPainterPath shape = ringPath(frame.at(half.ring), frame.length(half.radius), frame.length(half.hole));
    shape = shape.united(armPath(frame.at(half.armFrom), frame.at(half.armTo), frame.length(half.armWidth)));
    shape = shape.united(
        bladePath(frame.at(half.blade), frame.length(half.bladeLong), frame.length(half.bladeShort), half.bladeTurned));
    shapes.push_back({shape, withAlpha(color, alpha * layerAlpha)});
  }
  return shapes;
}

// Builds the mark from fixed proportions: one shape for rings, arms and pivot, then one for each
// blade. Weight thickens only the arms and the blades; the rings and the pivot keep their size.
std::vector<MarkShape> fixedScissors(const UnitFrame& frame, const QColor& color, double strength, double weight) {
  const ScissorsMark::Point pivot{0.5, 0.45};
  // A point at a distance from the pivot, with the angle counter-clockwise from the right in the
  // y-up unit square.
  auto along = [&](double distance, double degrees) {
    const double radians = degrees * pi / 180;
    return frame.at(pivot.x + distance * std::cos(radians), pivot.y + distance * std::sin(radians));
  };
  QPainterPath layer;
  layer.setFillRule(Qt::WindingFill);
  for (int k : {-1, 1}) {
    // Gives 234 and 306 degrees, both below the pivot. For 234 the ring's centre is about (0.324,
    // 0.207) in the unit square, low on the left.
    const double theta = 270 + 36 * k;
    layer = layer.united(ringPath(along(0.3, theta), frame.length(0.118), frame.length(0.05428)));
    // The arm ends within the ring's band, which spans 0.182 to 0.24572 from the pivot. At weight
    // 1 its round cap reaches 0.19852 + 0.035 = 0.23352, short of the ring's hole.
    layer = layer.united(armPath(frame.at(pivot), along(0.19852, theta), frame.length(0.07 * weight)));
  }
  layer = layer.united(circle(frame.at(pivot), frame.length(0.112)));
  // The pivot hole has to be cut after the arms and the disc are joined, since both arms start at
  // the pivot and would fill it again.
  layer = layer.subtracted(circle(frame.at(pivot), frame.length(0.04)));
  std::vector<MarkShape> shapes{{layer, withAlpha(color, std::min(1.0, strength) * std::min(1.0, 0.56 * strength))}};
  const QColor bladeColor = withAlpha(color, std::min(1.0, 0.66 * strength));
  for (int k : {-10, 10}) {
    // The blades lean 10 degrees to either side of upright, and each long axis points away from
    // the pivot. They begin 0.295 − 0.23 = 0.065 from the pivot, outside its hole of 0.04, so they
    // need no cutting.
    const double phi = 90 + k;
    shapes.push_back({bladePath(along(0.295, phi), frame.length(0.23), frame.length(0.06 * weight), phi), bladeColor});
  }
  return shapes;
}

// The mark's shapes in the rectangle, each filled on its own.
std::vector<MarkShape> brandMarkShapes(std::uint8_t style, const QColor& color, const QRectF& rectangle,
                                       double strength, double weight, double shut) {
  const UnitFrame frame{rectangle};
  // Only style 0 uses the shut value. Other styles all take the fixed mark, and only 2 turns it,
  // so an unknown style looks like style 1.
  if (style == 0) return openScissors(frame, color, strength, weight, shut);
  std::vector<MarkShape> shapes = fixedScissors(frame, color, strength, weight);
  if (style == 2) {
    const QPointF centre = frame.at(0.5, 0.5);
    // Read from the last call to the first: the centre moves to the origin, the shape shrinks to
    // 0.92, turns, and moves back. This keeps the middle of the unit square in place.
    QTransform turn;
    turn.translate(centre.x(), centre.y());
    turn.rotate(22);  // −22 degrees counter-clockwise, on a y-down painter
    turn.scale(0.92, 0.92);
    turn.translate(-centre.x(), -centre.y());
    for (MarkShape& shape : shapes) shape.path = turn.map(shape.path);
  }
  return shapes;
}

QColor panelInk(PanelShade panel) {
  return panel == PanelShade::dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
}

QImage iconCanvas(int size, double devicePixelRatio) {
  // A ratio that is zero, negative, infinite or not a number counts as 1. Size 20 at ratio 1.5
  // gives 30 pixels; a size of zero or less gives a null image, which callers must check before
  // painting.
  const double ratio = std::isfinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1;
  const int pixels = static_cast<int>(std::lround(std::max(0, size) * ratio));
  QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return image;
  image.fill(Qt::transparent);
  // From here on a painter on this image works in points, so callers lay out by size and never by
  // pixels.
  image.setDevicePixelRatio(ratio);
  return image;
}

// A separable box blur run three times, close to a Gaussian of the given radius, over
// the alpha of a premultiplied image.
void blurAlpha(std::vector<double>& alpha, int w, int h, double blur) {
  const int radius = std::max(1, static_cast<int>(std::lround(blur / 3)));
  std::vector<double> line;
  // Blurs `count` lines of `length` values in place; `index` finds a value in the flat array from
  // its line and its position. Each line is copied first because the sliding sum still needs
  // original values that have already been overwritten.
  auto pass = [&](int count, int length, auto index) {
    line.assign(static_cast<std::size_t>(length), 0);
    for (int c = 0; c < count; ++c) {
      for (int i = 0; i < length; ++i) line[static_cast<std::size_t>(i)] = alpha[index(c, i)];
      double sum = 0;
      for (int i = -radius; i <= radius; ++i)
        if (i >= 0 && i < length) sum += line[static_cast<std::size_t>(i)];
      for (int i = 0; i < length; ++i) {
        alpha[index(c, i)] = sum / (2 * radius + 1);
        const int out = i - radius;
        const int in = i + radius + 1;
        if (out >= 0) sum -= line[static_cast<std::size_t>(out)];
        if (in < length) sum += line[static_cast<std::size_t>(in)];
      }
    }
  };
  for (int round = 0; round < 3; ++round) {
    // Rows first: h lines of w values. The second pass takes w columns of h values from the same
    // row-by-row array.
    pass(h, w, [w](int row, int x) {
      return static_cast<std::size_t>(row) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
    });
    pass(w, h, [w](int column, int y) {
      return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(column);
    });
  }
}

// The application icon's plate on a canvas of the side: a rounded square inset by 100/1024,
// with its shadow dropped and blurred by fractions of the side.
QRectF iconPlate(double side) {
  return {100.0 / 1024 * side, 100.0 / 1024 * side, 824.0 / 1024 * side, 824.0 / 1024 * side};
}
// These are fractions of the whole side, not of the plate. At 1024 the shadow drops by about 12
// and three blur passes of radius 10 spread it by 30, so it stays inside the plate's margin of
// 100.
constexpr double iconPlateCorner = 185.4 / 1024;
constexpr double iconShadowDrop = 0.012;
constexpr double iconShadowBlur = 0.028;

// The mark stands inside the plate inset by a tenth.
QRectF iconMarkRect(const QRectF& plate) {
  return plate.adjusted(0.1 * plate.width(), 0.1 * plate.height(), -0.1 * plate.width(), -0.1 * plate.height());
}

// A number of the SVG's canvas, to a hundredth of a unit, without trailing zeros.
std::string svgNumber(double value) {
  // Zeros are removed only as far as the point, so "12.50" becomes "12.5" and "100.00" becomes
  // "100" rather than "1". A tiny negative value that ends as "-0" is written as "0".
  QString text = QString::number(value, 'f', 2);
  while (text.endsWith(QLatin1Char('0'))) text.chop(1);
  if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  return text == QLatin1String("-0") ? "0" : text.toStdString();
}

std::string svgPoint(const QPointF& point) {
  return svgNumber(point.x()) + " " + svgNumber(point.y());
}

// Writes absolute commands only. No closing command is needed because the paths are filled, and
// SVG closes open subpaths for a fill.
std::string svgPathData(const QPainterPath& path) {
  std::string data;
  for (int index = 0; index < path.elementCount(); ++index) {
    const QPainterPath::Element element = path.elementAt(index);
    if (element.isMoveTo()) {
      data += "M" + svgPoint(element);
    } else if (element.isLineTo()) {
      data += "L" + svgPoint(element);
    } else if (element.isCurveTo() && index + 2 < path.elementCount()) {
      // Qt stores a curve as three elements in a row: the first control point, the second and the
      // end. All three are written here and the index skips the last two.
      data += "C" + svgPoint(element) + " " + svgPoint(path.elementAt(index + 1)) + " " +
              svgPoint(path.elementAt(index + 2));
      index += 2;
    }
  }
  return data;
}

// Colour and opacity as separate SVG attributes.
std::string svgPaint(const std::string& colorAttribute, const std::string& opacityAttribute, const QColor& color) {
  // The hex name leaves out alpha, so it has to travel in its own attribute: white at 0.6 gives
  // "#ffffff" with opacity "0.6".
  return colorAttribute + "=\"" + color.name(QColor::HexRgb).toStdString() + "\" " + opacityAttribute + "=\"" +
         svgNumber(color.alphaF()) + "\"";
}

}  // namespace

void paintBrandMark(std::uint8_t style, QPainter& painter, const QColor& color, const QRectF& rectangle,
                    double strength, double weight, double shut) {
  // A rectangle without positive width and height draws nothing.
  if (!painter.isActive() || !rectangle.isValid()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(Qt::NoPen);
  for (const MarkShape& shape : brandMarkShapes(style, color, rectangle, strength, weight, shut))
    painter.fillPath(shape.path, shape.color);
  painter.restore();
}

QImage statusIcon(std::uint8_t style, int size, PanelShade panel, double devicePixelRatio) {
  QImage image = iconCanvas(size, devicePixelRatio);
  if (image.isNull()) return image;
  {
    QPainter painter(&image);
    // Strength 2 lifts the opacities to the limit, since 0.56, 0.6 and 0.66 doubled all exceed 1,
    // so the mark is solid ink. The rectangle is in points; the canvas's ratio brings it to
    // pixels.
    paintBrandMark(style, painter, panelInk(panel), QRectF(0, 0, size, size), 2, 1.35, 0);
  }
  image.setText(QStringLiteral("Description"), QString::fromLatin1(Product::name));
  return image;
}

QImage countdownIcon(int seconds, int size, PanelShade panel, double devicePixelRatio) {
  QImage image = iconCanvas(size, devicePixelRatio);
  if (image.isNull()) return image;
  const QString number = QString::number(seconds);
  // Read once so that the font and the description below agree on the language.
  const InterfaceLanguage language = currentInterfaceLanguage();
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Two or more characters get a smaller font so that they fit: at size 20 a single figure is 16
    // units high in font size, and "10" is 13.2.
    const double fontSize = (number.size() == 1 ? 0.8 : 0.66) * size;
    // The font is in points of the icon, one point one unit of the painter.
    QFont font(interfaceFont(true, language, fontSize, 0.4), &image);
    // Undoes the painter's conversion from points by the image's resolution. At 96 dpi a wanted 16
    // units becomes 12 points, which the painter draws as 16 again.
    font.setPointSizeF(fontSize * 72.0 / image.logicalDpiY());
    painter.setFont(font);
    const QFontMetricsF metrics(font, &image);
    const double width = metrics.horizontalAdvance(number);
    // Centres the height of capitals, not the whole line box, because figures have nothing below
    // the baseline. With a cap height of 12 on a 20 icon the baseline is 16 and the figures span 4
    // to 16.
    const double baseline = size / 2.0 + metrics.capHeight() / 2;
    painter.setPen(panelInk(panel));
    painter.drawText(QPointF(size / 2.0 - width / 2, baseline), number);
  }
  image.setText(
      QStringLiteral("Description"),
      phrase(QString::number(seconds) + QStringLiteral(" 秒後畫面定格"),
             QStringLiteral("The screen freezes in ") + QString::number(seconds) + QStringLiteral(" s"), language));
  return image;
}

std::optional<QImage> redrawnImage(const std::optional<QImage>& image, int size, double devicePixelRatio) {
  if (!image || image->isNull()) return std::nullopt;
  QImage result = iconCanvas(size, devicePixelRatio);
  if (result.isNull()) return std::nullopt;
  {
    QPainter painter(&result);
    // The size in points, so an image of 40 pixels at ratio 2 counts as 20. An image larger than
    // the icon is not shrunk: 30 points on 20 start at −5 and lose their edges.
    const QSizeF own = image->deviceIndependentSize();
    painter.drawImage(QRectF(QPointF(size / 2.0 - own.width() / 2, size / 2.0 - own.height() / 2), own), *image);
  }
  // A new canvas has no texts, so the description must be carried over.
  for (const QString& key : image->textKeys()) result.setText(key, image->text(key));
  return result;
}

std::optional<QImage> appIconBitmap(std::uint8_t style, int pixels, const std::vector<QColor>& colors) {
  if (colors.empty() || pixels <= 0) return std::nullopt;
  QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return std::nullopt;
  image.fill(Qt::transparent);
  const double s = pixels;
  const QRectF plate = iconPlate(s);
  const double corner = iconPlateCorner * s;
  QPainterPath platePath;
  platePath.addRoundedRect(plate, corner, corner);

  // The shadow: the plate's coverage, blurred, moved down and tinted.
  {
    QImage mask(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
      QPainter painter(&mask);
      painter.setRenderHint(QPainter::Antialiasing, true);
      // The drop is applied while drawing the mask, so the blur works on coverage that is already
      // in its final place.
      painter.translate(0, iconShadowDrop * s);
      painter.fillPath(platePath, QColor(0, 0, 0));
    }
    std::vector<double> alpha(static_cast<std::size_t>(pixels) * static_cast<std::size_t>(pixels));
    for (int y = 0; y < pixels; ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
      for (int x = 0; x < pixels; ++x)
        alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(pixels) + static_cast<std::size_t>(x)] =
            qAlpha(line[x]) / 255.0;
    }
    blurAlpha(alpha, pixels, pixels, iconShadowBlur * s);
    const QColor shadow = iconShadowColor().in(std::nullopt);
    for (int y = 0; y < pixels; ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < pixels; ++x) {
        const double a =
            alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(pixels) + static_cast<std::size_t>(x)] *
            shadow.alphaF();
        // The pixel format is premultiplied, so each component must be scaled by the alpha. A red
        // of 100 at 0.25 is stored as 25 with alpha 64. Writing pixels directly is done before a
        // painter opens on the image.
        const auto level = [a](int component) { return static_cast<int>(std::lround(component * a)); };
        line[x] = qRgba(level(shadow.red()), level(shadow.green()), level(shadow.blue()),
                        static_cast<int>(std::lround(255 * a)));
      }
    }
  }

  QPainter painter(&image);
  if (!painter.isActive()) return std::nullopt;
  painter.setRenderHint(QPainter::Antialiasing, true);
  // The middle colour, index 1 of either two or three, lies under the gradient and shows through
  // where the gradient's colours are translucent.
  painter.fillPath(platePath, colors[colors.size() / 2]);
  painter.save();
  painter.setClipPath(platePath);
  QLinearGradient gradient(plate.topLeft(), plate.bottomLeft());
  // A single colour is handled apart because the spacing below would divide by zero. Three colours
  // land at 0, 0.5 and 1.
  if (colors.size() == 1) {
    gradient.setColorAt(0, colors.front());
    gradient.setColorAt(1, colors.front());
  } else {
    for (std::size_t i = 0; i < colors.size(); ++i)
      gradient.setColorAt(static_cast<double>(i) / static_cast<double>(colors.size() - 1), colors[i]);
  }
  gradient.setSpread(QGradient::PadSpread);
  painter.fillPath(platePath, gradient);
  // Strength, weight and shut must equal those in appIconSvg, or the bitmap and the SVG show
  // different marks.
  paintBrandMark(style, painter, onColorForeground().in(std::nullopt), iconMarkRect(plate), 1, 1, 0);
  painter.restore();
  painter.end();
  return image;
}

std::optional<std::string> appIconSvg(std::uint8_t style, const std::vector<QColor>& colors) {
  if (colors.empty()) return std::nullopt;
  constexpr double side = 1024;
  const QRectF plate = iconPlate(side);
  // The y attribute is left out because it is the one that differs between the two rectangles:
  // 112.29 for the shadow and 100 for the plate.
  const std::string plateShape = "x=\"" + svgNumber(plate.x()) + "\" width=\"" + svgNumber(plate.width()) +
                                 "\" height=\"" + svgNumber(plate.height()) + "\" rx=\"" +
                                 svgNumber(iconPlateCorner * side) + "\"";
  // Three passes of a box blur of this radius spread as a Gaussian of this deviation.
  const double boxRadius = std::max(1.0, std::round(iconShadowBlur * side / 3));
  // A box of radius r has variance r(r + 1)/3, and three passes add up to r(r + 1). Here 28.672 /
  // 3 rounds to 10, so the deviation is √110, written as 10.49. It must follow blurAlpha if the
  // passes or the rounding there change.
  const double deviation = std::sqrt(boxRadius * (boxRadius + 1));
  std::string stops;
  for (std::size_t i = 0; i < colors.size(); ++i) {
    // Offsets are written to two decimals, so four colours land at 0, 0.33, 0.67 and 1.
    const double offset = colors.size() == 1 ? 0 : static_cast<double>(i) / static_cast<double>(colors.size() - 1);
    stops += "<stop offset=\"" + svgNumber(offset) + "\" " + svgPaint("stop-color", "stop-opacity", colors[i]) + "/>";
  }
  // The gradient uses canvas units and runs over the plate's own height, from 100 to 924. The
  // filter's area reaches a fifth of the plate, about 165 units, past each side so that the blur
  // is not cut off.
  std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1024\" height=\"1024\" "
      "viewBox=\"0 0 1024 1024\">\n<defs>\n<linearGradient id=\"plate\" gradientUnits=\"userSpaceOnUse\" "
      "x1=\"0\" y1=\"" +
      svgNumber(plate.top()) + "\" x2=\"0\" y2=\"" + svgNumber(plate.bottom()) + "\">" + stops +
      "</linearGradient>\n<filter id=\"shadow\" x=\"-0.2\" y=\"-0.2\" width=\"1.4\" height=\"1.4\">"
      "<feGaussianBlur stdDeviation=\"" +
      svgNumber(deviation) + "\"/></filter>\n</defs>\n";
  // SVG paints in document order, so the shadow comes first, then the plate, then the mark.
  svg += "<rect " + plateShape + " y=\"" + svgNumber(plate.y() + iconShadowDrop * side) + "\" " +
         svgPaint("fill", "fill-opacity", iconShadowColor().in(std::nullopt)) + " filter=\"url(#shadow)\"/>\n";
  svg += "<rect " + plateShape + " y=\"" + svgNumber(plate.y()) + "\" fill=\"url(#plate)\"/>\n";
  for (const MarkShape& shape :
       brandMarkShapes(style, onColorForeground().in(std::nullopt), iconMarkRect(plate), 1, 1, 0)) {
    // The path's own fill rule is written along, since with another rule the ring and pivot holes
    // could be filled.
    svg += "<path d=\"" + svgPathData(shape.path) + "\" fill-rule=\"" +
           (shape.path.fillRule() == Qt::OddEvenFill ? "evenodd" : "nonzero") + "\" " +
           svgPaint("fill", "fill-opacity", shape.color) + "/>\n";
  }
  return svg + "</svg>\n";
}

}  // namespace Vorell
