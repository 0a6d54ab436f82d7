#pragma once

#include <QImage>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace Vorell::GlassPainting {

// A corner radius no larger than half of either side, and never negative.
double clampedRadius(const QSizeF& size, double radius);

QPainterPath roundedRect(const QRectF& rect, double radius);

// A linear gradient across the rectangle at an angle measured counter-clockwise
// from the rightward axis with y upward (-90 runs from the top edge down),
// reaching from corner to corner so the whole rectangle is covered.
QLinearGradient angledGradient(const QRectF& rect, double degrees);

// A black soft shadow of a rounded outline on a transparent picture of `size`:
// the outline filled, then blurred with the given radius (three box passes
// each way, close to the bell curve of a cast shadow).
QImage softShadow(const QSize& size, const QRectF& outline, double cornerRadius, double blurRadius);

// The same shadow kept as the shadow of a small outline, whose middle row and column are
// stretched when it is drawn: a window-sized shadow then holds kilobytes, not megabytes.
class StretchedShadow {
public:
  StretchedShadow() = default;
  StretchedShadow(const QSize& size, const QRectF& outline, double cornerRadius, double blurRadius);

  bool isNull() const { return small_.isNull(); }
  QSize size() const { return size_; }
  // The bytes of pixels it holds.
  qsizetype bytes() const { return small_.sizeInBytes(); }
  // Which pieces `draw` paints: a shadow drawn around its glass leaves out its middle, which
  // the glass covers anyway and which would cost a stretch over the glass's whole area.
  enum class Middle { drawn, leftOut };
  // Draws the shadow with its top-left corner at the painter's origin.
  void draw(QPainter& painter, Middle middle = Middle::drawn) const;
  QImage toImage() const;

private:
  QImage small_;
  QSize size_;
  // Edges of the three columns and rows, in the small picture and in the whole shadow.
  int smallColumns_[4] = {};
  int columns_[4] = {};
  int smallRows_[4] = {};
  int rows_[4] = {};
};
// How far past its outline a soft shadow of that blur radius shows at all.
int shadowSpread(double blurRadius);
// The same, blurred over the whole picture (what softShadow saves time on).
QImage softShadowWhole(const QSize& size, const QRectF& outline, double cornerRadius, double blurRadius);
// The same of any shape: the picture's coverage blurred, black, at the picture's size in pixels
// (leave room around the shape for the blur).
QImage softShadowOf(const QImage& shape, double blurRadius);

}  // namespace Vorell::GlassPainting
