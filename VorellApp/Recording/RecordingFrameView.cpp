#include "VorellApp/Recording/RecordingFrameView.h"

#include "VorellApp/Interface/ScreenUnderlay.h"
#include "VorellCore/Phrases/InterfaceFont.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <QWindow>

#include <cmath>

namespace Vorell {

namespace {

QColor dimmingBlack(double alpha) {
  return QColor::fromRgbF(0, 0, 0, static_cast<float>(alpha));
}

const QColor& borderColor() {
  static const QColor yellow = QColor::fromRgbF(1.0f, 0.82f, 0.0f);
  return yellow;
}

constexpr double boldWeight = 0.4;
// The shadow is laid as rings around the glyphs, each of this strength: eight of them give
// the full shadow's strength next to the glyphs, fading to nothing at its radius.
constexpr int shadowRings = 8;

// Whole pixels that cover a rectangle, with one to spare for a rounded edge.
QRegion covering(const QRectF& rect) {
  if (rect.isEmpty()) return {};
  return QRegion(rect.toAlignedRect().adjusted(-1, -1, 1, 1));
}

// The band the border's line covers: its frame less the inside of the area it surrounds.
QRegion borderBand(const QRectF& border) {
  const QRect inner = border.toRect().adjusted(4, 4, -4, -4);
  return inner.isEmpty() ? covering(border) : covering(border).subtracted(QRegion(inner));
}

// The four sides of a line of this width drawn inside the rectangle.
std::array<QRectF, 4> sidesInside(const QRectF& rect, double width) {
  return {QRectF(rect.left(), rect.top(), rect.width(), width),
          QRectF(rect.left(), rect.bottom() - width, rect.width(), width),
          QRectF(rect.left(), rect.top() + width, width, rect.height() - 2 * width),
          QRectF(rect.right() - width, rect.top() + width, width, rect.height() - 2 * width)};
}

}  // namespace

RecordingFrameView::RecordingFrameView(const QSizeF& screenSize, const QRectF& region, bool translucent,
                                       QWidget* parent)
    : QWidget(parent), region_(region), translucent_(translucent), dimming_(dimmingOpacity) {
  setObjectName(QStringLiteral("recordingFrameView"));
  setGeometry(QRectF(QPointF(0, 0), screenSize).toAlignedRect());
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
  // Every pixel is drawn here, see-through or over the still picture.
  setAttribute(Qt::WA_OpaquePaintEvent, !translucent);
  layers_ = computeLayers();
}

void RecordingFrameView::setStill(const QImage& picture) {
  still_ = picture.format() == QImage::Format_RGB32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
  update();
}

RecordingFrameView::Layers RecordingFrameView::computeLayers() const {
  Layers layers;
  const double width = this->width();
  const double height = this->height();
  const QRectF& area = region_;
  layers.rootShaded = adjustable_;
  layers.dimming = {QRectF(0, 0, width, area.top()), QRectF(0, area.bottom(), width, height - area.bottom()),
                    QRectF(0, area.top(), area.left(), area.height()),
                    QRectF(area.right(), area.top(), width - area.right(), area.height())};
  layers.dimmingShown = adjustable_;
  layers.border = area.adjusted(-borderWidth, -borderWidth, borderWidth, borderWidth);
  for (std::size_t index = 0; index < RecordingFrame::allHandles.size(); ++index) {
    const QPointF point = RecordingFrame::handlePoint(RecordingFrame::allHandles[index], area);
    layers.handles[index] = QRectF(point.x() - handleSide / 2, point.y() - handleSide / 2, handleSide, handleSide);
  }
  layers.handlesShown = adjustable_;
  // Shown whenever a number is asked for, with the last picture rendered.
  if (countdown_ && !countdownPicture_.isNull()) {
    layers.countdown = QRectF(QPointF(0, 0), countdownSize_);
    layers.countdown.moveCenter(area.center());
    layers.countdownShown = true;
  }
  return layers;
}

void RecordingFrameView::layoutFrameLayers() {
  bool rendered = false;
  if (!countdown_) {
    countdownShown_.reset();
  } else if (countdownShown_ != countdown_ && renderCountdown(*countdown_)) {
    // A picture that cannot be rendered leaves the last one in place.
    countdownShown_ = countdown_;
    rendered = true;
  }
  const Layers after = computeLayers();
  QRegion changed = changedArea(layers_, after);
  if (rendered && after.countdownShown) changed += covering(countdownDrawn(after));
  layers_ = after;
  lastChangedArea_ = changed;
  if (!changed.isEmpty()) update(changed);
}

QRectF RecordingFrameView::countdownDrawn(const Layers& layers) const {
  return layers.countdown.adjusted(-countdownShadowRadius, -countdownShadowRadius, countdownShadowRadius,
                                   countdownShadowRadius);
}

QRegion RecordingFrameView::changedArea(const Layers& before, const Layers& after) const {
  if (before.rootShaded != after.rootShaded || before.dimmingShown != after.dimmingShown ||
      before.handlesShown != after.handlesShown) {
    return QRegion(rect());
  }
  QRegion changed;
  if (after.dimmingShown && before.border != after.border) {
    // Where the area came or went; the border's bands cover its edges.
    const auto inside = [](const Layers& layers) {
      return QRegion(layers.border.adjusted(borderWidth, borderWidth, -borderWidth, -borderWidth).toAlignedRect());
    };
    changed += inside(before).xored(inside(after));
  }
  if (before.border != after.border) {
    changed += borderBand(before.border);
    changed += borderBand(after.border);
  }
  if (before.handles != after.handles) {
    for (std::size_t index = 0; index < before.handles.size(); ++index) {
      if (before.handlesShown) changed += covering(before.handles[index]);
      if (after.handlesShown) changed += covering(after.handles[index]);
    }
  }
  if (before.countdown != after.countdown || before.countdownShown != after.countdownShown) {
    if (before.countdownShown) changed += covering(countdownDrawn(before));
    if (after.countdownShown) changed += covering(countdownDrawn(after));
  }
  return changed;
}

bool RecordingFrameView::renderCountdown(int number) {
  const QString text = QString::number(number);
  const QFont& font = interfaceFont(false, currentInterfaceLanguage(), countdownPointSize, boldWeight);
  const QFontMetricsF metrics(font);
  const QSizeF measured = metrics.size(Qt::TextSingleLine, text);
  const QSizeF size(std::ceil(measured.width()), std::ceil(measured.height()));
  const double scale = window()->windowHandle() != nullptr ? devicePixelRatioF() : 2.0;
  const double margin = countdownShadowRadius;
  QImage picture(QSize(static_cast<int>(std::ceil((size.width() + 2 * margin) * scale)),
                       static_cast<int>(std::ceil((size.height() + 2 * margin) * scale))),
                 QImage::Format_ARGB32_Premultiplied);
  if (picture.isNull() || size.isEmpty()) return false;
  picture.setDevicePixelRatio(scale);
  picture.fill(Qt::transparent);
  QPainterPath glyphs;
  glyphs.addText(QPointF(0, metrics.ascent()), font, text);
  {
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(margin, margin);
    const double ring = 1 - std::pow(1 - countdownShadowOpacity, 1.0 / shadowRings);
    painter.setBrush(Qt::NoBrush);
    for (int step = shadowRings; step >= 1; --step) {
      painter.setPen(
          QPen(dimmingBlack(ring), 2.0 * step * margin / shadowRings, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      painter.drawPath(glyphs);
    }
    painter.setPen(Qt::NoPen);
    painter.fillPath(glyphs, Qt::white);
  }
  countdownPicture_ = picture;
  countdownSize_ = size;
  countdownGlyphs_ = glyphs;
  ++countdownRenders_;
  return true;
}

QRegion RecordingFrameView::shownWithoutStill() const {
  // Every pixel the border touches, less the pixels wholly inside the area.
  const QPoint inside(static_cast<int>(std::ceil(region_.left())), static_cast<int>(std::ceil(region_.top())));
  const QPoint beyond(static_cast<int>(std::floor(region_.right())), static_cast<int>(std::floor(region_.bottom())));
  QRegion shown = QRegion(layers_.border.toAlignedRect()).subtracted(QRegion(QRect(inside, beyond - QPoint(1, 1))));
  if (layers_.handlesShown) {
    for (const QRectF& handle : layers_.handles) shown += QRegion(handle.toAlignedRect());
  }
  if (layers_.countdownShown) {
    // The glyphs with the dark core of their shadow.
    QPainterPathStroker halo;
    halo.setWidth(6);
    halo.setJoinStyle(Qt::RoundJoin);
    const QPainterPath outline = countdownGlyphs_.united(halo.createStroke(countdownGlyphs_));
    const QRectF drawn = countdownDrawn(layers_);
    const QPainterPath placed = outline.translated(countdownShadowRadius, countdownShadowRadius);
    shown += touchedPixels(placed, drawn.size().toSize()).translated(drawn.topLeft().toPoint());
  }
  return shown;
}

std::optional<Qt::CursorShape> RecordingFrameView::cursorAt(const QPointF& point) const {
  if (!adjustable_) return std::nullopt;
  for (const auto handle : RecordingFrame::allHandles) {
    QRectF square(QPointF(0, 0), QSizeF(handleCursorSide, handleCursorSide));
    square.moveCenter(RecordingFrame::handlePoint(handle, region_));
    if (square.contains(point)) return Qt::CrossCursor;
  }
  if (region_.contains(point)) return Qt::OpenHandCursor;
  return std::nullopt;
}

void RecordingFrameView::rebuildCursor() {
  const auto shape = cursorAt(QPointF(mapFromGlobal(QCursor::pos())));
  if (shape) {
    setCursor(*shape);
  } else {
    unsetCursor();
  }
}

void RecordingFrameView::beginDrag(const QPointF& location) {
  if (!adjustable_) return;
  for (const auto handle : RecordingFrame::allHandles) {
    const QPointF point = RecordingFrame::handlePoint(handle, region_);
    if (std::abs(point.x() - location.x()) <= grabDistance && std::abs(point.y() - location.y()) <= grabDistance) {
      drag_ = Drag{Drag::Kind::resizing, {}, {}, handle};
      return;
    }
  }
  if (region_.contains(location)) drag_ = Drag{Drag::Kind::moving, location, region_, {}};
}

void RecordingFrameView::dragFrame(const QPointF& location, bool shiftHeld) {
  if (!drag_) return;
  const QRectF bounds(QPointF(0, 0), QSizeF(size()));
  if (drag_->kind == Drag::Kind::resizing) {
    const std::optional<double> ratio = shiftHeld ? std::optional<double>(16.0 / 9.0) : std::nullopt;
    region_ = RecordingFrame::resized(region_, drag_->handle, location, ratio, bounds);
  } else {
    // Each step starts again from the area at the start, so pushing against an edge loses nothing.
    const QPointF by = location - drag_->from;
    region_ = RecordingFrame::moved(drag_->original, by.x(), by.y(), bounds);
  }
  layoutFrameLayers();
  if (onChange) onChange(region_);
}

void RecordingFrameView::endDrag() {
  drag_.reset();
  rebuildCursor();
}

void RecordingFrameView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) beginDrag(event->position());
  event->accept();
}

void RecordingFrameView::mouseMoveEvent(QMouseEvent* event) {
  if (drag_) {
    dragFrame(event->position(), event->modifiers().testFlag(Qt::ShiftModifier));
  } else {
    const auto shape = cursorAt(event->position());
    if (!shape) {
      unsetCursor();
    } else if (!testAttribute(Qt::WA_SetCursor) || cursor().shape() != *shape) {
      setCursor(*shape);
    }
  }
  event->accept();
}

void RecordingFrameView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) endDrag();
  event->accept();
}

void RecordingFrameView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRegion& area = event->region();
  const QSizeF bounds(size());
  if (showsStill()) {
    // Over the screen as it was: dimmed around the area while it can be changed, else plain
    // (the window is then cut to the border and the number).
    dimming_.paint(painter, still_, bounds, area, layers_.dimmingShown ? region_ : QRectF(QPointF(0, 0), bounds));
  } else {
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QColor root = translucent_ && layers_.rootShaded ? dimmingBlack(rootOpacity) : QColor(Qt::transparent);
    for (const QRect& piece : area) painter.fillRect(piece, root);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (translucent_ && layers_.dimmingShown) {
      for (const QRectF& strip : layers_.dimming) {
        if (!strip.isEmpty()) painter.fillRect(strip, dimmingBlack(dimmingOpacity));
      }
    }
  }

  for (const QRectF& side : sidesInside(layers_.border, borderWidth)) painter.fillRect(side, borderColor());

  if (layers_.handlesShown) {
    for (const QRectF& handle : layers_.handles) {
      painter.fillRect(handle, Qt::white);
      for (const QRectF& side : sidesInside(handle, 1)) painter.fillRect(side, dimmingBlack(0.6));
    }
  }

  if (layers_.countdownShown) painter.drawImage(countdownDrawn(layers_), countdownPicture_);
}

}  // namespace Vorell
