#include "VorellApp/Interface/PaintedCut.h"

#include "VorellApp/Interface/WindowTranslucency.h"
#include "VorellPlatform/Display/WindowShape.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace Vorell {

namespace {

// Over a black window an edge pixel painted less than this shows as a dark fringe.
constexpr int leastShownAlpha = 128;

QImage hardEdges(const QImage& painted) {
  QImage coverage = painted.convertToFormat(QImage::Format_Alpha8);
  for (int y = 0; y < coverage.height(); ++y) {
    uchar* row = coverage.scanLine(y);
    for (int x = 0; x < coverage.width(); ++x) row[x] = row[x] >= leastShownAlpha ? 255 : 0;
  }
  return coverage;
}

}  // namespace

PaintedCut::PaintedCut(QWidget* window) : QObject(window), window_(window) {
  if (windowsCanBeTranslucent()) return;
  window->installEventFilter(this);
  if (window->isVisible()) cutSoon();
}

bool PaintedCut::hasScreenUnderneath() const {
  return underlay_.isTaken() && window_ && underlay_.place().contains(window_->geometry());
}

bool PaintedCut::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_) return false;
  switch (event->type()) {
    case QEvent::Show:
      // Sent before the window maps, so the picture is of what lies under it.
      underlay_.take(window_->geometry());
      cutSoon();
      break;
    case QEvent::Move:
    case QEvent::Resize:
      cutSoon();
      break;
    case QEvent::Paint:
      if (rendering_) break;
      // Drawn first, the widget's own painting goes over it; where the screen is not known,
      // what lies under the pieces is left out of the cut.
      if (hasScreenUnderneath()) {
        QPainter painter(window_);
        painter.drawImage(QPointF(underlay_.place().topLeft() - window_->geometry().topLeft()), underlay_.picture());
      }
      cutSoon();
      break;
    default:
      break;
  }
  return false;
}

void PaintedCut::cutSoon() {
  if (std::exchange(cutPending_, true)) return;
  QTimer::singleShot(0, this, [this] {
    cutPending_ = false;
    cut();
  });
}

void PaintedCut::cut() {
  if (!window_ || !window_->isVisible() || !window_->windowHandle()) return;
  const double ratio = window_->devicePixelRatioF();
  QImage painted(QSize(static_cast<int>(std::ceil(window_->width() * ratio)),
                       static_cast<int>(std::ceil(window_->height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
  if (painted.isNull()) return;
  painted.setDevicePixelRatio(ratio);
  painted.fill(Qt::transparent);
  rendering_ = true;
  window_->render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);
  rendering_ = false;
  const QRegion pixels = hasScreenUnderneath() ? touchedPixels(painted) : touchedPixels(hardEdges(painted));
  if (pixels == shown_) return;
  shown_ = pixels;
  VorellPlatform::cutWindowTo(window_->windowHandle(), pixels);
}

}  // namespace Vorell
