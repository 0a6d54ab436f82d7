/*
 * Turns an overlay state into a layout and paints that layout, either over a frozen picture or
 * over the live screen. apply stores the state, refreshes the readout picture if needed and
 * returns the area to repaint; paint then only reads what apply left behind. Frozen pictures take
 * a faster path that writes pixels directly into the painter's image, with ordinary painter calls
 * as the fallback. The setters for pictures and size recompute the layout themselves and leave a
 * flag that makes the next apply report the whole view.
 */
#include "VorellApp/Capture/OverlayAppearance.h"

#include "VorellApp/Capture/PictureDimming.h"

#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace Vorell {

namespace {

QColor black(double alpha) {
  return QColor::fromRgbF(0, 0, 0, static_cast<float>(alpha));
}

// Resolved at first use and kept for the rest of the program.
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
  // A pen is centred on its path, so the path moves inwards by half the width: a width of 3 insets
  // it by 1.5 and the stroke covers exactly the outer 3 points. A radius of 8 with a width of 1.5
  // becomes 7.25 for the same reason.
  const QRectF inner = rect.adjusted(width / 2, width / 2, -width / 2, -width / 2);
  if (radius > 0) {
    painter.drawRoundedRect(inner, radius - width / 2, radius - width / 2);
  } else {
    painter.drawRect(inner);
  }
  painter.restore();
}

// The guides lie on a darker band of this opacity.
constexpr double casingOpacity = 0.4;

const PictureDimming& dimming() {
  static const PictureDimming dimming(OverlayAppearance::dimmingOpacity);
  return dimming;
}

const PictureDimming& casing() {
  static const PictureDimming casing(casingOpacity);
  return casing;
}

}  // namespace

OverlayAppearance::OverlayAppearance(const QSizeF& size, double scale) : size_(size), scale_(scale) {
  apply(OverlayState{});
}

QRegion OverlayAppearance::apply(const OverlayState& state) {
  state_ = state;
  // This comes before the layout is computed because the layout needs the measured text size. A
  // state without a readout keeps the last picture, so the same text coming back is not drawn
  // again.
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
  // The apply above cleared the flag and its area was dropped, so the flag is set again for the
  // caller's next apply. The other two setters do the same.
  wholeChanged_ = true;
}

// frozen_ is left alone, so this picture does not change whether paint treats the screen as live.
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
  // Rounded up twice so no glyph edge is cut: at scale 1.5 a text of 41.2 by 15.3 points becomes
  // 42 by 16 points and a picture of 63 by 24 pixels.
  const QSizeF rounded(std::ceil(measured.width()), std::ceil(measured.height()));
  QImage picture(QSize(static_cast<int>(std::ceil(rounded.width() * scale_)),
                       static_cast<int>(std::ceil(rounded.height() * scale_))),
                 QImage::Format_ARGB32_Premultiplied);
  // A picture that cannot be made leaves the last one in place.
  readoutString_ = text;
  // The text is already recorded, so a failure is not tried again until the text changes.
  if (picture.isNull()) return;
  picture.setDevicePixelRatio(scale_);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRectF(QPointF(0, 0), rounded), Qt::AlignLeft | Qt::AlignTop, text);
  // Ended before the assignment below, because copying a QImage that is still being painted on
  // makes a deep copy.
  painter.end();
  readoutPicture_ = picture;
  readoutTextSize_ = rounded;
  ++readoutDrawings_;
}

void OverlayAppearance::paint(QPainter& painter, const QRegion& area) const {
  // True only when the dimmed picture went straight into the painter's image; writeGuides is tried
  // only then.
  const bool written = showsFrozen() && dimming().paint(painter, frozen_, size_, area, layout_.clearArea());
  if (!showsFrozen()) {
    painter.save();
    painter.setClipRegion(area, Qt::IntersectClip);
    // Not fully clear, so the window keeps receiving the pointer everywhere.
    painter.fillRect(QRectF(QPointF(0, 0), size_), black(0.02));
    for (const auto& band : layout_.dimming) {
      if (!band.isEmpty()) painter.fillRect(band, black(dimmingOpacity));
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
    // The text's place is relative to the box, hence the shift by its corner.
    painter.drawImage(layout_.readoutText.translated(layout_.readoutBox.topLeft()), readoutPicture_);
    painter.restore();
  }
}

bool OverlayAppearance::writeGuides(QPainter& painter, const QRegion& area) const {
  const QColor& line = highlight();
  QImage* target = PictureDimming::paintedImage(painter);
  // The guide colour is stored as a plain pixel without blending, which is right only when it is
  // fully opaque.
  if (!casing().kept() || line.alpha() != 255 || target == nullptr) return false;
  const QTransform toDevice = painter.deviceTransform();
  // Only guides on whole device pixels; the painter draws others.
  const auto onDevice = [&](const QRectF& rect) -> std::optional<QRect> {
    // At scale 2 a guide from 101 to 102 maps to 202 and 204 and passes; at scale 1.5 it starts at
    // 151.5 and is left to the painter. Clipping to the image keeps the row writes inside its
    // buffer.
    const QRectF mapped = toDevice.mapRect(rect);
    if (!PictureDimming::isWholeNumber(mapped.left()) || !PictureDimming::isWholeNumber(mapped.top()) ||
        !PictureDimming::isWholeNumber(mapped.right()) || !PictureDimming::isWholeNumber(mapped.bottom())) {
      return std::nullopt;
    }
    return mapped.toRect().intersected(target->rect());
  };
  const std::array<std::optional<QRect>, 4> pieces{onDevice(layout_.horizontalCasing), onDevice(layout_.verticalCasing),
                                                   onDevice(layout_.horizontalGuide), onDevice(layout_.verticalGuide)};
  // All four pieces are checked before the first write, which is what lets a false result mean
  // nothing was drawn.
  if (std::ranges::any_of(pieces, [](const std::optional<QRect>& piece) { return !piece; })) return false;
  uchar* const base = target->bits();
  const qsizetype stride = target->bytesPerLine();
  const QRgb colour = line.rgb();
  // In the painter's order: both bands darkened (twice where they cross), then the lines.
  for (const QRect& piece : area) {
    const QRect reach = toDevice.mapRect(QRectF(piece)).toAlignedRect();
    for (std::size_t index = 0; index < pieces.size(); ++index) {
      const QRect rows = pieces[index]->intersected(reach);
      // QRect's bottom is the last row inside, hence the <=.
      for (int y = rows.top(); y <= rows.bottom() && !rows.isEmpty(); ++y) {
        // The stride counts bytes and the left edge counts 32-bit pixels, so the cast comes
        // between the two additions.
        auto* out = reinterpret_cast<QRgb*>(base + stride * y) + rows.left();
        // The first two pieces are the casings, the last two the guides; the order of the array
        // matters.
        if (index < 2) {
          casing().dim(out, out, rows.width());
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
  // Stays visible where the magnifier reaches past the edge of the display.
  painter.fillRect(frame, Qt::black);

  // Only the part of the enlarged display inside the magnifier is drawn, without
  // smoothing, so each display pixel stays a sharp square.
  const QRectF enlarged = layout_.magnifiedScreen.translated(frame.topLeft());
  const QRectF visible = enlarged.intersected(frame);
  if (!visible.isEmpty() && enlarged.width() > 0 && enlarged.height() > 0) {
    // Converts enlarged points back to picture pixels. A picture 3840 wide enlarged to 15360 gives
    // 0.25, so a visible part 120 wide that starts 400 in reads 30 pixels from pixel 100.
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
  // The clip is lifted so that it cannot cut into the border, which is drawn last, over the ends
  // of the cross lines.
  painter.setClipping(false);
  strokeInside(painter, frame, 1.5, Qt::white, 8);
  painter.restore();
}

}  // namespace Vorell
