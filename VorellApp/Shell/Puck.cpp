/*
 * A round handle, drawn as a gradient disc with the brand mark or as a tinted symbol, that moves
 * its window when dragged. A left press stores where pointer and window stand, a move past the
 * threshold makes it a drag, and the release reports either a move or a click. A right press asks
 * for a menu. The glint is an animation of one shift value, which the painting turns into a band
 * of colours.
 */
#include "VorellApp/Shell/Puck.h"

#include "VorellApp/Interface/HoverTip.h"
#include "VorellApp/Interface/SymbolImage.h"
#include "VorellApp/Interface/TextColors.h"
#include "VorellCore/Icons/BrandImages.h"
#include "VorellCore/Interface/InterfaceColors.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace Vorell {

bool Puck::becomesDrag(bool hasMoved, const QPointF& distance) {
  // A drag stays one even when the pointer comes back to where it was pressed. Each axis is
  // measured alone, so the threshold is a square, not a circle.
  return hasMoved || std::abs(distance.x()) >= dragThreshold || std::abs(distance.y()) >= dragThreshold;
}

Puck::Puck() {
  setObjectName(QStringLiteral("launcherHandle"));
  setAttribute(Qt::WA_Hover);
  setMouseTracking(false);
  setFocusPolicy(Qt::NoFocus);
}

void Puck::setSymbol(const std::string& name, const NamedColor& tint) {
  symbol_ = name;
  tint_ = tint;
  const double ratio = qApp ? std::max(qApp->devicePixelRatio(), 2.0) : 2.0;
  if (auto image = symbolImage(name, 20, 1, 15, ratio)) {
    mark_ = tintedSymbol(*image, tint.current());
    // Makes the image's logical width equal to its side: 40 pixels for a side of 20 give a ratio
    // of 2.
    mark_.setDevicePixelRatio(mark_.width() / image->side);
  } else {
    mark_ = QImage();
  }
  update();
}

bool Puck::event(QEvent* event) {
  // The mark has the tint already painted in, so a change of appearance has to render it again.
  if (event->type() == appearanceChangeEvent() && !symbol_.empty() && tint_) setSymbol(symbol_, *tint_);
  return QWidget::event(event);
}

void Puck::showDisc() {
  symbol_.clear();
  mark_ = QImage();
  update();
}

void Puck::glint(double seconds) {
  // A running glint is stopped first, since both would write the same shift; started with
  // DeleteWhenStopped, it then deletes itself.
  if (glint_) glint_->stop();
  auto* animation = new QVariantAnimation(this);
  animation->setStartValue(-1.1);
  animation->setEndValue(1.1);
  animation->setDuration(static_cast<int>(std::lround(seconds * 1000)));
  animation->setEasingCurve(QEasingCurve::InOutQuad);
  connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    glintShift_ = value.toDouble();
    update();
  });
  connect(animation, &QVariantAnimation::finished, this, [this] {
    glintShift_ = -1.1;
    update();
  });
  glint_ = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool Puck::isGlinting() const {
  return glint_ && glint_->state() == QAbstractAnimation::Running;
}

void Puck::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds = QRectF(rect());
  if (showsDisc()) {
    const QRectF disc = bounds.adjusted(1.5, 1.5, -1.5, -1.5);
    QLinearGradient fill(disc.topLeft(), disc.bottomLeft());
    const std::vector<QColor>& colors = iconColors();
    for (std::size_t index = 0; index < colors.size(); ++index) {
      // The colours are spread evenly, three of them at 0, 0.5 and 1; a lone colour would divide
      // by zero.
      fill.setColorAt(colors.size() == 1 ? 0 : static_cast<double>(index) / static_cast<double>(colors.size() - 1),
                      colors[index]);
    }
    QPainterPath circle;
    circle.addEllipse(disc);
    painter.fillPath(circle, fill);
    const QRectF markRect =
        disc.adjusted(disc.width() * 0.2, disc.height() * 0.2, -disc.width() * 0.2, -disc.height() * 0.2);
    paintBrandMark(1, painter, onColorForeground().current(), markRect, 2.0, 1.35, 0);
  } else if (!mark_.isNull()) {
    const QSizeF size = mark_.deviceIndependentSize();
    painter.drawImage(QPointF(bounds.center().x() - size.width() / 2, bounds.center().y() - size.height() / 2), mark_);
  }
  if (glintShift_ > -1.1 && glintShift_ < 1.1) {
    // A diagonal band from the top-left corner to the bottom-right, clipped to the round handle.
    QPainterPath round;
    round.addEllipse(bounds);
    painter.setClipPath(round);
    QLinearGradient band(bounds.bottomLeft(), bounds.topRight());
    const auto& hues = glintHues();
    const int stops = static_cast<int>(hues.size()) + 2;
    for (int index = 0; index < stops; ++index) {
      // With three hues there are five stops, a quarter apart. A shift of 0.5 puts them at 0.5,
      // 0.75, 1, 1.25 and 1.5, and the last two are left out because a gradient takes positions
      // from 0 to 1 only.
      const double stop = static_cast<double>(index) / (stops - 1) + glintShift_;
      if (stop < 0 || stop > 1) continue;
      QColor color = (index == 0 || index == stops - 1) ? QColor(0, 0, 0, 0) : hues[index - 1]->current();
      if (index > 0 && index < stops - 1) color.setAlphaF(0.9);
      band.setColorAt(stop, color);
    }
    painter.fillRect(bounds, band);
  }
}

void Puck::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    // The tip would stand over the menu, and the menu's grab keeps the pointer's leaving from
    // ever taking it down.
    HoverTip::shared().hide();
    if (!menuMaker) return;
    if (QMenu* menu = menuMaker()) {
      // popup returns at once, so the menu has to delete itself when it closes.
      menu->setAttribute(Qt::WA_DeleteOnClose);
      menu->popup(event->globalPosition().toPoint());
    }
    return;
  }
  if (event->button() != Qt::LeftButton || window() == nullptr) return;
  HoverTip::shared().hide();
  start_ = std::make_pair(event->globalPosition(), window()->pos());
  hasMoved_ = false;
}

void Puck::mouseMoveEvent(QMouseEvent* event) {
  if (!start_ || window() == nullptr) return;
  // Measured from the press, not from the last event: pressed at (100, 100) with the window at
  // (40, 50), a pointer at (130, 90) moves it to (70, 40).
  const QPointF distance = event->globalPosition() - start_->first;
  if (!becomesDrag(hasMoved_, distance)) return;
  hasMoved_ = true;
  // The bar follows the pointer exactly from the press on, without a jump at the threshold.
  window()->move(start_->second + distance.toPoint());
}

void Puck::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !start_) return;
  // Cleared before the callbacks, so a move event that arrives while they run no longer drags.
  start_.reset();
  if (hasMoved_) {
    if (onMoved) onMoved();
  } else if (onClick) {
    onClick();
  }
}

void Puck::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  if (!tip_.isEmpty()) HoverTip::shared().show(tip_, this);
}

void Puck::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  HoverTip::shared().hide();
}

}  // namespace Vorell
