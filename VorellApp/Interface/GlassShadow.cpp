/*
 * Keeps a shadow widget behind its piece and paints it from a stored picture. Everything goes
 * through follow(), called by the piece for its own changes and by the event filter for those of
 * its ancestors; it chooses the parent first, then sets geometry, visibility and stacking.
 * Painting is clipped to the ring outside the piece.
 */
#include "VorellApp/Interface/GlassShadow.h"

#include "VorellApp/Interface/GlassPainting.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellApp/Interface/StillBackdrop.h"
#include "VorellCore/Interface/InterfaceColors.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace Vorell {

namespace {

constexpr double shadowBlurRadius = 6;
constexpr double shadowDrop = 2;  // downward

}  // namespace

GlassShadow::GlassShadow(GlassPiece* piece) : piece_(piece) {
  setObjectName(QStringLiteral("glassShadow"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
}

// The drop moves the shadow down, so it reaches less above and more below: a spread of 12 would
// give 12 left, 10 above, 12 right and 14 below.
QMargins GlassShadow::visibleReach() {
  const int spread = GlassPainting::shadowSpread(shadowBlurRadius);
  const int drop = static_cast<int>(std::ceil(shadowDrop));
  return {spread, spread - drop, spread, spread + drop};
}

QWidget* GlassShadow::roomyHost(QRect& pieceRect) const {
  QWidget* host = piece_->parentWidget();
  pieceRect = piece_->geometry();
  while (host && !host->isWindow() && !host->rect().contains(pieceRect.marginsAdded(visibleReach()))) {
    // Before each climb the rectangle is moved into the next parent's coordinates. A piece at (0,
    // 0) in an equally tight parent at (20, 30) becomes (20, 30) one level up.
    pieceRect.translate(host->pos());
    host = host->parentWidget();
  }
  return host;
}

void GlassShadow::watchAncestors() {
  std::vector<QPointer<QWidget>> chain;
  // The window itself is left out: where it stands on the screen moves nothing inside it.
  for (QWidget* ancestor = piece_->isWindow() ? nullptr : piece_->parentWidget(); ancestor && !ancestor->isWindow();
       ancestor = ancestor->parentWidget()) {
    chain.emplace_back(ancestor);
  }
  // follow() runs often, so the filters are changed only when the chain of ancestors did.
  if (chain == watched_) return;
  for (const auto& ancestor : watched_) {
    if (ancestor) ancestor->removeEventFilter(this);
  }
  for (const auto& ancestor : chain) ancestor->installEventFilter(this);
  watched_ = std::move(chain);
}

bool GlassShadow::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
    case QEvent::ZOrderChange:
      follow();
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void GlassShadow::follow() {
  watchAncestors();
  QRect pieceRect;
  QWidget* host = piece_->isWindow() ? nullptr : roomyHost(pieceRect);
  // setParent hides a widget, so visibility must be set again below. A piece that is itself a
  // window gets no host, and its shadow stays hidden.
  if (parentWidget() != host) setParent(host);
  if (!host) return;
  // The piece itself, or the ancestor holding it, among the host's children.
  QWidget* branch = piece_;
  while (branch->parentWidget() != host) branch = branch->parentWidget();
  const int reach = static_cast<int>(GlassPiece::shadowReach);
  setGeometry(pieceRect.adjusted(-reach, -reach, reach, reach));
  // Asked relative to the host, so the answer is right even before the window shows.
  setVisible(piece_->isVisibleTo(host) && !piece_->size().isEmpty());
  // stackUnder works only among siblings, hence the branch and not the piece, which may lie
  // deeper.
  stackUnder(branch);
}

// The picture depends on size and radius alone; strength is applied while painting, so fading the
// piece does not rebuild it.
const GlassPainting::StretchedShadow& GlassShadow::shadow() {
  const double radius = piece_->drawnCornerRadius();
  if (cachedSize_ == size() && cachedRadius_ == radius && !cached_.isNull()) return cached_;
  const double reach = GlassPiece::shadowReach;
  const QRectF outline(reach, reach + shadowDrop, piece_->width(), piece_->height());
  cached_ = GlassPainting::StretchedShadow(size(), outline, radius, shadowBlurRadius);
  cachedSize_ = size();
  cachedRadius_ = radius;
  return cached_;
}

void GlassShadow::paintEvent(QPaintEvent* event) {
  const QColor colour = glassShadowColor().current();
  if (colour.alpha() == 0 || piece_->size().isEmpty()) return;
  const QRegion shown = StillBackdrop::uncovered(*this, event->region());
  if (shown.isEmpty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double reach = GlassPiece::shadowReach;
  painter.setClipRegion(shown);
  // The piece's origin is at (40, 40) in this widget. The clip leaves out the drop, so it follows
  // the glass itself and not the lowered shadow.
  painter.setClipPath(piece_->outsidePath().translated(reach, reach), Qt::IntersectClip);
  painter.setOpacity(colour.alphaF() * piece_->alpha());
  shadow().draw(painter, GlassPainting::StretchedShadow::Middle::leftOut);
}

}  // namespace Vorell
