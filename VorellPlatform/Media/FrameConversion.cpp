/*
 * Turns a decoded frame into a QImage in steps that callers chain: fittedSize picks a size in the
 * stored orientation, toImage scales and converts the colours to it, and turned applies the
 * rotation last. The size passed to toImage is therefore the one before turning. No state is kept
 * between calls.
 */
#include "VorellPlatform/Media/FrameConversion.h"

#include "VorellPlatform/Media/FFmpegHandles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace VorellPlatform::FrameConversion {

std::optional<QImage> toImage(const AVFrame& frame, QSize size) {
  if (frame.width <= 0 || frame.height <= 0) return std::nullopt;
  if (size.isEmpty()) size = QSize(frame.width, frame.height);
  // RGB32 pixels lie in memory as B, G, R, A on little-endian machines, which is why the scaler
  // writes BGRA straight into them.
  QImage image(size, QImage::Format_RGB32);
  if (image.isNull()) return std::nullopt;
  const bool shrinking = size.width() < frame.width || size.height() < frame.height;
  FFmpeg::Scaler scaler(sws_getContext(frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
                                       size.width(), size.height(), AV_PIX_FMT_BGRA,
                                       shrinking ? SWS_AREA : SWS_BILINEAR, nullptr, nullptr, nullptr));
  if (!scaler) return std::nullopt;
  const int range = frame.color_range == AVCOL_RANGE_JPEG ? 1 : 0;
  const int* coefficients = sws_getCoefficients(frame.colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT);
  // The output is full range; brightness 0 and 1 << 16 (1.0 in 16.16 fixed point) for contrast and
  // saturation leave the picture unadjusted.
  sws_setColorspaceDetails(scaler.get(), coefficients, range, coefficients, 1, 0, 1 << 16, 1 << 16);
  std::uint8_t* target[4] = {image.bits(), nullptr, nullptr, nullptr};
  const int stride[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
  if (sws_scale(scaler.get(), frame.data, frame.linesize, 0, frame.height, target, stride) <= 0) return std::nullopt;
  return image;
}

QSize fittedSize(QSize stored, const QTransform& transform, QSize largest) {
  if (stored.isEmpty() || largest.isEmpty()) return stored;
  const QRectF shown = transform.mapRect(QRectF(QPointF(0, 0), QSizeF(stored)));
  const double shownWidth = std::abs(shown.width()), shownHeight = std::abs(shown.height());
  if (!(shownWidth > 0) || !(shownHeight > 0)) return stored;
  // Stored 1920x1080 with a quarter turn shows as 1080x1920; for a largest of 540x540 the scale is
  // min(1, 0.5, 0.28125), giving 540x304 here and 304x540 once turned.
  const double scale = std::min({1.0, largest.width() / shownWidth, largest.height() / shownHeight});
  return QSize(std::max(1, static_cast<int>(std::lround(stored.width() * scale))),
               std::max(1, static_cast<int>(std::lround(stored.height() * scale))));
}

QImage turned(const QImage& image, const QTransform& transform) {
  const QTransform linear(transform.m11(), transform.m12(), transform.m21(), transform.m22(), 0, 0);
  if (linear.isIdentity()) return image;
  // Quarter turns and mirrors move pixels without blending them.
  return image.transformed(linear, Qt::FastTransformation);
}

}  // namespace VorellPlatform::FrameConversion
