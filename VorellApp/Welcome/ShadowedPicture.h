#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <optional>

namespace Vorell {

// A shadow as a layer casts it: its colour (with its opacity), the blur radius in points, the
// offset in points with y upwards, and the outline it is cast from (in the picture's points,
// y downwards), else the picture's own coverage.
struct CastShadow {
  QColor color;
  double radius = 0;
  QPointF offset;
  std::optional<QPainterPath> outline;
};

// A picture with its shadow baked in once, so that drawing it is one image: `margin` points of
// room lie around the picture on every side.
struct ShadowedPicture {
  QImage image;
  double margin = 0;

  // Where the image goes when the picture itself fills `pictureRect`.
  QRectF around(const QRectF& pictureRect) const { return pictureRect.adjusted(-margin, -margin, margin, margin); }
};

// The picture (its pixel ratio kept) over its shadow; a null picture gives a null image.
ShadowedPicture withShadow(const QImage& picture, const CastShadow& shadow);

}  // namespace Vorell
