#include "Interface/GlassPainting.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace Vorell::GlassPainting {

namespace {

// One pass of a running-sum box blur over the alpha channel, along rows or columns.
void boxBlur(std::vector<float>& alpha, int width, int height, int radius, bool alongRows) {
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
    for (int along = 0; along < std::min(radius, length); ++along) sum += at(along);
    for (int along = 0; along < length; ++along) {
      const int entering = along + radius;
      const int leaving = along - radius - 1;
      if (entering < length) sum += at(entering);
      if (leaving >= 0) sum -= at(leaving);
      line[static_cast<size_t>(along)] = sum / span;
    }
    for (int along = 0; along < length; ++along) at(along) = line[static_cast<size_t>(along)];
  }
}

}  // namespace

double clampedRadius(const QSizeF& size, double radius) {
  radius = std::min(radius, size.width() / 2);
  radius = std::min(radius, size.height() / 2);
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
  const double halfLength = (rect.width() * std::abs(direction.x()) + rect.height() * std::abs(direction.y())) / 2;
  const QPointF centre = rect.center();
  return QLinearGradient(centre - direction * halfLength, centre + direction * halfLength);
}

QImage softShadow(const QSize& size, const QRectF& outline, double cornerRadius, double blurRadius) {
  const int width = std::max(1, size.width());
  const int height = std::max(1, size.height());
  QImage shape(width, height, QImage::Format_Alpha8);
  shape.fill(0);
  {
    QPainter painter(&shape);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedRect(outline, cornerRadius), Qt::black);
  }
  std::vector<float> alpha(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    const uchar* row = shape.constScanLine(y);
    for (int x = 0; x < width; ++x) alpha[static_cast<size_t>(y * width + x)] = row[x] / 255.0f;
  }
  const int boxRadius = std::max(1, static_cast<int>(blurRadius / 2));
  for (int pass = 0; pass < 3; ++pass) {
    boxBlur(alpha, width, height, boxRadius, true);
    boxBlur(alpha, width, height, boxRadius, false);
  }
  QImage shadow(width, height, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const int value = std::clamp(static_cast<int>(alpha[static_cast<size_t>(y * width + x)] * 255 + 0.5f), 0, 255);
      row[x] = qRgba(0, 0, 0, value);
    }
  }
  return shadow;
}

}  // namespace Vorell::GlassPainting
