#include "VorellApp/Capture/OverlayView.h"

#include "VorellApp/Capture/ElementLocator.h"
#include "VorellCore/Capture/ElementPicker.h"
#include "VorellCore/Capture/Geometry.h"
#include "VorellApp/Capture/OverlayKeys.h"
#include "VorellCore/Capture/OverlayReadout.h"
#include "VorellCore/Capture/SelectionMath.h"
#include "VorellCore/Capture/WindowHitTester.h"
#include "VorellCore/Keys/KeyCombo.h"
#include "VorellApp/Keys/KeyPosition.h"

#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace Vorell {

namespace {

constexpr double minimumDragSide = 2;

// The guides take the pointer's place, so the pointer itself is a blank picture.
const QCursor& invisibleCursor() {
  static const QCursor cursor = [] {
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    return QCursor(blank, 0, 0);
  }();
  return cursor;
}

bool ctrlHeld(Qt::KeyboardModifiers modifiers) {
  return keyComboModifiers(modifiers).contains(KeyCombo::Modifiers::ctrl);
}

}  // namespace

OverlayView::OverlayView(const Display& display, std::vector<WindowSnapshot> windows, std::int32_t ownPID,
                         ElementLocator* locator, bool showsMagnifier, bool offersMenus, Finish onFinish,
                         QWidget* parent)
    : QWidget(parent),
      display_(display),
      windows_(std::move(windows)),
      ownPID_(ownPID),
      onFinish_(std::move(onFinish)),
      picture_(display.frame.size(), display.scale),
      locator_(locator),
      offersMenus_(offersMenus),
      showsMagnifier_(showsMagnifier) {
  setObjectName(QStringLiteral("overlayView"));
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  setCursor(invisibleCursor());
  resize(display.frame.size().toSize());
}

void OverlayView::setShowsMagnifier(bool shows) {
  showsMagnifier_ = shows;
  render();
}

bool OverlayView::inside(const QPointF& location) const {
  return Geometry::contains(QRectF(QPointF(0, 0), picture_.size()), location);
}

QPointF OverlayView::exactLocation(const QMouseEvent& event) const {
  const QPointF given = event.position();
  if (!exactPointer_ || !(display_.scale > 0)) return given;
  // Qt places a screen's top-left corner at its root position, so the view's corner in
  // Qt's space is its corner on the root.
  const QPointF corner = mapToGlobal(QPointF(0, 0));
  // Of the events of that millisecond, the one Qt rounded into this place.
  const double slack = 1.0 / display_.scale + 1e-6;
  for (const QPointF& root : exactPointer_(static_cast<unsigned long>(event.timestamp()))) {
    const QPointF exact = (root - corner) / display_.scale;
    if (std::abs(exact.x() - given.x()) <= slack && std::abs(exact.y() - given.y()) <= slack) return exact;
  }
  return given;
}

void OverlayView::takePointer(const QPointF& location, Qt::KeyboardModifiers modifiers) {
  pointer_ = inside(location) ? std::optional<QPointF>(location) : std::nullopt;
  wholeWindowOnly_ = ctrlHeld(modifiers);
}

std::optional<WindowSnapshot> OverlayView::windowUnderPointer() const {
  if (!pointer_) return std::nullopt;
  return windowAt(*pointer_);
}

std::optional<WindowSnapshot> OverlayView::windowAt(const QPointF& location) const {
  return windowUnderPoint(windows_, ownPID_, offersMenus_, display_.frame.topLeft() + location);
}

std::optional<QRectF> OverlayView::snappedInView(const QRectF& global) const {
  const QRectF local = display_.localRect(global);
  const QRectF snapped =
      snappedSelection(local.topLeft(), local.bottomRight(), QRectF(QPointF(0, 0), picture_.size()), display_.scale);
  if (snapped.width() <= 0 || snapped.height() <= 0) return std::nullopt;
  return snapped;
}

void OverlayView::updateHover() {
  // The choice is made: the outline stays on what was clicked until its part is known.
  if (pendingClick_) return;
  if (dragStart_ || !pointer_) {
    hover_.reset();
    return;
  }
  const auto found = windowUnderPointer();
  if (!found) {
    hover_.reset();
    return;
  }
  if (!hover_ || hover_->window.id != found->id || wholeWindowOnly_ || locator_ == nullptr) {
    hover_ = Hover{*found, std::nullopt};
    if (wholeWindowOnly_ || locator_ == nullptr) return;
  }
  // The same window keeps its part until the lookup answers.
  requestPartLookup();
}

void OverlayView::requestPartLookup() {
  if (locator_ == nullptr) return;
  if (lookupInFlight_) {
    lookupWanted_ = true;
    return;
  }
  // A click waiting for its part asks at its own place, wherever the pointer went since.
  const auto location = pendingClick_ ? pendingClick_ : pointer_;
  if (!location) return;
  const auto window = windowAt(*location);
  if (!window || window->layer != 0) return;  // menus have no parts
  lookupInFlight_ = true;
  QPointer<OverlayView> self(this);
  const WindowSnapshot requested = *window;
  const QPointF askedAt = *location;
  locator_->locate(requested.ownerPID, display_.frame.topLeft() + askedAt,
                   [self, requested, askedAt](std::vector<ElementCandidate> candidates) {
                     if (self) self->lookupFinished(requested, askedAt, candidates);
                   });
}

void OverlayView::lookupFinished(const WindowSnapshot& requested, const QPointF& askedAt,
                                 const std::vector<ElementCandidate>& candidates) {
  lookupInFlight_ = false;
  if (pendingClick_) {
    // An answer for another place than the click's is followed by one for the click's.
    lookupWanted_ = false;
    if (askedAt != *pendingClick_) {
      requestPartLookup();
      return;
    }
    const QPointF global = display_.frame.topLeft() + askedAt;
    pendingClick_.reset();
    choosePart(requested, ElementPicker::pick(candidates, global, requested.frame));
    return;
  }
  if (!dragStart_ && !wholeWindowOnly_ && pointer_) {
    const auto current = windowUnderPointer();
    // An answer for a window the pointer has left is stale.
    if (current && current->id == requested.id) {
      const QPointF global = display_.frame.topLeft() + *pointer_;
      // The part belongs to the pointer's place only when it was asked there.
      const auto lookedUpAt = askedAt == *pointer_ ? std::optional<QPointF>(askedAt) : std::nullopt;
      hover_ = Hover{requested, ElementPicker::pick(candidates, global, requested.frame), lookedUpAt};
      render();
    }
  }
  if (lookupWanted_) {
    lookupWanted_ = false;
    requestPartLookup();
  }
}

void OverlayView::render() {
  OverlayState state;
  state.pointer = pointer_;
  state.showsMagnifier = showsMagnifier_;
  if (pointer_) state.readout = OverlayReadout::pointerPosition(*pointer_, display_.scale);

  const QRectF bounds(QPointF(0, 0), picture_.size());
  if (dragStart_) {
    if (dragCurrent_ && !SelectionMath::isClick(*dragStart_, *dragCurrent_)) {
      const QRectF selection = snappedSelection(*dragStart_, *dragCurrent_, bounds, display_.scale);
      state.selection = selection;
      state.readout = OverlayReadout::selectionSize(display_.pixelSize(selection));
    }
  } else if (hover_) {
    state.hoveredWindow = snappedInView(hover_->part.value_or(hover_->window.frame));
  }
  // Over a frozen picture the view draws every pixel, so its window's background is
  // never filled first; at 4K that fill alone costs more than the frame.
  if (testAttribute(Qt::WA_OpaquePaintEvent) != picture_.showsFrozen()) {
    setAttribute(Qt::WA_OpaquePaintEvent, picture_.showsFrozen());
  }
  const QRegion changed = picture_.apply(state);
  if (!changed.isEmpty()) update(changed);
}

void OverlayView::finish(std::optional<CaptureTarget> answer) {
  pendingClick_.reset();
  if (onFinish_) onFinish_(std::move(answer));
}

void OverlayView::beep() {
  ++beeps_;
  QApplication::beep();
}

void OverlayView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  picture_.paint(painter, event->region());
}

void OverlayView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  picture_.setSize(QSizeF(size()));
  render();
}

void OverlayView::enterEvent(QEnterEvent* event) {
  takePointer(event->position(), event->modifiers());
  setCursor(invisibleCursor());
  if (pointerEntered_) pointerEntered_();
  updateHover();
  render();
}

void OverlayView::leaveEvent(QEvent*) {
  pointer_.reset();
  hover_.reset();
  render();
}

void OverlayView::mouseMoveEvent(QMouseEvent* event) {
  const QPointF location = exactLocation(*event);
  takePointer(location, event->modifiers());
  if (dragStart_) {
    dragCurrent_ = location;
  } else {
    if (pointer_) setCursor(invisibleCursor());
    updateHover();
  }
  render();
}

void OverlayView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || pendingClick_) return;
  const QPointF location = exactLocation(*event);
  takePointer(location, event->modifiers());
  dragStart_ = location;
  dragCurrent_ = location;
  render();
}

void OverlayView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !dragStart_) return;
  const QPointF start = *dragStart_;
  const QPointF release = exactLocation(*event);
  takePointer(release, event->modifiers());
  dragStart_.reset();
  dragCurrent_.reset();

  if (SelectionMath::isClick(start, release)) {
    updateHover();
    if (hover_) {
      click();
      return;
    }
  } else {
    const QRectF selection = snappedSelection(start, release, QRectF(QPointF(0, 0), picture_.size()), display_.scale);
    if (selection.width() >= minimumDragSide && selection.height() >= minimumDragSide) {
      finish(CaptureTarget::region(display_.id, selection));
      return;
    }
  }
  // Nothing was chosen (a click on no window, an area too thin to take): the selection goes
  // on, and the beep says the gesture was seen.
  beep();
  updateHover();
  render();
}

// A click on the hovered window takes the part under it. The outline may still show the part
// found at an earlier place of the pointer, or none while the first lookup is out: the click
// then waits for the lookup at its own place, so that the part taken is the one clicked.
void OverlayView::click() {
  const bool partsAsked = locator_ != nullptr && !wholeWindowOnly_ && hover_->window.layer == 0;
  if (!partsAsked || (pointer_ && hover_->lookedUpAt == pointer_)) {
    choosePart(hover_->window, partsAsked ? hover_->part : std::nullopt);
    return;
  }
  pendingClick_ = pointer_;
  if (!lookupInFlight_) requestPartLookup();
  render();
}

void OverlayView::choosePart(const WindowSnapshot& window, std::optional<QRectF> part) {
  if (!part) {
    finish(CaptureTarget::window(window.id, window.frame));
  } else if (const auto snapped = snappedInView(*part)) {
    finish(CaptureTarget::region(display_.id, *snapped));
  } else {
    // A part outside this display: the selection goes on, as after any click that took nothing.
    beep();
    updateHover();
    render();
  }
}

void OverlayView::keyPressEvent(QKeyEvent* event) {
  const auto key = keyPosition(*event);
  if (key == OverlayKeys::wholeScreen) {
    pendingClick_.reset();
    if (wholeScreenKey_) {
      wholeScreenKey_();
    } else {
      finish(CaptureTarget::display(display_.id));
    }
  } else if (key == OverlayKeys::cancel) {
    finish(std::nullopt);
  } else if (key == OverlayKeys::toggleMagnifier && toggleMagnifier_) {
    toggleMagnifier_();
  } else {
    beep();
  }
}

}  // namespace Vorell
