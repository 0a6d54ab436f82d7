#include "VorellApp/Capture/OverlayAppearance.h"

#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPaintEngine>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Vorell {

namespace {

QColor black(double alpha) {
  return QColor::fromRgbF(0, 0, 0, static_cast<float>(alpha));
}

const QColor& highlight() {
  static const QColor colour = captureOutlineColor().current();
  return colour;
}

QColor highlight(double alpha) {
  QColor colour = highlight();
  colour.setAlphaF(static_cast<float>(alpha));
  return colour;
}

// A border of the given width drawn inside the rectangle, as a layer's border is.
void strokeInside(QPainter& painter, const QRectF& rect, double width, const QColor& colour, double radius = 0) {
  painter.save();
  painter.setPen(QPen(colour, width));
  painter.setBrush(Qt::NoBrush);
  const QRectF inner = rect.adjusted(width / 2, width / 2, -width / 2, -width / 2);
  if (radius > 0) {
    painter.drawRoundedRect(inner, radius - width / 2, radius - width / 2);
  } else {
    painter.drawRect(inner);
  }
  painter.restore();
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

// The guides lie on a darker band of this opacity.
constexpr double casingOpacity = 0.4;

// How much of each channel a translucent black of this opacity keeps when it is laid over
// an opaque pixel, for the overlay to darken pixels itself; none when the painter's own
// drawing of that black rounds otherwise, and the painter then draws it.
std::optional<uint> keptUnder(double opacity) {
  const QColor laid = black(opacity);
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

const std::optional<uint>& dimmingKeep() {
  static const std::optional<uint> keep = keptUnder(OverlayAppearance::dimmingOpacity);
  return keep;
}

const std::optional<uint>& casingKeep() {
  static const std::optional<uint> keep = keptUnder(casingOpacity);
  return keep;
}

// The count pixels at in, darkened, written to out as opaque pixels (out may be in).
void dimPixels(QRgb* out, const QRgb* in, int count, uint keep) {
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

// The image the painter's pixels end in: the window's backing store for a widget, the
// picture itself when one is painted on.
QImage* paintedImage(QPainter& painter) {
  QPaintEngine* engine = painter.paintEngine();
  QPaintDevice* device = engine != nullptr ? engine->paintDevice() : nullptr;
  if (device == nullptr || device->devType() != QInternal::Image) return nullptr;
  return static_cast<QImage*>(device);
}

constexpr qint64 largePiecePixels = qint64{1} << 20;
constexpr int helpersForLargePieces = 3;

bool isWholeNumber(double value) {
  return std::abs(value - std::round(value)) < 1e-6;
}

}  // namespace

OverlayAppearance::OverlayAppearance(const QSizeF& size, double scale) : size_(size), scale_(scale) {
  apply(OverlayState{});
}

QRegion OverlayAppearance::apply(const OverlayState& state) {
  state_ = state;
  if (state.readout && state.readout != readoutString_) drawReadout(*state.readout);
  const OverlayLayout before = layout_;
  layout_ = OverlayLayout::compute(state, size_, scale_, hasMagnifiedPicture(), readoutTextSize_);
  if (std::exchange(wholeChanged_, false)) return QRegion(QRectF(QPointF(0, 0), size_).toAlignedRect());
  return OverlayLayout::changedArea(before, layout_);
}

void OverlayAppearance::showFrozen(const QImage& picture) {
  frozen_ = picture;
  magnified_ = picture;
  wholeChanged_ = true;
  apply(state_);
  wholeChanged_ = true;
}

void OverlayAppearance::showMagnified(const QImage& picture) {
  magnified_ = picture;
  wholeChanged_ = true;
  apply(state_);
  wholeChanged_ = true;
}

void OverlayAppearance::setSize(const QSizeF& size) {
  size_ = size;
  wholeChanged_ = true;
  apply(state_);
  wholeChanged_ = true;
}

void OverlayAppearance::drawReadout(const QString& text) {
  const QFont& font = interfaceFont(true, currentInterfaceLanguage(), 13, FontWeight::semibold);
  const QSizeF measured = QFontMetricsF(font).size(Qt::TextSingleLine, text);
  const QSizeF rounded(std::ceil(measured.width()), std::ceil(measured.height()));
  QImage picture(QSize(static_cast<int>(std::ceil(rounded.width() * scale_)),
                       static_cast<int>(std::ceil(rounded.height() * scale_))),
                 QImage::Format_ARGB32_Premultiplied);
  // A picture that cannot be made leaves the last one in place.
  readoutString_ = text;
  if (picture.isNull()) return;
  picture.setDevicePixelRatio(scale_);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRectF(QPointF(0, 0), rounded), Qt::AlignLeft | Qt::AlignTop, text);
  painter.end();
  readoutPicture_ = picture;
  readoutTextSize_ = rounded;
  ++readoutDrawings_;
}

void OverlayAppearance::paint(QPainter& painter, const QRegion& area) const {
  const bool written = showsFrozen() && copyFrozenDimmed(painter, area);
  if (!written) {
    const QRectF whole(QPointF(0, 0), size_);
    const QRectF clear = layout_.clearArea();
    painter.save();
    painter.setClipRegion(area, Qt::IntersectClip);
    if (showsFrozen()) {
      // Each rectangle asked for is drawn from the picture's own pixels and dimmed as it
      // is drawn: a dimmed copy of a whole display would cost a fresh screen-sized buffer
      // before the first frame, which a few bands per move do not.
      const double across = frozen_.width() / size_.width();
      const double down = frozen_.height() / size_.height();
      for (const QRect& piece : area) {
        const QRectF target = QRectF(piece).intersected(whole);
        if (target.isEmpty()) continue;
        const QRectF source(target.x() * across, target.y() * down, target.width() * across, target.height() * down);
        painter.drawImage(target, frozen_, source);
        painter.fillRect(target, black(dimmingOpacity));
        const QRectF undimmed = target.intersected(clear);
        if (!undimmed.isEmpty()) {
          painter.drawImage(
              undimmed, frozen_,
              QRectF(undimmed.x() * across, undimmed.y() * down, undimmed.width() * across, undimmed.height() * down));
        }
      }
    } else {
      // Not fully clear, so the window keeps receiving the pointer everywhere.
      painter.fillRect(whole, black(0.02));
      for (const auto& band : layout_.dimming) {
        if (!band.isEmpty()) painter.fillRect(band, black(dimmingOpacity));
      }
    }
    painter.restore();
  }

  if (layout_.outline == OverlayLayout::Outline::selection) {
    strokeInside(painter, layout_.outlineFrame, 1, Qt::white);
  } else if (layout_.outline == OverlayLayout::Outline::hoveredWindow) {
    strokeInside(painter, layout_.outlineFrame, 3, highlight());
  }

  // Over the written picture every pixel is opaque, so the guides can be written too.
  if (layout_.showsGuides && !(written && writeGuides(painter, area))) {
    painter.fillRect(layout_.horizontalCasing, black(casingOpacity));
    painter.fillRect(layout_.verticalCasing, black(casingOpacity));
    painter.fillRect(layout_.horizontalGuide, highlight());
    painter.fillRect(layout_.verticalGuide, highlight());
  }

  if (layout_.showsMagnifier) paintMagnifier(painter);

  if (layout_.showsReadout) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(black(0.85));
    painter.drawRoundedRect(layout_.readoutBox, 5, 5);
    painter.drawImage(layout_.readoutText.translated(layout_.readoutBox.topLeft()), readoutPicture_);
    painter.restore();
  }
}

bool OverlayAppearance::copyFrozenDimmed(QPainter& painter, const QRegion& area) const {
  const std::optional<uint> keep = dimmingKeep();
  QImage* target = paintedImage(painter);
  if (!keep || target == nullptr || frozen_.format() != QImage::Format_RGB32) return false;
  if (target->format() != QImage::Format_RGB32 && target->format() != QImage::Format_ARGB32_Premultiplied) {
    return false;
  }
  // Only where each picture pixel lands on one whole device pixel, with nothing laid
  // over what is drawn; anything else is left to the painter.
  const QTransform toDevice = painter.deviceTransform();
  const double across = frozen_.width() / size_.width();
  const double down = frozen_.height() / size_.height();
  if (toDevice.type() > QTransform::TxScale || std::abs(toDevice.m11() - across) > 1e-9 ||
      std::abs(toDevice.m22() - down) > 1e-9 || !isWholeNumber(toDevice.dx()) || !isWholeNumber(toDevice.dy()) ||
      painter.opacity() < 1 || painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
    return false;
  }
  const QPoint offset(int(std::round(toDevice.dx())), int(std::round(toDevice.dy())));
  // Where the picture lies on the device.
  const QRect reach = frozen_.rect().translated(offset).intersected(target->rect());
  const QRectF clearArea = layout_.clearArea();
  const QRect clear = clearArea.isEmpty() ? QRect() : toDevice.mapRect(clearArea).toRect();
  uchar* const outBase = target->bits();
  const qsizetype outStride = target->bytesPerLine();
  const uchar* const inBase = frozen_.constBits();
  const qsizetype inStride = frozen_.bytesPerLine();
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
          dimPixels(out + left, in + left, end - left, *keep);
          continue;
        }
        dimPixels(out + left, in + left, clearLeft - left, *keep);
        for (int x = clearLeft; x < clearEnd; ++x) out[x] = 0xff000000u | in[x];
        dimPixels(out + clearEnd, in + clearEnd, end - clearEnd, *keep);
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

bool OverlayAppearance::writeGuides(QPainter& painter, const QRegion& area) const {
  const std::optional<uint>& keep = casingKeep();
  const QColor& line = highlight();
  QImage* target = paintedImage(painter);
  if (!keep || line.alpha() != 255 || target == nullptr) return false;
  const QTransform toDevice = painter.deviceTransform();
  // Only guides on whole device pixels; the painter draws others.
  const auto onDevice = [&](const QRectF& rect) -> std::optional<QRect> {
    const QRectF mapped = toDevice.mapRect(rect);
    if (!isWholeNumber(mapped.left()) || !isWholeNumber(mapped.top()) || !isWholeNumber(mapped.right()) ||
        !isWholeNumber(mapped.bottom())) {
      return std::nullopt;
    }
    return mapped.toRect().intersected(target->rect());
  };
  const std::array<std::optional<QRect>, 4> pieces{onDevice(layout_.horizontalCasing), onDevice(layout_.verticalCasing),
                                                   onDevice(layout_.horizontalGuide), onDevice(layout_.verticalGuide)};
  if (std::ranges::any_of(pieces, [](const std::optional<QRect>& piece) { return !piece; })) return false;
  uchar* const base = target->bits();
  const qsizetype stride = target->bytesPerLine();
  const QRgb colour = line.rgb();
  // In the painter's order: both bands darkened (twice where they cross), then the lines.
  for (const QRect& piece : area) {
    const QRect reach = toDevice.mapRect(QRectF(piece)).toAlignedRect();
    for (std::size_t index = 0; index < pieces.size(); ++index) {
      const QRect rows = pieces[index]->intersected(reach);
      for (int y = rows.top(); y <= rows.bottom() && !rows.isEmpty(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(base + stride * y) + rows.left();
        if (index < 2) {
          dimPixels(out, out, rows.width(), *keep);
        } else {
          std::fill_n(out, rows.width(), colour);
        }
      }
    }
  }
  return true;
}

void OverlayAppearance::paintMagnifier(QPainter& painter) const {
  const QRectF frame = layout_.magnifier;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath rounded;
  rounded.addRoundedRect(frame, 8, 8);
  painter.setClipPath(rounded);
  painter.fillRect(frame, Qt::black);

  // Only the part of the enlarged display inside the magnifier is drawn, without
  // smoothing, so each display pixel stays a sharp square.
  const QRectF enlarged = layout_.magnifiedScreen.translated(frame.topLeft());
  const QRectF visible = enlarged.intersected(frame);
  if (!visible.isEmpty() && enlarged.width() > 0 && enlarged.height() > 0) {
    const double pixelsAcross = magnified_.width() / enlarged.width();
    const double pixelsDown = magnified_.height() / enlarged.height();
    const QRectF source((visible.left() - enlarged.left()) * pixelsAcross,
                        (visible.top() - enlarged.top()) * pixelsDown, visible.width() * pixelsAcross,
                        visible.height() * pixelsDown);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(visible, magnified_, source);
  }
  painter.fillRect(layout_.magnifierHorizontal.translated(frame.topLeft()), highlight(0.55));
  painter.fillRect(layout_.magnifierVertical.translated(frame.topLeft()), highlight(0.55));
  strokeInside(painter, layout_.magnifierTarget.translated(frame.topLeft()), 1, highlight());
  painter.setClipping(false);
  strokeInside(painter, frame, 1.5, Qt::white, 8);
  painter.restore();
}

}  // namespace Vorell
