/*
 * Bakes a picture and its blurred shadow into one image. A black silhouette, taken from the
 * outline or from the picture itself, is drawn on an enlarged canvas, blurred, recoloured and then
 * covered with the picture. Sizes are worked out in points and turned into pixels through the
 * picture's pixel ratio.
 */
#include "VorellApp/Welcome/ShadowedPicture.h"

#include "VorellApp/Interface/GlassPainting.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Vorell {

ShadowedPicture withShadow(const QImage& picture, const CastShadow& shadow) {
  if (picture.isNull()) return {};
  const double scale = picture.devicePixelRatio();
  const double blurPixels = shadow.radius * scale;
  const double reach = GlassPainting::shadowSpread(blurPixels) / scale + 1;
  // The larger offset counts for both axes, so one margin fits every side: a reach of 9.4 with an
  // offset of (0, -3) gives ceil(12.4) = 13 points.
  const double margin = std::ceil(reach + std::max(std::abs(shadow.offset.x()), std::abs(shadow.offset.y())));
  const QSizeF size = picture.deviceIndependentSize();
  const QSize pixels(static_cast<int>(std::ceil((size.width() + 2 * margin) * scale)),
                     static_cast<int>(std::ceil((size.height() + 2 * margin) * scale)));

  QImage shape(pixels, QImage::Format_ARGB32_Premultiplied);
  shape.fill(Qt::transparent);
  {
    QPainter painter(&shape);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(scale, scale);
    // The shadow falls down on the screen for a negative y offset.
    painter.translate(margin + shadow.offset.x(), margin - shadow.offset.y());
    if (shadow.outline) {
      painter.fillPath(*shadow.outline, Qt::black);
    } else {
      painter.drawImage(QRectF(QPointF(), size), picture);
    }
  }
  QImage result = GlassPainting::softShadowOf(shape, blurPixels);
  {
    QPainter painter(&result);
    // SourceIn keeps the blurred alpha and swaps the black for the shadow's colour, so it has to
    // run before the picture is drawn.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(result.rect(), shadow.color);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.scale(scale, scale);
    painter.drawImage(QRectF(QPointF(margin, margin), size), picture);
  }
  // Set after painting: a painter scales by an image's pixel ratio itself, which would double the
  // scaling above.
  result.setDevicePixelRatio(scale);
  return {result, margin};
}

}  // namespace Vorell
