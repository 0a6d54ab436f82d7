#include "Interface/GlassShadow.h"

#include "Interface/GlassPainting.h"
#include "Interface/GlassPiece.h"
#include "Interface/InterfaceColors.h"

#include <QPainter>

#include <algorithm>
#include <vector>

namespace Vorell {

namespace {

constexpr double shadowBlurRadius = 6;
constexpr double shadowDrop = 2;  // downward

// One pass of a running-sum box blur over the alpha channel, along rows or columns.
void boxBlur(std::vector<float>& alpha, int width, int height, int radius, bool alongRows) {
  const int lines = alongRows ? height : width;
  const int length = alongRows ? width : height;
  std::vector<float> line(static_cast<size_t>(length));
  const float span = static_cast<float>(2 * radius + 1);
  for (int across = 0; across < lines; ++across) {
    auto at = [&](int along) -> float& {
      const int x = alongRows ? along : across;
      const int y = alongRows ? across : along;
      return alpha[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    };
    float sum = 0;
    for (int along = -radius - 1; along < radius; ++along) {
      if (along >= 0 && along < length) sum += at(along);
    }
    for (int along = 0; along < length; ++along) {
      const int entering = along + radius;
      const int leaving = along - radius - 1;
      if (entering < length) sum += at(entering);
      if (leaving >= 0) sum -= at(leaving);
      line[static_cast<size_t>(along)] = sum / span;
    }
    for (int along = 0; along < length; ++along) at(along) = line[static_cast<size_t>(along)];
  }
}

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

  const int width = std::max(1, this->width());
  const int height = std::max(1, this->height());
  QImage shape(width, height, QImage::Format_Alpha8);
  shape.fill(0);
  {
    QPainter painter(&shape);
    painter.setRenderHint(QPainter::Antialiasing);
    const double reach = GlassPiece::shadowReach;
    const QRectF outline(reach, reach + shadowDrop, piece_->width(), piece_->height());
    painter.fillPath(GlassPainting::roundedRect(outline, radius), Qt::black);
  }
  std::vector<float> alpha(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    const uchar* row = shape.constScanLine(y);
    for (int x = 0; x < width; ++x) alpha[static_cast<size_t>(y * width + x)] = row[x] / 255.0f;
  }
  // Three box passes come close to the bell curve of a soft shadow.
  const int boxRadius = static_cast<int>(shadowBlurRadius / 2);
  for (int pass = 0; pass < 3; ++pass) {
    boxBlur(alpha, width, height, boxRadius, true);
    boxBlur(alpha, width, height, boxRadius, false);
  }
  cached_ = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(cached_.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const int value = std::clamp(static_cast<int>(alpha[static_cast<size_t>(y * width + x)] * 255 + 0.5), 0, 255);
      row[x] = qRgba(0, 0, 0, value);
    }
  }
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
