/*
 * Places a magnified document in the viewport from two values: origin_, in document points, and
 * magnification_. Zooms, resizes and programmed scrolls go through constrainAndLayout, which
 * limits the origin, then sets the scroll bars, places the document and emits boundsChanged. A
 * scroll bar moved by the user runs the other way, from bar to origin, and syncing_ keeps the two
 * directions from feeding each other.
 */
#include "VorellApp/Editor/ZoomingScrollView.h"

#include "VorellCore/Interface/PictureFraming.h"
#include "VorellCore/Interface/ZoomScale.h"

#include <QNativeGestureEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace Vorell {

ZoomingScrollView::ZoomingScrollView(QWidget* parent) : QAbstractScrollArea(parent) {
  setObjectName(QStringLiteral("vorell.zoomingScrollView"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setAutoFillBackground(false);
  viewport()->setAttribute(Qt::WA_AcceptTouchEvents, false);
  horizontalScrollBar()->setSingleStep(20);
  verticalScrollBar()->setSingleStep(20);
}

// The previous document is deleted later, from the event loop, so a caller must not go on using
// it. The magnification carries over to the new document, while the origin starts again at zero.
void ZoomingScrollView::setDocumentView(QWidget* view) {
  if (document_ == view) return;
  if (document_) {
    document_->hide();
    document_->deleteLater();
  }
  document_ = view;
  if (view) {
    // setParent hides a widget, so show has to follow it.
    view->setParent(viewport());
    view->show();
  }
  origin_ = QPointF();
  constrainAndLayout();
}

std::optional<QRectF> ZoomingScrollView::documentFrame() const {
  if (!document_) return std::nullopt;
  if (auto* zoomed = dynamic_cast<ZoomedDocument*>(document_.data())) {
    return QRectF(QPointF(0, 0), zoomed->documentSize());
  }
  return QRectF(QPointF(0, 0), QSizeF(document_->sizeHint()));
}

void ZoomingScrollView::documentSizeChanged() {
  constrainAndLayout();
}

// The centre's place on screen is worked out with the old magnification before it is replaced.
// With centre 100, origin 50 and a change from 1 to 2, onScreen is 50 and the new origin 100 - 50
// / 2 = 75, so the centre is still at 50 until the origin is limited. A magnification that is not
// finite keeps the present one.
void ZoomingScrollView::setMagnification(double magnification, const QPointF& centre) {
  const double wanted = ZoomScale::clamp(std::isfinite(magnification) ? magnification : magnification_);
  const QPointF onScreen = (centre - origin_) * magnification_;
  magnification_ = wanted;
  origin_ = centre - onScreen / magnification_;
  constrainAndLayout();
}

void ZoomingScrollView::setMagnification(double magnification) {
  setMagnification(magnification, visibleMiddle());
}

QSizeF ZoomingScrollView::viewportPoints() const {
  return QSizeF(viewport()->size()) / magnification_;
}

QRectF ZoomingScrollView::clipBounds() const {
  return QRectF(origin_, viewportPoints());
}

void ZoomingScrollView::scrollToOrigin(const QPointF& origin) {
  origin_ = origin;
  constrainAndLayout();
}

QPointF ZoomingScrollView::documentPoint(const QPointF& viewportPoint) const {
  return origin_ + viewportPoint / magnification_;
}

// The origin is limited first, because the bars and the layout both read it.
void ZoomingScrollView::constrainAndLayout() {
  origin_ = PictureFraming::centredBounds(clipBounds(), documentFrame()).topLeft();
  syncScrollBars();
  layoutDocument();
  emit boundsChanged();
}

void ZoomingScrollView::layoutDocument() {
  const auto frame = documentFrame();
  // A frame exists only with a document, so document_ can be used freely below.
  if (!frame) return;
  // Whole pixels: the document's top-left corner lands on the pixel its origin rounds to,
  // so scrolling by the scroll bars never shifts the picture by a fraction.
  const QPoint topLeft(static_cast<int>(std::lround(-origin_.x() * magnification_)),
                       static_cast<int>(std::lround(-origin_.y() * magnification_)));
  const QSize size(static_cast<int>(std::lround(frame->width() * magnification_)),
                   static_cast<int>(std::lround(frame->height() * magnification_)));
  const QRect onScreen(topLeft, size);
  if (auto* zoomed = dynamic_cast<ZoomedDocument*>(document_.data())) {
    zoomed->placeAt(onScreen, magnification_);
  } else {
    document_->setGeometry(onScreen);
  }
}

// Finds both ends of the range by having centredBounds limit rectangles placed absurdly far out on
// either side, so the bars obey the same rule as the origin.
void ZoomingScrollView::syncScrollBars() {
  const auto frame = documentFrame();
  const QSizeF visible = viewportPoints();
  // The scroll bars span every origin the centring allows, in viewport pixels.
  const QRectF lowest = PictureFraming::centredBounds(QRectF(QPointF(-1e12, -1e12), visible), frame);
  const QRectF highest = PictureFraming::centredBounds(QRectF(QPointF(1e12, 1e12), visible), frame);
  // Changing a bar's range or value can call scrollContentsBy. Without this flag the rounded bar
  // values would be taken for the user's scrolling and shift origin_.
  syncing_ = true;
  auto setBar = [](QScrollBar* bar, double low, double high, double value, int page) {
    bar->setRange(static_cast<int>(std::lround(low)), static_cast<int>(std::lround(high)));
    bar->setPageStep(page);
    bar->setValue(static_cast<int>(std::lround(value)));
  };
  setBar(horizontalScrollBar(), lowest.x() * magnification_, highest.x() * magnification_, origin_.x() * magnification_,
         viewport()->width());
  setBar(verticalScrollBar(), lowest.y() * magnification_, highest.y() * magnification_, origin_.y() * magnification_,
         viewport()->height());
  syncing_ = false;
}

// The deltas run against the bar. At magnification 2 and origin 10.3 the bar stands at 21; moved
// to 41 it gives dx = -20, and the origin becomes 20.3. The bars are not set again here, as they
// already hold the new value.
void ZoomingScrollView::scrollContentsBy(int dx, int dy) {
  if (syncing_) return;
  // A scroll bar moved by the user: the origin follows it, the fraction it dropped included.
  origin_ -= QPointF(dx, dy) / magnification_;
  origin_ = PictureFraming::centredBounds(clipBounds(), documentFrame()).topLeft();
  layoutDocument();
  emit boundsChanged();
}

void ZoomingScrollView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  constrainAndLayout();
}

ZoomingScrollView::WheelOutcome ZoomingScrollView::applyWheel(const WheelInput& input) {
  // Pixel deltas alone make the input precise; it counts as a gesture only with a scroll phase as
  // well.
  const bool precise = !input.pixelDelta.isNull();
  const bool isGesture = precise && input.phase != Qt::NoScrollPhase;
  if (!document_ || !wheelZooms || !wheelZooms(input.modifiers, isGesture)) return WheelOutcome::scrolls;
  const double delta = precise ? input.pixelDelta.y() : input.angleDelta.y();
  // A purely sideways movement, such as a pixel delta of (12, 0), ends here: it neither zooms nor
  // scrolls.
  if (delta == 0) return WheelOutcome::dropped;
  const int step = wheelStep ? wheelStep() : ZoomScale::defaultWheelStep;
  // The wheel's delta counts upwards for a turn away from the user, which zooms in, as
  // the formula's delta does with the opposite sign.
  const double wanted = ZoomScale::afterWheel(precise, step, magnification_, -delta);
  // The point under the pointer is taken before the magnification changes, which is what holds it
  // in place.
  setMagnification(wanted, documentPoint(input.position));
  if (onZoom) onZoom();
  return WheelOutcome::zoomed;
}

void ZoomingScrollView::wheelEvent(QWheelEvent* event) {
  const WheelInput input{event->position(), event->pixelDelta(), event->angleDelta(), event->phase(),
                         event->modifiers()};
  switch (applyWheel(input)) {
    case WheelOutcome::zoomed:
    case WheelOutcome::dropped:
      event->accept();
      return;
    case WheelOutcome::scrolls:
      QAbstractScrollArea::wheelEvent(event);
      return;
  }
}

// A pinch reports a relative change: 0.1 at magnification 2 gives 2.2. It asks neither wheelZooms
// nor calls onZoom.
bool ZoomingScrollView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() == Qt::ZoomNativeGesture && document_) {
      setMagnification(magnification_ * (1 + gesture->value()), documentPoint(gesture->position()));
      return true;
    }
    if (gesture->gestureType() == Qt::EndNativeGesture) {
      emit magnificationEnded();
      return true;
    }
  }
  return QAbstractScrollArea::viewportEvent(event);
}

}  // namespace Vorell
