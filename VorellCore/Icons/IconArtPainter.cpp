/*
 * Draws vector icons by composing their layers offscreen and placing the finished image in the
 * caller's rectangle. Each layer's path text is parsed into steps, rebuilt as a painter path, and
 * then filled, stroked or used to erase. Layers run in their stored order on one shared canvas
 * measured in icon units, so an erasing layer affects only the layers before it. The outer
 * function checks the painter and supplies a default colour before handing over to the one that
 * does the work.
 */
#include "VorellCore/Icons/IconArtPainter.h"

#include "VorellCore/Icons/IconPath.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace Vorell {

namespace {

// Paths may reach outside the canvas; the offscreen layer keeps a border of this
// many canvas units on every side so such parts are still drawn.
constexpr double overhang = 6;
// Keeps a huge target from allocating an unbounded offscreen image.
constexpr double largestSidePixels = 8192;

QPainterPath painterPath(const std::vector<IconPath::Step>& steps) {
  QPainterPath path;
  // With a winding fill, overlapping parts drawn in the same direction stay filled; a hole needs
  // its subpath to run the opposite way.
  path.setFillRule(Qt::WindingFill);
  for (const auto& step : steps) {
    const QPointF to(step.to.x, step.to.y);
    switch (step.kind) {
      case IconPath::Step::Kind::move:
        path.moveTo(to);
        break;
      case IconPath::Step::Kind::line:
        path.lineTo(to);
        break;
      case IconPath::Step::Kind::quad:
        path.quadTo(QPointF(step.control1.x, step.control1.y), to);
        break;
      case IconPath::Step::Kind::cubic:
        path.cubicTo(QPointF(step.control1.x, step.control1.y), QPointF(step.control2.x, step.control2.y), to);
        break;
      case IconPath::Step::Kind::close:
        path.closeSubpath();
        break;
    }
  }
  return path;
}

QColor colorFor(double opacity, const QColor& color, const std::optional<QColor>& secondColor) {
  if (opacity >= 1) return color;
  if (secondColor) return *secondColor;
  QColor faded = color;
  faded.setAlphaF(static_cast<float>(std::clamp(color.alphaF() * opacity, 0.0, 1.0)));
  return faded;
}

void paintLayer(QPainter& painter, const IconArt::Layer& layer, const QColor& color,
                const std::optional<QColor>& secondColor, double lineScale) {
  auto steps = parseIconPath(layer.path);
  // Path text that cannot be parsed drops this layer alone; the others are still drawn.
  if (!steps) return;
  const QPainterPath path = painterPath(*steps);
  auto pen = [](const QColor& penColor, double width) {
    QPen linePen(penColor, width);
    linePen.setCapStyle(Qt::RoundCap);
    linePen.setJoinStyle(Qt::RoundJoin);
    return linePen;
  };
  std::visit(
      [&](const auto& paint) {
        using Paint = std::decay_t<decltype(paint)>;
        if constexpr (std::is_same_v<Paint, IconArt::Fill>) {
          painter.fillPath(path, colorFor(paint.opacity, color, secondColor));
        } else if constexpr (std::is_same_v<Paint, IconArt::Stroke>) {
          painter.strokePath(path, pen(colorFor(paint.opacity, color, secondColor), paint.width * lineScale));
        } else if constexpr (std::is_same_v<Paint, IconArt::Cut>) {
          // This mode removes what is already there in proportion to the source's alpha, so black
          // serves only as an opaque source and its colour never shows.
          painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
          painter.fillPath(path, Qt::black);
          // A pen is centred on the outline, so half its width falls outside: a margin of 1.5
          // needs a pen of 3.
          if (paint.margin > 0) painter.strokePath(path, pen(Qt::black, 2 * paint.margin));
          // The next layer uses the same painter and would erase instead of draw if the mode
          // stayed.
          painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        } else {
          // This last branch stands for CutLine by elimination; another kind of paint would need
          // its own branch before it.
          painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
          painter.strokePath(path, pen(Qt::black, paint.width));
          painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
      },
      layer.paint);
}

}  // namespace

void paintIconArtInContext(QPainter& painter, const QColor& color, const std::optional<QColor>& secondColor,
                           const IconArt& art, const QRectF& rectangle, double lineScale) {
  // Also refuses NaN and infinite sizes, which would make no sensible image.
  if (!(rectangle.width() > 0) || !(rectangle.height() > 0) || !std::isfinite(rectangle.width()) ||
      !std::isfinite(rectangle.height()) || !std::isfinite(rectangle.left()) || !std::isfinite(rectangle.top())) {
    return;
  }
  // The icon is composed in its own image so that erasing layers cannot reach
  // what the painter already holds; the image matches the device's pixel density.
  const QTransform device = painter.deviceTransform();
  // The lengths of the transformed unit vectors, so rotation does not hide the scale: a quarter
  // turn at scale 2 has m11 = 0 and m12 = 2, which still gives 2. The larger axis is taken to keep
  // detail.
  const double deviceScale = std::max(std::hypot(device.m11(), device.m12()), std::hypot(device.m21(), device.m22()));
  const double unitX = rectangle.width() / IconArt::canvasSize;
  const double unitY = rectangle.height() / IconArt::canvasSize;
  // For a 48 × 48 rectangle a canvas unit is 2, so the border is 12 and the outer rectangle is 72
  // × 72.
  const QRectF outer = rectangle.adjusted(-overhang * unitX, -overhang * unitY, overhang * unitX, overhang * unitY);
  double pixelsPerPoint = std::max(deviceScale, 1e-3);
  const double largest = std::max(outer.width(), outer.height()) * pixelsPerPoint;
  // Beyond the limit the resolution drops, not the drawn size. At scale 200 those 72 units would
  // need 14400 pixels, so the scale falls to about 114 and the image is enlarged when drawn.
  if (largest > largestSidePixels) pixelsPerPoint *= largestSidePixels / largest;
  const int width = std::max(1, static_cast<int>(std::ceil(outer.width() * pixelsPerPoint)));
  const int height = std::max(1, static_cast<int>(std::ceil(outer.height() * pixelsPerPoint)));

  QImage layer(width, height, QImage::Format_ARGB32_Premultiplied);
  if (layer.isNull()) return;
  layer.fill(Qt::transparent);
  {
    QPainter canvas(&layer);
    canvas.setRenderHint(QPainter::Antialiasing);
    // Points pass through these calls from last to first: icon units become rectangle units, move
    // in by the border, then become pixels. For the 48 × 48 case at scale 1, (0, 0) lands on (12,
    // 12) and (24, 24) on (60, 60). The rounded image size is used instead of pixelsPerPoint so
    // that the image matches the outer rectangle exactly.
    canvas.scale(width / outer.width(), height / outer.height());
    canvas.translate(rectangle.left() - outer.left(), rectangle.top() - outer.top());
    canvas.scale(unitX, unitY);
    for (const auto& artLayer : art.layers) paintLayer(canvas, artLayer, color, secondColor, lineScale);
  }
  painter.save();
  // The image rarely falls on whole device pixels, so it is drawn with smoothing; save and restore
  // keep that setting from the caller.
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(outer, layer);
  painter.restore();
}

bool paintIconArt(QPainter* painter, const IconArt& art, const std::optional<QColor>& color,
                  const std::optional<QColor>& secondColor, const QRectF& rectangle, double lineScale) {
  if (painter == nullptr || !painter->isActive()) return false;
  paintIconArtInContext(*painter, color.value_or(QColor(Qt::black)), secondColor, art, rectangle, lineScale);
  // True says that the painter was usable; a rectangle that was refused also ends here.
  return true;
}

}  // namespace Vorell
