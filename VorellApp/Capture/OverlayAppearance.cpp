#include "VorellApp/Capture/OverlayAppearance.h"

#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <utility>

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
  const QRectF whole(QPointF(0, 0), size_);
  const QRectF clear = layout_.clearArea();
  painter.save();
  painter.setClipRegion(area, Qt::IntersectClip);
  if (showsFrozen()) {
    // Only the rectangles asked for are drawn, each from the picture's own pixels and
    // dimmed as it is drawn: a dimmed copy of a whole display would cost a fresh
    // screen-sized buffer before the first frame, which a few bands per move do not.
    const double across = frozen_.width() / size_.width();
    const double down = frozen_.height() / size_.height();
    for (const QRect& piece : area) {
      const QRectF target = QRectF(piece).intersected(whole);
      if (target.isEmpty()) continue;
      const QRectF source(target.x() * across, target.y() * down, target.width() * across,
                          target.height() * down);
      painter.drawImage(target, frozen_, source);
      painter.fillRect(target, black(dimmingOpacity));
      const QRectF undimmed = target.intersected(clear);
      if (!undimmed.isEmpty()) {
        painter.drawImage(undimmed, frozen_,
                          QRectF(undimmed.x() * across, undimmed.y() * down, undimmed.width() * across,
                                 undimmed.height() * down));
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

  if (layout_.outline == OverlayLayout::Outline::selection) {
    strokeInside(painter, layout_.outlineFrame, 1, Qt::white);
  } else if (layout_.outline == OverlayLayout::Outline::hoveredWindow) {
    strokeInside(painter, layout_.outlineFrame, 3, highlight());
  }

  if (layout_.showsGuides) {
    painter.fillRect(layout_.horizontalCasing, black(0.4));
    painter.fillRect(layout_.verticalCasing, black(0.4));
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
