/*
 * Opens a content view in a frameless popup beside an anchor, from recolouring and measuring it to
 * placing, painting and closing the window. showPopover runs those first steps in order, and the
 * window's size and place both come from the content's size plus the margin on each side. Where
 * windows cannot be translucent, the window is in one of two states: it either paints a picture of
 * the screen behind its face, or is masked to the pixels the face touches. Showing and moving
 * switch between the two, so the mask and the picture must change together.
 */
#include "VorellApp/Interface/Popover.h"

#include "VorellApp/Interface/FittingSize.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/GlassPainting.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Interface/PinToEdges.h"
#include "VorellApp/Interface/TextColors.h"
#include "VorellApp/Interface/WindowTranslucency.h"
#include "VorellCore/Interface/InterfaceColors.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace Vorell {

namespace {

// The screen under the anchor's centre wins, then the anchor view's own, then the primary one.
// With no screen at all the anchor's bounds stand in, so the caller still gets a rectangle.
QRectF visibleFrameFor(const QRectF& anchor, QWidget* anchorView) {
  QScreen* screen = QGuiApplication::screenAt(anchor.center().toPoint());
  if (!screen) screen = anchorView->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? QRectF(screen->availableGeometry()) : anchor;
}

// The popover's opaque face: over anything on the screen the text must stay readable.
class PopoverFace : public QWidget {
public:
  PopoverFace() { setObjectName(QStringLiteral("popoverFace")); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor face = hintFillColor().current();
    face.setAlpha(255);
    // Half a pixel in, the outline's 1-wide pen covers whole pixels and stays inside the widget;
    // the radius shrinks by the same half to keep the corners concentric.
    const QRectF inner = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath body = GlassPainting::roundedRect(inner, Popover::cornerRadius - 0.5);
    painter.fillPath(body, face);
    painter.setPen(QPen(hairlineColor().current(), 1));
    painter.drawPath(body);
  }
};

// Colours are compared by address, not by value: a view is touched only when the mapping hands
// back a different NamedColor object.
void adoptOne(QWidget* view) {
  if (const NamedColor* text = textColorOf(view)) {
    const NamedColor& mapped = popoverTextColor(*text);
    if (&mapped != text) setTextColor(view, mapped);
  }
  if (const NamedColor* placeholder = placeholderColorOf(view)) {
    const NamedColor& mapped = popoverTextColor(*placeholder);
    if (&mapped != placeholder) setPlaceholderColor(view, mapped);
  }
  if (auto* button = qobject_cast<GlassButton*>(view)) button->setInPopover(true);
}

}  // namespace

Popover::Popover(QWidget* content, const QSize& contentSize, QWidget* owner)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      content_(content),
      face_(new GlassPiece(false, cornerRadius, this)),
      contentSize_(contentSize),
      translucent_(windowsCanBeTranslucent()) {
  setObjectName(QStringLiteral("popover"));
  // Closing deletes the window, so a plain pointer to it must not be used after the event loop has
  // run on from a close.
  setAttribute(Qt::WA_DeleteOnClose);
  if (translucent_) {
    setAttribute(Qt::WA_TranslucentBackground);
  } else {
    setAttribute(Qt::WA_NoSystemBackground);
  }
  auto* face = new PopoverFace;
  content->resize(contentSize);
  pinToEdges(content, face, 0);
  face_->setContentView(face);
  // Content of 200 by 100 gives a face at (10, 10) in a window of 220 by 120. faceRect and
  // faceOnScreen repeat this arithmetic and must change with it.
  face_->setGeometry(margin, margin, contentSize.width(), contentSize.height());
  resize(contentSize.width() + 2 * margin, contentSize.height() + 2 * margin);
  // Until a picture of the screen is taken as it shows, the opaque form is cut to its face.
  if (!translucent_) cutToFace();
}

void Popover::cutToFace() {
  setMask(touchedPixels(GlassPainting::roundedRect(faceRect(), cornerRadius), size()));
}

QRectF Popover::faceRect() const {
  return QRectF(margin, margin, contentSize_.width(), contentSize_.height());
}

QRect Popover::faceOnScreen() const {
  return QRect(mapToGlobal(QPoint(margin, margin)), contentSize_);
}

void Popover::showRelativeTo(QWidget* anchor, PopoverEdge edge) {
  anchor_ = anchor;
  edge_ = edge;
  const QRectF bounds(QPointF(anchor->mapToGlobal(QPoint(0, 0))), QSizeF(anchor->size()));
  const QPointF origin = placePopover(bounds, QSizeF(contentSize_), edge, visibleFrameFor(bounds, anchor));
  // The placement is worked out for the face alone, so the margin comes off to get the window's
  // corner: a face at (300.4, 200) puts the window at (290, 190).
  move(static_cast<int>(std::round(origin.x())) - margin, static_cast<int>(std::round(origin.y())) - margin);
  show();
}

void Popover::showEvent(QShowEvent* event) {
  // Sent before the window maps, so the picture is of what lies under it.
  if (!translucent_ && underlay_.take(geometry())) clearMask();
  QWidget::showEvent(event);
}

void Popover::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // The move made before the first show needs nothing here, as the picture is taken only once the
  // window shows. The mask comes back only when a picture was really dropped.
  if (isVisible() && underlay_.dropUnlessAt(geometry())) {
    cutToFace();
    update();
  }
}

void Popover::paintEvent(QPaintEvent*) {
  if (translucent_) return;
  QPainter painter(this);
  if (underlay_.isTaken()) {
    // The picture fills the whole window, shadow room and corners included; the face is a child
    // widget and is drawn over it afterwards.
    underlay_.paint(painter);
    return;
  }
  // Cut to the pixels the face touches: its edge pixels take the face's colour,
  // not the black of an undrawn window.
  QColor face = hintFillColor().current();
  face.setAlpha(255);
  painter.fillRect(rect(), face);
}

void Popover::mousePressEvent(QMouseEvent* event) {
  // The shadow's room belongs to the window but not to what the user sees.
  if (!faceRect().contains(event->position())) {
    // Return at once: the press is spent on closing and does not go on to the base class.
    close();
    return;
  }
  QWidget::mousePressEvent(event);
}

void Popover::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (event->isAccepted() && !closedOnce_) {
    // Set before the signal goes out, so a slot that closes the popover again cannot make it send
    // closed() twice.
    closedOnce_ = true;
    emit closed();
  }
}

Popover* showPopover(QWidget* view, QWidget* anchor, PopoverEdge edge) {
  if (!view || !anchor) return nullptr;
  adoptPopoverTextColors(view);
  const QSize size = fittingSize(view);
  view->setGeometry(QRect(QPoint(0, 0), size));
  // The anchor's window becomes the parent, so a popover still open is destroyed along with it.
  auto* popover = new Popover(view, size, anchor->window());
  popover->showRelativeTo(anchor, edge);
  return popover;
}

void adoptPopoverTextColors(QWidget* view) {
  if (!view) return;
  adoptOne(view);
  // The children include layouts and other plain objects, which the cast passes over.
  for (QObject* child : view->children()) {
    if (auto* inner = qobject_cast<QWidget*>(child)) adoptPopoverTextColors(inner);
  }
}

}  // namespace Vorell
