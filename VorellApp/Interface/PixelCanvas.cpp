#include "VorellApp/Interface/PixelCanvas.h"

#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Vorell {

namespace {

// Each channel of a premultiplied pixel times alpha / 255, rounded, two channels at a time.
inline QRgb multiplied(QRgb pixel, unsigned alpha) {
  unsigned redBlue = (pixel & 0xff00ff) * alpha;
  redBlue = ((redBlue + ((redBlue >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
  unsigned alphaGreen = ((pixel >> 8) & 0xff00ff) * alpha;
  alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
  return alphaGreen | redBlue;
}

// first · firstWeight + second · secondWeight, the weights adding up to 256.
inline QRgb mixed(QRgb first, unsigned firstWeight, QRgb second, unsigned secondWeight) {
  const unsigned redBlue = (((first & 0xff00ff) * firstWeight + (second & 0xff00ff) * secondWeight) >> 8) & 0xff00ff;
  const unsigned alphaGreen =
      (((first >> 8) & 0xff00ff) * firstWeight + ((second >> 8) & 0xff00ff) * secondWeight) & 0xff00ff00;
  return alphaGreen | redBlue;
}

inline void layOver(QRgb& target, QRgb source) {
  const unsigned alpha = qAlpha(source);
  if (alpha == 255) {
    target = source;
  } else if (alpha != 0) {
    target = source + multiplied(target, 255 - alpha);
  }
}

// A polygon's edge as the signed distance of a point from it, positive inside.
struct Edge {
  double normalX = 0;
  double normalY = 0;
  double offset = 0;
  double distance(double x, double y) const { return normalX * x + normalY * y + offset; }
};

std::vector<Edge> edgesOf(const QPolygonF& polygon) {
  qsizetype count = polygon.size();
  if (count > 1 && polygon.first() == polygon.last()) --count;
  if (count < 3) return {};
  double twiceArea = 0;
  for (qsizetype index = 0; index < count; ++index) {
    const QPointF from = polygon[index];
    const QPointF to = polygon[(index + 1) % count];
    twiceArea += from.x() * to.y() - to.x() * from.y();
  }
  if (std::abs(twiceArea) < 1e-9) return {};
  const double inwards = twiceArea > 0 ? 1 : -1;
  std::vector<Edge> edges;
  for (qsizetype index = 0; index < count; ++index) {
    const QPointF from = polygon[index];
    const QPointF along = polygon[(index + 1) % count] - from;
    const double length = std::hypot(along.x(), along.y());
    if (length < 1e-9) continue;
    const double normalX = -along.y() / length * inwards;
    const double normalY = along.x() / length * inwards;
    edges.push_back({normalX, normalY, -(normalX * from.x() + normalY * from.y())});
  }
  return edges;
}

// The pixels of one row inside the polygon, and those wholly inside, as inclusive columns.
struct RowSpan {
  int left = 0;
  int right = -1;
  int fullLeft = 0;
  int fullRight = -1;
};

RowSpan spanOf(const std::vector<Edge>& edges, int row, int clipLeft, int clipRight) {
  const double centreY = row + 0.5;
  double left = clipLeft;
  double right = clipRight;
  double fullLeft = clipLeft;
  double fullRight = clipRight;
  bool anyFull = true;
  for (const Edge& edge : edges) {
    const double rest = edge.normalY * centreY + edge.offset;
    if (std::abs(edge.normalX) < 1e-12) {
      if (rest <= -0.5) return {};
      if (rest < 0.5) anyFull = false;
      continue;
    }
    // Coverage grows from nothing at distance -0.5 to all at 0.5 (pixel centres at x + 0.5).
    const double outer = (-0.5 - rest) / edge.normalX - 0.5;
    const double inner = (0.5 - rest) / edge.normalX - 0.5;
    if (edge.normalX > 0) {
      left = std::max(left, std::floor(outer) + 1);
      fullLeft = std::max(fullLeft, std::ceil(inner));
    } else {
      right = std::min(right, std::ceil(outer) - 1);
      fullRight = std::min(fullRight, std::floor(inner));
    }
  }
  if (left > right) return {};
  RowSpan span{static_cast<int>(left), static_cast<int>(right), static_cast<int>(std::max(fullLeft, left)),
               static_cast<int>(std::min(fullRight, right))};
  if (!anyFull) span.fullRight = span.fullLeft - 1;
  return span;
}

double coverageAt(const std::vector<Edge>& edges, double x, double y) {
  double coverage = 1;
  for (const Edge& edge : edges) coverage *= std::clamp(edge.distance(x, y) + 0.5, 0.0, 1.0);
  return coverage;
}

#if defined(__SSE2__)
// Each channel of four premultiplied pixels times the 16-bit alphas (one per channel pair) / 255.
inline __m128i multipliedFour(__m128i pixels, __m128i alphas) {
  const __m128i redBlueMask = _mm_set1_epi32(0x00ff00ff);
  const __m128i half = _mm_set1_epi16(0x80);
  __m128i alphaGreen = _mm_mullo_epi16(_mm_srli_epi16(pixels, 8), alphas);
  __m128i redBlue = _mm_mullo_epi16(_mm_and_si128(pixels, redBlueMask), alphas);
  redBlue = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(redBlue, _mm_srli_epi16(redBlue, 8)), half), 8);
  alphaGreen = _mm_add_epi16(_mm_add_epi16(alphaGreen, _mm_srli_epi16(alphaGreen, 8)), half);
  return _mm_or_si128(_mm_andnot_si128(redBlueMask, alphaGreen), redBlue);
}
#endif

// Lays a row of pixels over another at a constant alpha (0…255).
void layRun(QRgb* laid, const QRgb* source, int count, unsigned constantAlpha) {
  int index = 0;
#if defined(__SSE2__)
  const __m128i constant = _mm_set1_epi16(static_cast<short>(constantAlpha));
  const __m128i full = _mm_set1_epi16(255);
  for (; index + 4 <= count; index += 4) {
    __m128i over = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + index));
    if (constantAlpha != 255) over = multipliedFour(over, constant);
    __m128i alphas = _mm_srli_epi32(over, 24);
    alphas = _mm_sub_epi16(full, _mm_or_si128(alphas, _mm_slli_epi32(alphas, 16)));
    auto* under = reinterpret_cast<__m128i*>(laid + index);
    _mm_storeu_si128(under, _mm_add_epi32(over, multipliedFour(_mm_loadu_si128(under), alphas)));
  }
#endif
  for (; index < count; ++index) {
    const QRgb over = constantAlpha == 255 ? source[index] : multiplied(source[index], constantAlpha);
    laid[index] = over + multiplied(laid[index], 255 - qAlpha(over));
  }
}

// Lays one premultiplied colour over a row of pixels.
void layColour(QRgb* laid, QRgb colour, int count) {
  const unsigned rest = 255 - qAlpha(colour);
  if (rest == 255) return;
  int index = 0;
#if defined(__SSE2__)
  const __m128i over = _mm_set1_epi32(static_cast<int>(colour));
  const __m128i alphas = _mm_set1_epi16(static_cast<short>(rest));
  for (; index + 4 <= count; index += 4) {
    auto* under = reinterpret_cast<__m128i*>(laid + index);
    _mm_storeu_si128(under, _mm_add_epi32(over, multipliedFour(_mm_loadu_si128(under), alphas)));
  }
#endif
  for (; index < count; ++index) laid[index] = colour + multiplied(laid[index], rest);
}

// The colour at a point given in 1/65536 pixel steps, clamped to the picture's edge.
template <PixelCanvas::Sampling sampling>
inline QRgb sampled(const QRgb* pixels, qsizetype stride, int width, int height, std::int64_t fixedX,
                    std::int64_t fixedY) {
  if constexpr (sampling == PixelCanvas::Sampling::nearest) {
    const int x = std::clamp(static_cast<int>(fixedX >> 16), 0, width - 1);
    const int y = std::clamp(static_cast<int>(fixedY >> 16), 0, height - 1);
    return pixels[y * stride + x];
  } else {
    // Between the four pixels whose centres surround the point.
    const std::int64_t fromX = fixedX - 32768;
    const std::int64_t fromY = fixedY - 32768;
    const auto towardsRight = static_cast<unsigned>((fromX >> 8) & 0xff);
    const auto towardsBottom = static_cast<unsigned>((fromY >> 8) & 0xff);
    const int left = static_cast<int>(fromX >> 16);
    const int top = static_cast<int>(fromY >> 16);
    const int x1 = std::clamp(left, 0, width - 1);
    const int x2 = std::clamp(left + 1, 0, width - 1);
    const QRgb* upper = pixels + std::clamp(top, 0, height - 1) * stride;
    const QRgb* lower = pixels + std::clamp(top + 1, 0, height - 1) * stride;
    const QRgb above = mixed(upper[x1], 256 - towardsRight, upper[x2], towardsRight);
    const QRgb below = mixed(lower[x1], 256 - towardsRight, lower[x2], towardsRight);
    return mixed(above, 256 - towardsBottom, below, towardsBottom);
  }
}

#if defined(__SSE2__)
// The colour between two pixel pairs side by side, one row above the other, as `sampled` mixes
// them, 256ths towards the right and the bottom.
Q_ALWAYS_INLINE QRgb interpolated(__m128i upperPair, __m128i lowerPair, unsigned towardsRight, unsigned towardsBottom) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i rightWeights = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(256 - towardsRight)),
                                                  _mm_set1_epi16(static_cast<short>(towardsRight)));
  __m128i above = _mm_mullo_epi16(_mm_unpacklo_epi8(upperPair, zero), rightWeights);
  __m128i below = _mm_mullo_epi16(_mm_unpacklo_epi8(lowerPair, zero), rightWeights);
  above = _mm_srli_epi16(_mm_add_epi16(above, _mm_srli_si128(above, 8)), 8);
  below = _mm_srli_epi16(_mm_add_epi16(below, _mm_srli_si128(below, 8)), 8);
  const __m128i mixedRows =
      _mm_add_epi16(_mm_mullo_epi16(above, _mm_set1_epi16(static_cast<short>(256 - towardsBottom))),
                    _mm_mullo_epi16(below, _mm_set1_epi16(static_cast<short>(towardsBottom))));
  const __m128i narrowed = _mm_srli_epi16(mixedRows, 8);
  return static_cast<QRgb>(_mm_cvtsi128_si32(_mm_packus_epi16(narrowed, narrowed)));
}
#endif

// The smoothed colour at a point given in 1/65536 pixel steps; none half a pixel past the picture.
Q_ALWAYS_INLINE QRgb smoothedAt(const QRgb* pixels, qsizetype stride, int width, int height, std::int64_t x,
                                std::int64_t y) {
  if (x <= -65536 || y <= -65536 || x >= (static_cast<std::int64_t>(width + 1) << 16) ||
      y >= (static_cast<std::int64_t>(height + 1) << 16)) {
    return 0;
  }
#if defined(__SSE2__)
  const std::int64_t fromX = x - 32768;
  const std::int64_t fromY = y - 32768;
  const int left = static_cast<int>(fromX >> 16);
  const int top = static_cast<int>(fromY >> 16);
  if (left >= 0 && top >= 0 && left + 1 < width && top + 1 < height) {
    const QRgb* upper = pixels + top * stride + left;
    return interpolated(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper)),
                        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper + stride)),
                        static_cast<unsigned>((fromX >> 8) & 0xff), static_cast<unsigned>((fromY >> 8) & 0xff));
  }
#endif
  return sampled<PixelCanvas::Sampling::bilinear>(pixels, stride, width, height, x, y);
}

#if defined(__SSE2__)
// Two pixels each mixed from the four around it: the pairs side by side as read from the upper and
// lower rows (first pixel's pair in the low half), with each pixel's 256ths towards the right and
// the bottom repeated over its four channels. Returns the two as 16-bit channels.
Q_ALWAYS_INLINE __m128i interpolatedTwo(__m128i firstUpper, __m128i secondUpper, __m128i firstLower,
                                        __m128i secondLower, __m128i towardsRight, __m128i towardsBottom) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(256);
  // [left₁ left₂ right₁ right₂] of each row, then the lefts and the rights as 16-bit channels.
  const __m128i upper = _mm_unpacklo_epi32(firstUpper, secondUpper);
  const __m128i lower = _mm_unpacklo_epi32(firstLower, secondLower);
  const __m128i upperLeft = _mm_unpacklo_epi8(upper, zero);
  const __m128i upperRight = _mm_unpackhi_epi8(upper, zero);
  const __m128i lowerLeft = _mm_unpacklo_epi8(lower, zero);
  const __m128i lowerRight = _mm_unpackhi_epi8(lower, zero);
  const __m128i towardsLeft = _mm_sub_epi16(full, towardsRight);
  const __m128i towardsTop = _mm_sub_epi16(full, towardsBottom);
  // Across first, as `sampled` mixes.
  const __m128i above = _mm_srli_epi16(
      _mm_add_epi16(_mm_mullo_epi16(upperLeft, towardsLeft), _mm_mullo_epi16(upperRight, towardsRight)), 8);
  const __m128i below = _mm_srli_epi16(
      _mm_add_epi16(_mm_mullo_epi16(lowerLeft, towardsLeft), _mm_mullo_epi16(lowerRight, towardsRight)), 8);
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(above, towardsTop), _mm_mullo_epi16(below, towardsBottom)), 8);
}

// Smoothed pixels four at a time from points that step evenly and, with their right and lower
// neighbours, lie inside the picture; returns how many were written (a multiple of four).
int smoothFour(const QRgb* pixels, qsizetype stride, std::int32_t pointX, std::int32_t pointY, std::int32_t stepX,
               std::int32_t stepY, int count, QRgb* samples) {
  const __m128i fourX = _mm_set1_epi32(4 * stepX);
  const __m128i fourY = _mm_set1_epi32(4 * stepY);
  __m128i xs = _mm_set_epi32(pointX + 3 * stepX, pointX + 2 * stepX, pointX + stepX, pointX);
  __m128i ys = _mm_set_epi32(pointY + 3 * stepY, pointY + 2 * stepY, pointY + stepY, pointY);
  const __m128i fractions = _mm_set1_epi32(0xff);
  const __m128i rowLength = _mm_set1_epi32(static_cast<int>(stride));
  int index = 0;
  for (; index + 4 <= count; index += 4) {
    // Picture row times its length plus column: rows and length are below 32768, so the 16-bit
    // multiply-add of the row with the length gives the product.
    const __m128i rows = _mm_srli_epi32(ys, 16);
    const __m128i offsets = _mm_add_epi32(_mm_madd_epi16(rows, rowLength), _mm_srli_epi32(xs, 16));
    alignas(16) std::int32_t at[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(at), offsets);
    const auto pair = [&](int which, qsizetype below) {
      return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels + at[which] + below));
    };
    // Each pixel's fractions over its four channels: [a a a a b b b b] for the pairs (a, b), (c, d).
    const __m128i right16 = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(xs, 8), fractions), _mm_setzero_si128());
    const __m128i bottom16 = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(ys, 8), fractions), _mm_setzero_si128());
    const __m128i rightEach = _mm_unpacklo_epi16(right16, right16);
    const __m128i bottomEach = _mm_unpacklo_epi16(bottom16, bottom16);
    const __m128i first =
        interpolatedTwo(pair(0, 0), pair(1, 0), pair(0, stride), pair(1, stride),
                        _mm_unpacklo_epi32(rightEach, rightEach), _mm_unpacklo_epi32(bottomEach, bottomEach));
    const __m128i second =
        interpolatedTwo(pair(2, 0), pair(3, 0), pair(2, stride), pair(3, stride),
                        _mm_unpackhi_epi32(rightEach, rightEach), _mm_unpackhi_epi32(bottomEach, bottomEach));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(samples + index), _mm_packus_epi16(first, second));
    xs = _mm_add_epi32(xs, fourX);
    ys = _mm_add_epi32(ys, fourY);
  }
  return index;
}
#endif

// A smoothed picture over a row's pixels wholly inside the polygon, laid in pieces of up to
// sixteen: the picture point is found exactly at each piece's ends and stepped evenly between
// where a perspective bends its path by under a 128th of a pixel (a division per pixel costs more
// than mixing it), else at every pixel; each pixel is mixed from the four around it.
void laySmoothedRow(QRgb* target, int from, int to, int row, const QImage& picture, const QTransform& map,
                    unsigned constantAlpha) {
  constexpr int piece = 16;
  const double centreY = row + 0.5;
  const int width = picture.width();
  const int height = picture.height();
  const auto* pixels = reinterpret_cast<const QRgb*>(picture.constBits());
  const qsizetype stride = picture.bytesPerLine() / 4;
  // The picture point under a column's centre, in pixels, and its projective weight; none near
  // the horizon.
  struct Point {
    double u = 0;
    double v = 0;
    double w = 0;
    bool placed = false;
  };
  const auto pointAt = [&](int column) {
    const double x = column + 0.5;
    Point point;
    point.w = map.m13() * x + map.m23() * centreY + map.m33();
    if (std::abs(point.w) < 1e-9) return point;
    const double reciprocal = 1 / point.w;
    point.u = (map.m11() * x + map.m21() * centreY + map.dx()) * reciprocal;
    point.v = (map.m12() * x + map.m22() * centreY + map.dy()) * reciprocal;
    point.placed = std::abs(point.u) < 1e6 && std::abs(point.v) < 1e6;
    return point;
  };
  const auto fixed = [](double value) { return static_cast<std::int64_t>(value * 65536); };
  // Four at a time counts picture places in 32 bits and rows by 16-bit multiplies.
  const bool fitsFour = width < 32768 && height < 32768 && stride < 32768;
  QRgb samples[piece];
  Point first = pointAt(from);
  for (int start = from; start <= to;) {
    int count = std::min(piece, to - start + 1);
    Point last = pointAt(start + count);
    // Between two points the straight path strays at most |Δu|·|Δw| / (2·|w₀ + w₁|) from the
    // projected one; the piece is halved until that is small enough.
    const auto straight = [&] {
      if (!first.placed || !last.placed) return false;
      const double reach = std::max(std::abs(last.u - first.u), std::abs(last.v - first.v));
      return reach * std::abs(last.w - first.w) <= 2 * std::abs(first.w + last.w) / 128;
    };
    while (count > 2 && !straight()) {
      count /= 2;
      last = pointAt(start + count);
    }
    if (straight()) {
      const double perPixel = 65536.0 / count;
      const auto stepX = static_cast<std::int64_t>((last.u - first.u) * perPixel);
      const auto stepY = static_cast<std::int64_t>((last.v - first.v) * perPixel);
      std::int64_t x = fixed(first.u);
      std::int64_t y = fixed(first.v);
      const std::int64_t lastX = x + stepX * (count - 1) - 32768;
      const std::int64_t lastY = y + stepY * (count - 1) - 32768;
      const auto inside = [&](std::int64_t pointX, std::int64_t pointY) {
        return pointX >= 0 && pointY >= 0 && (pointX >> 16) + 1 < width && (pointY >> 16) + 1 < height;
      };
#if defined(__SSE2__)
      if (fitsFour && inside(x - 32768, y - 32768) && inside(lastX, lastY)) {
        // The whole piece reads inside the picture: no pixel needs its neighbours clamped.
        auto pointX = static_cast<std::int32_t>(x - 32768);
        auto pointY = static_cast<std::int32_t>(y - 32768);
        const auto stepX32 = static_cast<std::int32_t>(stepX);
        const auto stepY32 = static_cast<std::int32_t>(stepY);
        int index = smoothFour(pixels, stride, pointX, pointY, stepX32, stepY32, count, samples);
        pointX += stepX32 * index;
        pointY += stepY32 * index;
        for (; index < count; ++index, pointX += stepX32, pointY += stepY32) {
          const QRgb* upper = pixels + (pointY >> 16) * stride + (pointX >> 16);
          samples[index] =
              interpolated(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper)),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper + stride)),
                           static_cast<unsigned>(pointX >> 8) & 0xff, static_cast<unsigned>(pointY >> 8) & 0xff);
        }
      } else
#endif
      {
        for (int index = 0; index < count; ++index, x += stepX, y += stepY) {
          samples[index] = smoothedAt(pixels, stride, width, height, x, y);
        }
      }
    } else {
      for (int index = 0; index < count; ++index) {
        const Point point = index == 0 ? first : pointAt(start + index);
        samples[index] = point.placed ? smoothedAt(pixels, stride, width, height, fixed(point.u), fixed(point.v)) : 0;
      }
    }
    layRun(target + start, samples, count, constantAlpha);
    start += count;
    first = last;
  }
}

template <bool perspective, PixelCanvas::Sampling sampling>
void layRow(QRgb* target, int from, int to, int row, const QImage& picture, const QTransform& map, double opacity,
            const std::vector<Edge>* partial, bool opaque) {
  const double centreY = row + 0.5;
  const double startX = from + 0.5;
  const int width = picture.width();
  const int height = picture.height();
  const auto* pixels = reinterpret_cast<const QRgb*>(picture.constBits());
  const qsizetype stride = picture.bytesPerLine() / 4;
  const auto constantAlpha = static_cast<unsigned>(std::lround(std::clamp(opacity, 0.0, 1.0) * 255));
  // Smoothed edges reach half a pixel past the picture: those pixels take its edge.
  const std::int64_t lowest = -65536;
  const std::int64_t rightmost = static_cast<std::int64_t>(width + 1) << 16;
  const std::int64_t lowermost = static_cast<std::int64_t>(height + 1) << 16;
  if (sampling == PixelCanvas::Sampling::bilinear && !partial) {
    laySmoothedRow(target, from, to, row, picture, map, constantAlpha);
    return;
  }
  const auto lay = [&](int column, std::int64_t fixedX, std::int64_t fixedY) {
    if (fixedX <= lowest || fixedY <= lowest || fixedX >= rightmost || fixedY >= lowermost) return;
    const QRgb source = sampled<sampling>(pixels, stride, width, height, fixedX, fixedY);
    unsigned alpha = constantAlpha;
    if (partial) {
      alpha = static_cast<unsigned>(alpha * coverageAt(*partial, column + 0.5, centreY) + 0.5);
      if (alpha == 0) return;
    }
    layOver(target[column], alpha == 255 ? source : multiplied(source, alpha));
  };
  if constexpr (perspective) {
    double mappedX = map.m11() * startX + map.m21() * centreY + map.dx();
    double mappedY = map.m12() * startX + map.m22() * centreY + map.dy();
    double mappedW = map.m13() * startX + map.m23() * centreY + map.m33();
    for (int column = from; column <= to; ++column) {
      if (std::abs(mappedW) > 1e-12) {
        const double u = mappedX / mappedW;
        const double v = mappedY / mappedW;
        if (std::abs(u) < 1e6 && std::abs(v) < 1e6) {
          lay(column, static_cast<std::int64_t>(u * 65536), static_cast<std::int64_t>(v * 65536));
        }
      }
      mappedX += map.m11();
      mappedY += map.m12();
      mappedW += map.m13();
    }
  } else {
    std::int64_t fixedX = std::llround((map.m11() * startX + map.m21() * centreY + map.dx()) * 65536);
    std::int64_t fixedY = std::llround((map.m12() * startX + map.m22() * centreY + map.dy()) * 65536);
    const std::int64_t stepX = std::llround(map.m11() * 65536);
    const std::int64_t stepY = std::llround(map.m12() * 65536);
    if (sampling != PixelCanvas::Sampling::nearest || partial) {
      for (int column = from; column <= to; ++column, fixedX += stepX, fixedY += stepY) lay(column, fixedX, fixedY);
      return;
    }
    // A picture turned a little and not scaled is read in runs of neighbouring pixels of one row,
    // laid like an unturned picture.
    const std::int64_t slipX = stepX - 65536;
    const double perSlipX = slipX == 0 ? 0 : 1.0 / static_cast<double>(std::abs(slipX));
    const double perStepY = stepY == 0 ? 0 : 1.0 / static_cast<double>(std::abs(stepY));
    for (int column = from; column <= to;) {
      const std::int64_t pictureX = fixedX >> 16;
      const std::int64_t pictureY = fixedY >> 16;
      if (pictureX < 0 || pictureY < 0 || pictureX >= width || pictureY >= height) {
        lay(column, fixedX, fixedY);
        ++column;
        fixedX += stepX;
        fixedY += stepY;
        continue;
      }
      // How many pixels stay on this picture row and step one picture column each, estimated with
      // the reciprocals (a division per run would cost more than the run) and checked below.
      double run = std::min(to - column + 1, static_cast<int>(width - pictureX));
      const auto intoX = static_cast<double>(fixedX - (pictureX << 16));
      if (slipX < 0) run = std::min(run, static_cast<double>(static_cast<std::int64_t>(intoX * perSlipX)) + 1);
      if (slipX > 0) {
        run = std::min(run, static_cast<double>(static_cast<std::int64_t>((65535 - intoX) * perSlipX)) + 1);
      }
      const auto intoY = static_cast<double>(fixedY - (pictureY << 16));
      if (stepY < 0) run = std::min(run, static_cast<double>(static_cast<std::int64_t>(intoY * perStepY)) + 1);
      if (stepY > 0) {
        run = std::min(run, static_cast<double>(static_cast<std::int64_t>((65535 - intoY) * perStepY)) + 1);
      }
      auto last = static_cast<std::int64_t>(std::max(1.0, run)) - 1;
      while (last > 0 &&
             (((fixedY + last * stepY) >> 16) != pictureY || ((fixedX + last * stepX) >> 16) != pictureX + last)) {
        --last;
      }
      const auto count = static_cast<int>(last + 1);
      const QRgb* source = pixels + pictureY * stride + pictureX;
#if defined(__SSE2__)
      // The next row of the target reads the runs of the picture's next rows, at the same places: a
      // turned picture is read across its rows, where the processor does not fetch ahead itself.
      for (int ahead = 0; ahead < count + 16; ahead += 16) {
        _mm_prefetch(reinterpret_cast<const char*>(source + 2 * stride + ahead), _MM_HINT_T0);
      }
#endif
      if (opaque && constantAlpha == 255) {
        std::memcpy(target + column, source, static_cast<std::size_t>(count) * sizeof(QRgb));
      } else {
        layRun(target + column, source, count, constantAlpha);
      }
      column += count;
      fixedX += stepX * count;
      fixedY += stepY * count;
    }
  }
}

}  // namespace

std::optional<PixelCanvas> PixelCanvas::of(QPainter& painter, const QSizeF& viewSize) {
  QPaintEngine* engine = painter.paintEngine();
  if (!engine || engine->type() != QPaintEngine::Raster) return std::nullopt;
  QPaintDevice* device = engine->paintDevice();
  if (!device || device->devType() != QInternal::Image) return std::nullopt;
  std::optional<PixelCanvas> canvas = of(*static_cast<QImage*>(device), painter.deviceTransform(), viewSize);
  if (!canvas) return std::nullopt;
  if (!engine->systemClip().isEmpty()) canvas->clip_ &= engine->systemClip();
  if (painter.hasClipping()) canvas->clip_ &= canvas->fromView_.map(painter.clipRegion());
  return canvas;
}

std::optional<PixelCanvas> PixelCanvas::of(QImage& image, const QTransform& fromView, const QSizeF& viewSize) {
  if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_RGB32) {
    return std::nullopt;
  }
  if (fromView.type() > QTransform::TxScale || fromView.m11() <= 0 || fromView.m22() <= 0) return std::nullopt;
  PixelCanvas canvas;
  // The buffer the engine paints, as it is: a detaching call would hand out a copy.
  canvas.bits_ = const_cast<uchar*>(image.constBits());
  canvas.bytesPerLine_ = image.bytesPerLine();
  canvas.width_ = image.width();
  canvas.height_ = image.height();
  canvas.format_ = image.format();
  canvas.clip_ = QRegion(fromView.mapRect(QRectF(QPointF(), viewSize)).toAlignedRect() & image.rect());
  canvas.fromView_ = fromView;
  return canvas;
}

PixelCanvas PixelCanvas::limitedTo(const QRect& pixels) const {
  PixelCanvas limited = *this;
  limited.clip_ &= pixels;
  return limited;
}

QImage PixelCanvas::rowsPicture(int top, int rows) const {
  if (top < 0 || rows <= 0 || top + rows > height_) return {};
  return QImage(bits_ + top * bytesPerLine_, width_, rows, bytesPerLine_, format_);
}

void PixelCanvas::blendPicture(const QImage& picture, const QTransform& pixelsToPicture, const QPolygonF& inside,
                               double opacity, Sampling sampling, bool opaque) {
  if (picture.isNull() || opacity <= 0) return;
  const QImage* source = &picture;
  QImage converted;
  if (picture.format() != QImage::Format_ARGB32_Premultiplied) {
    converted = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    source = &converted;
  }
  const std::vector<Edge> edges = edgesOf(inside);
  if (edges.empty()) return;
  const QRect bounds = inside.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
  const bool perspective = pixelsToPicture.type() == QTransform::TxProject;
  for (const QRect& area : clip_) {
    const QRect rows = area & bounds;
    for (int row = rows.top(); row <= rows.bottom(); ++row) {
      const RowSpan span = spanOf(edges, row, rows.left(), rows.right());
      if (span.left > span.right) continue;
      auto* target = reinterpret_cast<QRgb*>(bits_ + row * bytesPerLine_);
      const auto lay = [&](int from, int to, bool partial) {
        if (from > to) return;
        const std::vector<Edge>* edgesNeeded = partial ? &edges : nullptr;
        if (perspective) {
          if (sampling == Sampling::nearest) {
            layRow<true, Sampling::nearest>(target, from, to, row, *source, pixelsToPicture, opacity, edgesNeeded,
                                            opaque);
          } else {
            layRow<true, Sampling::bilinear>(target, from, to, row, *source, pixelsToPicture, opacity, edgesNeeded,
                                             opaque);
          }
        } else if (sampling == Sampling::nearest) {
          layRow<false, Sampling::nearest>(target, from, to, row, *source, pixelsToPicture, opacity, edgesNeeded,
                                           opaque);
        } else {
          layRow<false, Sampling::bilinear>(target, from, to, row, *source, pixelsToPicture, opacity, edgesNeeded,
                                            opaque);
        }
      };
      if (span.fullLeft > span.fullRight) {
        lay(span.left, span.right, true);
      } else {
        lay(span.left, span.fullLeft - 1, true);
        lay(span.fullLeft, span.fullRight, false);
        lay(span.fullRight + 1, span.right, true);
      }
    }
  }
}

bool PixelCanvas::layPicture(const QImage& picture, const QRectF& viewRect, bool opaque) {
  if (picture.format() != QImage::Format_ARGB32_Premultiplied) return false;
  const QRectF pixels = fromView_.mapRect(viewRect);
  const QRect whole(QPoint(static_cast<int>(std::lround(pixels.left())), static_cast<int>(std::lround(pixels.top()))),
                    picture.size());
  constexpr double slack = 1e-6;
  if (std::abs(pixels.left() - whole.left()) > slack || std::abs(pixels.top() - whole.top()) > slack ||
      std::abs(pixels.width() - whole.width()) > slack || std::abs(pixels.height() - whole.height()) > slack) {
    return false;
  }
  for (const QRect& area : clip_) {
    const QRect laid = area & whole;
    if (laid.isEmpty()) continue;
    for (int row = laid.top(); row <= laid.bottom(); ++row) {
      auto* target = reinterpret_cast<QRgb*>(bits_ + row * bytesPerLine_) + laid.left();
      const auto* source =
          reinterpret_cast<const QRgb*>(picture.constScanLine(row - whole.top())) + (laid.left() - whole.left());
      if (opaque) {
        std::memcpy(target, source, static_cast<std::size_t>(laid.width()) * sizeof(QRgb));
      } else {
        layRun(target, source, laid.width(), 255);
      }
    }
  }
  return true;
}

bool PixelCanvas::isOpaque(const QImage& picture) {
  if (picture.format() != QImage::Format_ARGB32_Premultiplied) return !picture.hasAlphaChannel();
  const int width = picture.width();
  const int height = picture.height();
  for (int row = 0; row < height; ++row) {
    const auto* pixels = reinterpret_cast<const QRgb*>(picture.constScanLine(row));
    QRgb all = 0xff000000;
    for (int column = 0; column < width; ++column) all &= pixels[column];
    if ((all >> 24) != 0xff) return false;
  }
  return true;
}

void PixelCanvas::blendBand(const std::vector<QRgb>& column, const QTransform& pixelsToRow, double opacity) {
  if (column.empty() || opacity <= 0) return;
  const unsigned constantAlpha = static_cast<unsigned>(std::lround(std::clamp(opacity, 0.0, 1.0) * 255));
  const double rows = static_cast<double>(column.size());
  const double step = pixelsToRow.m12();
  for (const QRect& area : clip_) {
    for (int row = area.top(); row <= area.bottom(); ++row) {
      // Where the row coordinate (less half a row, as pixels are sampled at their centres) lies
      // between -1 and the column's length, the band shows.
      const double rest = pixelsToRow.m22() * (row + 0.5) + pixelsToRow.dy() - 0.5;
      double left = area.left();
      double right = area.right();
      if (std::abs(step) < 1e-12) {
        if (rest <= -1 || rest >= rows) continue;
      } else {
        const double first = (-1 - rest) / step - 0.5;
        const double last = (rows - rest) / step - 0.5;
        left = std::max(left, std::floor(std::min(first, last)));
        right = std::min(right, std::ceil(std::max(first, last)));
      }
      auto* target = reinterpret_cast<QRgb*>(bits_ + row * bytesPerLine_);
      // The row position in 1/65536 steps, moved on by a sum per pixel rather than worked out anew.
      const auto first = static_cast<int>(left);
      std::int64_t at = std::llround((step * (first + 0.5) + rest) * 65536);
      const std::int64_t stepFixed = std::llround(step * 65536);
      const auto count = static_cast<qsizetype>(column.size());
      for (int x = first; x <= static_cast<int>(right); ++x, at += stepFixed) {
        const auto index = static_cast<qsizetype>(at >> 16);
        if (index < -1 || index >= count) continue;
        const QRgb before = index >= 0 ? column[static_cast<std::size_t>(index)] : 0;
        const QRgb after = index + 1 < count ? column[static_cast<std::size_t>(index + 1)] : 0;
        if ((before | after) == 0) continue;
        const auto towardsNext = static_cast<unsigned>((at >> 8) & 0xff);
        const QRgb colour = mixed(before, 256 - towardsNext, after, towardsNext);
        layOver(target[x], constantAlpha == 255 ? colour : multiplied(colour, constantAlpha));
      }
    }
  }
}

void PixelCanvas::dimOutside(const QRectF& kept, QRgb colour, double opacity) {
  const auto alpha = static_cast<unsigned>(std::lround(std::clamp(opacity, 0.0, 1.0) * 255));
  if (alpha == 0 || qAlpha(colour) == 0) return;
  const QRgb full = alpha == 255 ? colour : multiplied(colour, alpha);
  // How much of the span from `from` to `from + 1` lies inside [low, high].
  const auto overlap = [](double from, double low, double high) {
    return std::clamp(std::min(from + 1, high) - std::max(from, low), 0.0, 1.0);
  };
  // The columns the rectangle touches at all, and those it covers whole.
  const int touchedLeft = static_cast<int>(std::floor(kept.left()));
  const int touchedRight = static_cast<int>(std::ceil(kept.right())) - 1;
  const int wholeLeft = static_cast<int>(std::ceil(kept.left()));
  const int wholeRight = static_cast<int>(std::floor(kept.right())) - 1;
  for (const QRect& area : clip_) {
    for (int row = area.top(); row <= area.bottom(); ++row) {
      auto* target = reinterpret_cast<QRgb*>(bits_ + row * bytesPerLine_);
      const double down = kept.isEmpty() ? 0 : overlap(row, kept.top(), kept.bottom());
      if (down <= 0 || touchedRight < area.left() || touchedLeft > area.right()) {
        layColour(target + area.left(), full, area.width());
        continue;
      }
      const int left = std::max(area.left(), touchedLeft);
      const int right = std::min(area.right(), touchedRight);
      layColour(target + area.left(), full, left - area.left());
      layColour(target + right + 1, full, area.right() - right);
      for (int column = left; column <= right; ++column) {
        const bool whole = down >= 1 && column >= wholeLeft && column <= wholeRight;
        if (whole) {
          // Nothing to lay inside; skip to the far edge.
          column = std::min(right, wholeRight);
          continue;
        }
        const double covered = down * overlap(column, kept.left(), kept.right());
        const auto share = static_cast<unsigned>(std::lround((1 - covered) * 255));
        if (share > 0) layOver(target[column], share == 255 ? full : multiplied(full, share));
      }
    }
  }
}

}  // namespace Vorell
