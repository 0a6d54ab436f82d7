#include "VorellApp/Interface/GlassShadow.h"

#include "VorellApp/Interface/GlassPainting.h"
#include "VorellApp/Interface/GlassPiece.h"
#include "VorellCore/Interface/InterfaceColors.h"

#include <QPainter>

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

void GlassShadow::follow() {
  QWidget* host = piece_->isWindow() ? nullptr : piece_->parentWidget();
  if (parentWidget() != host) {
    setParent(host);
  }
  if (!host) return;
  const int reach = static_cast<int>(GlassPiece::shadowReach);
  setGeometry(piece_->geometry().adjusted(-reach, -reach, reach, reach));
  setVisible(piece_->isVisibleTo(host) && !piece_->size().isEmpty());
  stackUnder(piece_);
}

QImage GlassShadow::shadowImage() {
  const double radius = piece_->drawnCornerRadius();
  if (cachedSize_ == size() && cachedRadius_ == radius && !cached_.isNull()) return cached_;
  const double reach = GlassPiece::shadowReach;
  const QRectF outline(reach, reach + shadowDrop, piece_->width(), piece_->height());
  cached_ = GlassPainting::softShadow(size(), outline, radius, shadowBlurRadius);
  cachedSize_ = size();
  cachedRadius_ = radius;
  return cached_;
}

void GlassShadow::paintEvent(QPaintEvent*) {
  const QColor colour = glassShadowColor().current();
  if (colour.alpha() == 0 || piece_->size().isEmpty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double reach = GlassPiece::shadowReach;
  painter.setClipPath(piece_->outsidePath().translated(reach, reach));
  painter.setOpacity(colour.alphaF() * piece_->alpha());
  painter.drawImage(0, 0, shadowImage());
}

}  // namespace Vorell
