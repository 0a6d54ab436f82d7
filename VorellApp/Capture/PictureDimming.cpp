#include "VorellApp/Capture/PictureDimming.h"

#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Vorell {

namespace {

QColor translucentBlack(double alpha) {
  return QColor::fromRgbF(0, 0, 0, static_cast<float>(alpha));
}

// Every channel of a pixel times keep/255, rounded as the painter rounds when it lays a
// translucent black over an opaque pixel.
constexpr QRgb scaledChannels(QRgb pixel, uint keep) {
  uint redBlue = (pixel & 0xff00ffu) * keep;
  redBlue = ((redBlue + ((redBlue >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
  uint green = ((pixel >> 8) & 0xffu) * keep;
  green = ((green + (green >> 8) + 0x80u) >> 8) & 0xffu;
  return 0xff000000u | redBlue | (green << 8);
}

std::optional<uint> keptUnder(double opacity) {
  const QColor laid = translucentBlack(opacity);
  const uint kept = uint(255 - laid.alpha());
  QImage ramp(256, 1, QImage::Format_RGB32);
  for (int value = 0; value < 256; ++value) ramp.setPixel(value, 0, qRgb(value, value, value));
  QPainter painter(&ramp);
  painter.fillRect(ramp.rect(), laid);
  painter.end();
  for (int value = 0; value < 256; ++value) {
    if (ramp.pixel(value, 0) != scaledChannels(qRgb(value, value, value), kept)) return std::nullopt;
  }
  return kept;
}

constexpr qint64 largePiecePixels = qint64{1} << 20;
constexpr int helpersForLargePieces = 3;

}  // namespace

PictureDimming::PictureDimming(double opacity) : opacity_(opacity), kept_(keptUnder(opacity)) {}

void PictureDimming::dim(QRgb* out, const QRgb* in, int count) const {
  const uint keep = *kept_;
  int index = 0;
#if defined(__SSE2__)
  // Four pixels at a time: the first frame dims a whole display.
  const __m128i kept = _mm_set1_epi16(static_cast<short>(keep));
  const __m128i rounding = _mm_set1_epi16(0x80);
  const __m128i zero = _mm_setzero_si128();
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000u));
  const auto scaled = [&](__m128i channels) {
    const __m128i product = _mm_mullo_epi16(channels, kept);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(product, _mm_srli_epi16(product, 8)), rounding), 8);
  };
  for (; index + 4 <= count; index += 4) {
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + index));
    const __m128i low = scaled(_mm_unpacklo_epi8(pixels, zero));
    const __m128i high = scaled(_mm_unpackhi_epi8(pixels, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + index), _mm_or_si128(_mm_packus_epi16(low, high), opaque));
  }
#endif
  for (; index < count; ++index) out[index] = scaledChannels(in[index], keep);
}

QImage* PictureDimming::paintedImage(QPainter& painter) {
  QPaintEngine* engine = painter.paintEngine();
  QPaintDevice* device = engine != nullptr ? engine->paintDevice() : nullptr;
  if (device == nullptr || device->devType() != QInternal::Image) return nullptr;
  return static_cast<QImage*>(device);
}

bool PictureDimming::isWholeNumber(double value) {
  return std::abs(value - std::round(value)) < 1e-6;
}

bool PictureDimming::paint(QPainter& painter, const QImage& picture, const QSizeF& size, const QRegion& area,
                           const QRectF& clear) const {
  if (write(painter, picture, size, area, clear)) return true;
  const QRectF whole(QPointF(0, 0), size);
  painter.save();
  painter.setClipRegion(area, Qt::IntersectClip);
  // Each rectangle asked for is drawn from the picture's own pixels and dimmed as it is
  // drawn: a dimmed copy of a whole display would cost a fresh screen-sized buffer before
  // the first frame, which a few bands per move do not.
  const double across = picture.width() / size.width();
  const double down = picture.height() / size.height();
  for (const QRect& piece : area) {
    const QRectF target = QRectF(piece).intersected(whole);
    if (target.isEmpty()) continue;
    const QRectF source(target.x() * across, target.y() * down, target.width() * across, target.height() * down);
    painter.drawImage(target, picture, source);
    painter.fillRect(target, translucentBlack(opacity_));
    const QRectF undimmed = target.intersected(clear);
    if (!undimmed.isEmpty()) {
      painter.drawImage(
          undimmed, picture,
          QRectF(undimmed.x() * across, undimmed.y() * down, undimmed.width() * across, undimmed.height() * down));
    }
  }
  painter.restore();
  return false;
}

bool PictureDimming::write(QPainter& painter, const QImage& picture, const QSizeF& size, const QRegion& area,
                           const QRectF& clearArea) const {
  QImage* target = paintedImage(painter);
  if (!kept_ || target == nullptr || picture.format() != QImage::Format_RGB32) return false;
  if (target->format() != QImage::Format_RGB32 && target->format() != QImage::Format_ARGB32_Premultiplied) {
    return false;
  }
  // Only where each picture pixel lands on one whole device pixel, with nothing laid
  // over what is drawn; anything else is left to the painter.
  const QTransform toDevice = painter.deviceTransform();
  const double across = picture.width() / size.width();
  const double down = picture.height() / size.height();
  if (toDevice.type() > QTransform::TxScale || std::abs(toDevice.m11() - across) > 1e-9 ||
      std::abs(toDevice.m22() - down) > 1e-9 || !isWholeNumber(toDevice.dx()) || !isWholeNumber(toDevice.dy()) ||
      painter.opacity() < 1 || painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
    return false;
  }
  const QPoint offset(int(std::round(toDevice.dx())), int(std::round(toDevice.dy())));
  // Where the picture lies on the device.
  const QRect reach = picture.rect().translated(offset).intersected(target->rect());
  const QRect clear = clearArea.isEmpty() ? QRect() : toDevice.mapRect(clearArea).toRect();
  uchar* const outBase = target->bits();
  const qsizetype outStride = target->bytesPerLine();
  const uchar* const inBase = picture.constBits();
  const qsizetype inStride = picture.bytesPerLine();
  for (const QRect& piece : area) {
    const QRect rows = toDevice.mapRect(QRectF(piece)).toAlignedRect().intersected(reach);
    if (rows.isEmpty()) continue;
    const int left = rows.left();
    const int end = rows.right() + 1;
    const int clearLeft = std::clamp(clear.left(), left, end);
    const int clearEnd = std::clamp(clear.right() + 1, clearLeft, end);
    const auto copyRows = [&, left, end, clearLeft, clearEnd](int top, int bottom) {
      for (int y = top; y < bottom; ++y) {
        auto* out = reinterpret_cast<QRgb*>(outBase + outStride * y);
        const auto* in = reinterpret_cast<const QRgb*>(inBase + inStride * (y - offset.y())) - offset.x();
        if (clear.isEmpty() || y < clear.top() || y > clear.bottom() || clearLeft == clearEnd) {
          dim(out + left, in + left, end - left);
          continue;
        }
        dim(out + left, in + left, clearLeft - left);
        for (int x = clearLeft; x < clearEnd; ++x) out[x] = 0xff000000u | in[x];
        dim(out + clearEnd, in + clearEnd, end - clearEnd);
      }
    };
    // A whole display (the first frame) is shared out in bands; a pointer move's thin
    // pieces are not worth waking a thread for.
    const int parts = qint64(rows.width()) * rows.height() >= largePiecePixels ? helpersForLargePieces + 1 : 1;
    std::vector<std::jthread> helpers;
    for (int part = 1; part < parts; ++part) {
      const int top = rows.top() + rows.height() * part / parts;
      const int bottom = rows.top() + rows.height() * (part + 1) / parts;
      try {
        helpers.emplace_back(copyRows, top, bottom);
      } catch (const std::system_error&) {
        // No thread to be had: the band is written here.
        copyRows(top, bottom);
      }
    }
    copyRows(rows.top(), rows.top() + rows.height() / parts);
  }
  return true;
}

}  // namespace Vorell
