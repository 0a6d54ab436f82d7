/*
 * Builds the rounded paths, gradients and blurred shadows that the glass is drawn from. A shadow
 * starts as an outline filled into an alpha picture, goes through three box blurs in each
 * direction and comes out as black with varying alpha. StretchedShadow runs that work on a
 * shrunken outline and keeps the edges of a three by three grid, which draw uses to stretch the
 * middle row and column back to full size. The blur radius sets both the box size and how much
 * room around the corners must stay unstretched.
 */
#include "VorellApp/Interface/GlassPainting.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace Vorell::GlassPainting {

namespace {

// One pass of a running-sum box blur over the alpha channel, along rows or columns.
void boxBlur(std::vector<float>& alpha, int width, int height, int radius, bool alongRows) {
  // The same loop serves both directions: a line is a row or a column, and `at` maps a position
  // along it to the row-by-row buffer.
  const int lines = alongRows ? height : width;
  const int length = alongRows ? width : height;
  std::vector<float> line(static_cast<size_t>(length));
  const float span = static_cast<float>(2 * radius + 1);
  for (int across = 0; across < lines; ++across) {
    auto at = [&](int along) -> float& {
      const int x = alongRows ? along : across;
      const int y = alongRows ? across : along;
      return alpha[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    };
    float sum = 0;
    // Preloads the pixels ahead of the first one, short of the one at `radius`, which the main
    // loop adds on its first step. The minimum keeps a line shorter than the radius within bounds.
    for (int along = 0; along < std::min(radius, length); ++along) sum += at(along);
    for (int along = 0; along < length; ++along) {
      const int entering = along + radius;
      const int leaving = along - radius - 1;
      if (entering < length) sum += at(entering);
      if (leaving >= 0) sum -= at(leaving);
      // Results go to a separate line because the running sum still has to subtract the unblurred
      // values behind it; they are copied back once the line is finished.
      line[static_cast<size_t>(along)] = sum / span;
    }
    for (int along = 0; along < length; ++along) at(along) = line[static_cast<size_t>(along)];
  }
}

}  // namespace

double clampedRadius(const QSizeF& size, double radius) {
  radius = std::min(radius, size.width() / 2);
  radius = std::min(radius, size.height() / 2);
  // A negative radius or an empty size ends up as 0, which gives square corners.
  return std::max(radius, 0.0);
}

QPainterPath roundedRect(const QRectF& rect, double radius) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  return path;
}

QLinearGradient angledGradient(const QRectF& rect, double degrees) {
  const double radians = degrees * std::numbers::pi / 180;
  // Qt's y grows downward, so an upward angle turns the other way.
  const QPointF direction(std::cos(radians), -std::sin(radians));
  // Half the rectangle's extent along the direction. At -90 degrees the direction is (0, 1) and
  // this is half the height, so the gradient runs from the top edge to the bottom; at 45 degrees
  // on a 100 by 100 square it is about 70.7, the distance from centre to corner.
  const double halfLength = (rect.width() * std::abs(direction.x()) + rect.height() * std::abs(direction.y())) / 2;
  const QPointF centre = rect.center();
  return QLinearGradient(centre - direction * halfLength, centre + direction * halfLength);
}

namespace {

int boxRadiusFor(double blurRadius) {
  // Halves the blur radius and drops the fraction, so 9 gives 4; the floor of 1 means that even a
  // blur radius of 0 softens by one pixel a pass.
  return std::max(1, static_cast<int>(blurRadius / 2));
}

}  // namespace

int shadowSpread(double blurRadius) {
  // Three box passes each widen the shape by the box radius.
  return 3 * boxRadiusFor(blurRadius);
}

QImage softShadowWhole(const QSize& size, const QRectF& outline, double cornerRadius, double blurRadius) {
  // At least one pixel each way, since QPainter cannot paint on an empty image.
  QImage shape(std::max(1, size.width()), std::max(1, size.height()), QImage::Format_Alpha8);
  shape.fill(0);
  {
    QPainter painter(&shape);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedRect(outline, cornerRadius), Qt::black);
  }
  return softShadowOf(shape, blurRadius);
}

QImage softShadowOf(const QImage& shape, double blurRadius) {
  const int width = std::max(1, shape.width());
  const int height = std::max(1, shape.height());
  // Only the shape's alpha counts, not its colours. A null shape leaves the buffer at zero and
  // yields a single transparent pixel.
  const QImage coverage = shape.isNull() ? QImage() : shape.convertToFormat(QImage::Format_Alpha8);
  std::vector<float> alpha(static_cast<size_t>(width) * static_cast<size_t>(height), 0.0f);
  for (int y = 0; y < coverage.height(); ++y) {
    const uchar* row = coverage.constScanLine(y);
    for (int x = 0; x < coverage.width(); ++x) alpha[static_cast<size_t>(y * width + x)] = row[x] / 255.0f;
  }
  const int boxRadius = boxRadiusFor(blurRadius);
  for (int pass = 0; pass < 3; ++pass) {
    boxBlur(alpha, width, height, boxRadius, true);
    boxBlur(alpha, width, height, boxRadius, false);
  }
  QImage shadow(width, height, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const int value = std::clamp(static_cast<int>(alpha[static_cast<size_t>(y * width + x)] * 255 + 0.5f), 0, 255);
      // Black is zero in every colour channel at any alpha, so the value is already premultiplied.
      row[x] = qRgba(0, 0, 0, value);
    }
  }
  return shadow;
}

QImage softShadow(const QSize& size, const QRectF& outline, double cornerRadius, double blurRadius) {
  return StretchedShadow(size, outline, cornerRadius, blurRadius).toImage();
}

StretchedShadow::StretchedShadow(const QSize& size, const QRectF& outline, double cornerRadius, double blurRadius)
    : size_(size) {
  // Away from the corners the shadow does not change along an edge, so a large
  // outline takes the shadow of a small one with its middle row and column
  // stretched: the same picture, made in the time of a button's.
  const int reach = static_cast<int>(std::ceil(std::max(cornerRadius, 0.0))) + 3 * boxRadiusFor(blurRadius) + 1;
  // The distance from each side of the picture to where the shadow stops changing: past the corner
  // and the full spread of the blur. With a 240 by 140 picture, an outline at (20, 20) of 200 by
  // 100, corner radius 12 and blur radius 16, the reach is 12 + 24 + 1 = 37 and all four distances
  // are 57, leaving a middle of 126 by 26.
  const int left = static_cast<int>(std::ceil(outline.left())) + reach;
  const int top = static_cast<int>(std::ceil(outline.top())) + reach;
  const int right = size.width() - static_cast<int>(std::floor(outline.right())) + reach;
  const int bottom = size.height() - static_cast<int>(std::floor(outline.bottom())) + reach;
  const int middleWidth = size.width() - left - right;
  const int middleHeight = size.height() - top - bottom;
  if (middleWidth <= 4 && middleHeight <= 4) {
    small_ = softShadowWhole(size, outline, cornerRadius, blurRadius);
    // Nothing worth stretching on either axis: the first column and row take the whole picture and
    // the others have no extent, so draw paints one piece.
    size_ = small_.size();
    const int columns[4] = {0, size_.width(), size_.width(), size_.width()};
    const int rows[4] = {0, size_.height(), size_.height(), size_.height()};
    std::copy(std::begin(columns), std::end(columns), smallColumns_);
    std::copy(std::begin(columns), std::end(columns), columns_);
    std::copy(std::begin(rows), std::end(rows), smallRows_);
    std::copy(std::begin(rows), std::end(rows), rows_);
    return;
  }

  // A negative middle means the two ends overlap on that axis, which is then kept at full length
  // while the other may still stretch.
  const int stretchX = std::max(middleWidth, 0);
  const int stretchY = std::max(middleHeight, 0);
  const int keptX = stretchX > 0 ? 1 : 0;
  const int keptY = stretchY > 0 ? 1 : 0;
  // Without a stretch along an axis the whole length is one kept piece.
  const int splitX = stretchX > 0 ? left : size.width();
  const int splitY = stretchY > 0 ? top : size.height();
  const QSize smallSize(size.width() - stretchX + keptX, size.height() - stretchY + keptY);
  // Outline and picture shrink by the same amount, so the margins around the outline stay the
  // same. In the example 125 columns and 25 rows go, leaving a 115 by 115 picture with a 75 by 75
  // outline.
  const QRectF smallOutline(outline.left(), outline.top(), outline.width() - stretchX + keptX,
                            outline.height() - stretchY + keptY);
  small_ = softShadowWhole(smallSize, smallOutline, cornerRadius, blurRadius);
  // Both sets of edges must describe the same pieces in the same order, because draw pairs them by
  // index. In the example the small columns split at 0, 57, 58, 115 and the full ones at 0, 57,
  // 183, 240, so one column of pixels spreads over 126.
  const int smallColumns[4] = {0, splitX, splitX + keptX, smallSize.width()};
  const int columns[4] = {0, splitX, splitX + stretchX, size.width()};
  const int smallRows[4] = {0, splitY, splitY + keptY, smallSize.height()};
  const int rows[4] = {0, splitY, splitY + stretchY, size.height()};
  std::copy(std::begin(smallColumns), std::end(smallColumns), smallColumns_);
  std::copy(std::begin(columns), std::end(columns), columns_);
  std::copy(std::begin(smallRows), std::end(smallRows), smallRows_);
  std::copy(std::begin(rows), std::end(rows), rows_);
}

void StretchedShadow::draw(QPainter& painter, Middle middle) const {
  if (small_.isNull()) return;
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      if (middle == Middle::leftOut && row == 1 && column == 1) continue;
      const QRect from(smallColumns_[column], smallRows_[row], smallColumns_[column + 1] - smallColumns_[column],
                       smallRows_[row + 1] - smallRows_[row]);
      const QRect to(columns_[column], rows_[row], columns_[column + 1] - columns_[column],
                     rows_[row + 1] - rows_[row]);
      // An axis without a stretch has empty second and third pieces; they are skipped here, since
      // there is nothing to copy.
      if (from.isEmpty() || to.isEmpty()) continue;
      painter.drawImage(to, small_, from);
    }
  }
}

QImage StretchedShadow::toImage() const {
  if (small_.isNull()) return {};
  QImage shadow(size_, QImage::Format_ARGB32_Premultiplied);
  shadow.fill(Qt::transparent);
  QPainter painter(&shadow);
  // Each piece replaces the pixels under it, alpha included, instead of blending with them.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  draw(painter);
  return shadow;
}

}  // namespace Vorell::GlassPainting
