/*
 * Keeps three widgets together: the piece, the one content view that fills it, and a shadow that
 * is not its child but sits behind it in some ancestor. Whatever changes the piece's place, size,
 * parent, stacking, visibility or radius ends in followWithShadow, which lets the shadow work out
 * its place again. The veil behind the content is made late, on the first show or parent change
 * that finds the piece in a see-through window.
 */
#include "VorellApp/Interface/GlassPiece.h"

#include "VorellApp/Interface/WindowTranslucency.h"
#include "VorellApp/Interface/PinToEdges.h"
#include "VorellApp/Interface/GlassPainting.h"
#include "VorellApp/Interface/GlassShadow.h"
#include "VorellApp/Interface/StillBackdrop.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPaintEvent>
#include <QPainter>

namespace Vorell {

namespace {

// Stands in for the heads-up blur behind glass: the desktop offers no blur of
// what lies under a window, so a dark veil of the same strength remains.
class GlassBlur : public QWidget {
public:
  GlassBlur(GlassPiece* piece) : QWidget(piece), piece_(piece) {
    setObjectName(QStringLiteral("glassBlur"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

protected:
  void paintEvent(QPaintEvent* event) override {
    const QRegion shown = StillBackdrop::uncovered(*this, event->region());
    if (shown.isEmpty()) return;
    QPainter painter(this);
    painter.setClipRegion(shown);
    painter.setRenderHint(QPainter::Antialiasing);
    // The two strengths multiply: 190/255 is about 0.75, times 0.3 leaves the veil covering about
    // 22 percent.
    painter.setOpacity(0.3);
    const double radius = GlassPainting::clampedRadius(size(), piece_->cornerRadius());
    painter.fillPath(GlassPainting::roundedRect(rect(), radius), QColor(28, 28, 31, 190));
  }

private:
  GlassPiece* piece_;
};

}  // namespace

GlassPiece::GlassPiece(bool clear, double cornerRadius, QWidget* parent)
    : QWidget(parent), cornerRadius_(cornerRadius), clear_(clear) {
  setObjectName(QStringLiteral("glass"));
  cast_ = new GlassShadow(this);
  followWithShadow();
}

GlassPiece::~GlassPiece() {
  // The shadow's parent is an ancestor, so it would outlive the piece if not deleted here. The
  // weak pointer is already null when that ancestor deleted the shadow first.
  delete cast_;
}

void GlassPiece::setContentView(QWidget* view) {
  QWidget* previous = contentView_;
  if (previous == view) return;
  // The old view is detached, not deleted: from here on it has no parent to free it.
  if (previous) {
    previous->hide();
    previous->setParent(nullptr);
  }
  contentView_ = view;
  if (view) pinToEdges(view, this, 0);
  if (blur_) blur_->lower();
}

void GlassPiece::applyCornerRadius() {
  if (blur_) blur_->update();
  followWithShadow();
  update();
}

// The opacity effect covers the piece and its children but not the shadow, which reads alpha()
// when it paints and so needs its own update. At 1 the effect is removed, which also deletes it.
void GlassPiece::setAlpha(double alpha) {
  alpha_ = alpha;
  if (alpha >= 1) {
    setGraphicsEffect(nullptr);
  } else {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    if (!effect) {
      effect = new QGraphicsOpacityEffect(this);
      setGraphicsEffect(effect);
    }
    effect->setOpacity(alpha);
  }
  if (cast_) cast_->update();
}

double GlassPiece::drawnCornerRadius() const {
  return GlassPainting::clampedRadius(size(), cornerRadius_);
}

QPainterPath GlassPiece::shadowPath() const {
  return GlassPainting::roundedRect(rect(), drawnCornerRadius());
}

// With the odd-even rule the outline inside the rectangle becomes a hole. A piece of 100 by 40
// gives a rectangle from (-40, -40), 180 by 120, with the rounded 100 by 40 left out.
QPainterPath GlassPiece::outsidePath() const {
  QPainterPath path;
  path.setFillRule(Qt::OddEvenFill);
  path.addRect(QRectF(rect()).adjusted(-shadowReach, -shadowReach, shadowReach, shadowReach));
  path.addPath(shadowPath());
  return path;
}

bool GlassPiece::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Show:
      movedToWindow();
      followWithShadow();
      break;
    case QEvent::Hide:
    case QEvent::ZOrderChange:
      followWithShadow();
      break;
    default:
      break;
  }
  return handled;
}

void GlassPiece::setVisible(bool visible) {
  QWidget::setVisible(visible);
  followWithShadow();
}

void GlassPiece::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (blur_) blur_->setGeometry(rect());
  followWithShadow();
}

void GlassPiece::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  followWithShadow();
}

void GlassPiece::movedToWindow() {
  if (blur_ || !isInNonOpaqueWindow(this)) return;
  auto* blur = new GlassBlur(this);
  blur->setGeometry(rect());
  blur->lower();
  blur->show();
  blur_ = blur;
}

void GlassPiece::followWithShadow() {
  if (cast_) cast_->follow();
}

}  // namespace Vorell
