#include "VorellApp/Interface/StillBackdrop.h"

#include "VorellCore/Interface/Appearance.h"

#include <QPainter>
#include <QRegion>
#include <QWidget>

#include <vector>

namespace Vorell {

namespace {

// Draws the widget and then its children in stacking order onto the picture, `offset` being
// the widget's place in the window and `area` the part of the window the picture shows, cut
// to the widget's ancestors. True once the view was reached: what is stacked over it is left
// out, as the view's own painting comes before it.
bool paintUpTo(QWidget& widget, const QWidget& view, const QPoint& offset, const QRect& area, QImage& picture,
               const QPoint& pictureOrigin) {
  if (&widget == &view) return true;
  const QRect shown = QRect(offset, widget.size()).intersected(area);
  const bool holdsView = widget.isAncestorOf(&view);
  if (shown.isEmpty() && !holdsView) return false;
  if (!shown.isEmpty()) {
    QWidget::RenderFlags flags;
    if (widget.isWindow() || widget.autoFillBackground()) flags |= QWidget::DrawWindowBackground;
    widget.render(&picture, shown.topLeft() - pictureOrigin, QRegion(shown.translated(-offset)), flags);
  }
  for (QObject* child : widget.children()) {
    auto* inner = qobject_cast<QWidget*>(child);
    if (inner == nullptr || inner->isWindow() || inner->isHidden()) continue;
    if (paintUpTo(*inner, view, offset + inner->pos(), shown, picture, pictureOrigin)) return true;
  }
  return false;
}

// The views that keep their backdrops now.
std::vector<QPointer<QWidget>>& keepingViews() {
  static std::vector<QPointer<QWidget>> views;
  return views;
}

// While a kept picture is made, what lies under its view is drawn whole.
bool makingPicture = false;

// Whether the view is drawn after the other widget, neither holding the other: the child of
// their nearest common ancestor that holds the view comes later among its siblings.
bool drawnAfter(const QWidget& view, const QWidget& other) {
  for (const QWidget* branch = &view; branch->parentWidget() != nullptr; branch = branch->parentWidget()) {
    const QWidget* common = branch->parentWidget();
    if (!common->isAncestorOf(&other)) continue;
    const QWidget* otherBranch = &other;
    while (otherBranch->parentWidget() != common) otherBranch = otherBranch->parentWidget();
    const QObjectList& siblings = common->children();
    return siblings.indexOf(branch) > siblings.indexOf(otherBranch);
  }
  return false;
}

}  // namespace

StillBackdrop::StillBackdrop(QWidget* view) : view_(view) {
  view->setAttribute(Qt::WA_OpaquePaintEvent);
  keepingViews().emplace_back(view);
}

StillBackdrop::~StillBackdrop() {
  std::erase_if(keepingViews(), [this](const QPointer<QWidget>& view) { return view.isNull() || view == view_; });
}

QRegion StillBackdrop::uncovered(const QWidget& beneath, const QRegion& region) {
  if (makingPicture) return region;
  QRegion left = region;
  const QWidget* window = beneath.window();
  for (const QPointer<QWidget>& view : keepingViews()) {
    if (view == nullptr || view->window() != window || !view->isVisible() || view == &beneath ||
        view->isAncestorOf(&beneath) || beneath.isAncestorOf(view) || !drawnAfter(*view, beneath)) {
      continue;
    }
    // The view as far as its ancestors show it.
    QRect shown = view->rect();
    for (const QWidget* inner = view.data(); inner != window; inner = inner->parentWidget()) {
      shown = shown.translated(inner->pos()).intersected(inner->parentWidget()->rect());
    }
    left -= shown.translated(-beneath.mapTo(window, QPoint(0, 0)));
  }
  return left;
}

StillBackdrop::Look StillBackdrop::currentLook() const {
  const QWidget* window = view_->window();
  Look look;
  look.windowSize = window->size();
  look.place = QRect(view_->mapTo(window, QPoint(0, 0)), view_->size());
  look.ratio = view_->devicePixelRatioF();
  look.appearance = static_cast<int>(currentAppearance());
  look.windowColour = window->palette().color(window->backgroundRole()).rgba();
  return look;
}

void StillBackdrop::paint(QPainter& painter, const QRegion& region) {
  if (!view_) return;
  const Look look = currentLook();
  if (kept_.isNull() || !(look == keptLook_)) {
    kept_ = QImage();
    kept_ = paintedBeneath(*view_);
    keptLook_ = look;
  }
  const double ratio = kept_.devicePixelRatio();
  painter.save();
  // A window that shows the desktop through it keeps its alpha; an opaque picture is copied.
  if (kept_.hasAlphaChannel()) painter.setCompositionMode(QPainter::CompositionMode_Source);
  for (const QRect& rect : region) {
    // Each part cut to itself alone: under a clip of many rectangles the picture would be
    // blended pixel by pixel instead of copied.
    painter.setClipRect(rect);
    painter.drawImage(QRectF(rect), kept_, QRectF(QPointF(rect.topLeft()) * ratio, QSizeF(rect.size()) * ratio));
  }
  painter.restore();
}

void StillBackdrop::forget() {
  kept_ = QImage();
}

QImage StillBackdrop::paintedBeneath(const QWidget& view) {
  QWidget* window = view.window();
  const double ratio = view.devicePixelRatioF();
  const bool seeThrough = window->testAttribute(Qt::WA_TranslucentBackground);
  QImage picture((QSizeF(view.size()) * ratio).toSize().expandedTo(QSize(1, 1)),
                 seeThrough ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  picture.setDevicePixelRatio(ratio);
  picture.fill(Qt::transparent);
  if (&view == window) return picture;
  const QPoint origin = view.mapTo(window, QPoint(0, 0));
  makingPicture = true;
  paintUpTo(*window, view, QPoint(0, 0), QRect(origin, view.size()), picture, origin);
  makingPicture = false;
  return picture;
}

}  // namespace Vorell
