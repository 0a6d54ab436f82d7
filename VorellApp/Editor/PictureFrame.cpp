#include "VorellApp/Editor/PictureFrame.h"

#include "VorellApp/Editor/CanvasView.h"
#include "VorellCore/Interface/Appearance.h"
#include "VorellCore/Interface/InterfaceColors.h"

#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Vorell {

namespace {

bool darkNow() {
  const StandardAppearance appearance = currentAppearance();
  return appearance == StandardAppearance::dark || appearance == StandardAppearance::darkHighContrast;
}

// How much of a blurred edge covers a pixel at `distance` pixels inside it: the normal
// distribution's cumulative share, which is what a Gaussian blur of a straight edge gives.
double coverage(double distance, double sigma) {
  return 0.5 * std::erfc(-distance / (sigma * std::sqrt(2.0)));
}

}  // namespace

PictureFrame::PictureFrame(QWidget* canvas, QWidget* parent)
    : QWidget(parent), canvas_(canvas), cutout_(new QWidget(this)), pictureSize_(canvas ? canvas->size() : QSize()) {
  setObjectName(QStringLiteral("vorell.pictureFrame"));
  cutout_->setObjectName(QStringLiteral("vorell.pictureFrame.cutout"));
  // Child widgets are clipped to their parent, so the cut-out hides everything of the
  // picture outside the part.
  if (canvas_) canvas_->setParent(cutout_);
  const QRectF whole(QPointF(0, 0), pictureSize_);
  if (whole != part_) showPart(whole);
  placeCanvas();
  refreshEdge(true);
}

ZoomingScrollView* PictureFrame::scrollView() const {
  for (QWidget* above = parentWidget(); above; above = above->parentWidget()) {
    if (auto* view = qobject_cast<ZoomingScrollView*>(above)) return view;
  }
  return nullptr;
}

double PictureFrame::magnification() const {
  const ZoomingScrollView* view = scrollView();
  return view ? view->magnification() : 1;
}

void PictureFrame::showPart(const QRectF& part) {
  if (part == part_) return;
  part_ = part;
  if (ZoomingScrollView* view = scrollView()) {
    view->documentSizeChanged();
  } else {
    placeAt(QRect(QPoint(outsetPixels, outsetPixels), part_.size().toSize()), 1);
  }
  placeCanvas();
  refreshEdge(true);
}

void PictureFrame::placeAt(const QRect& onScreen, double magnification) {
  onScreen_ = onScreen;
  setGeometry(onScreen.adjusted(-outsetPixels, -outsetPixels, outsetPixels, outsetPixels));
  cutout_->setGeometry(partRect());
  placeCanvas();
  (void)magnification;
  refreshEdge(false);
}

QRect PictureFrame::partRect() const {
  return QRect(QPoint(outsetPixels, outsetPixels), onScreen_.size());
}

void PictureFrame::placeCanvas() {
  if (!canvas_) return;
  const double zoom = magnification();
  // The canvas keeps the whole picture at the zoom; the cut-out's origin is the part's.
  const QPoint topLeft(static_cast<int>(std::lround(-part_.x() * zoom)),
                       static_cast<int>(std::lround(-part_.y() * zoom)));
  const QSize size(static_cast<int>(std::lround(pictureSize_.width() * zoom)),
                   static_cast<int>(std::lround(pictureSize_.height() * zoom)));
  // The canvas draws the picture and maps the pointer at the zoom itself; a plain view is
  // only stretched.
  if (auto* canvas = qobject_cast<CanvasView*>(canvas_.data())) canvas->setMagnification(zoom);
  canvas_->setGeometry(QRect(topLeft, size));
  canvas_->show();
}

void PictureFrame::refreshEdge(bool force) {
  const double zoom = magnification();
  const bool dark = darkNow();
  if (!force && zoom == edgeZoom_ && dark == edge_.dark) return;
  edgeZoom_ = zoom;
  edge_ = PictureFraming::edgeLayout(part_.size(), zoom, dark);
  update();
}

void PictureFrame::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) refreshEdge(true);
}

void PictureFrame::paintShadow(QPainter& painter, const QRect& exposed) const {
  const double zoom = edgeZoom_ > 0 ? edgeZoom_ : 1;
  const QRectF part = QRectF(partRect());
  const double sigma = std::max(0.5, edge_.shadowRadius * zoom / 2);
  const QRectF caster = part.translated(edge_.shadowOffset * zoom);
  const double reach = 3 * sigma;
  const QRect band = caster.adjusted(-reach, -reach, reach, reach).toAlignedRect() & exposed & rect();
  if (band.isEmpty()) return;
  // The shadow of a rectangle under a Gaussian blur is separable: one factor per column,
  // one per row. Only the ring outside the part is drawn; the picture covers the rest.
  std::vector<double> across(static_cast<std::size_t>(band.width()));
  for (int x = 0; x < band.width(); ++x) {
    const double centre = band.left() + x + 0.5;
    across[static_cast<std::size_t>(x)] =
        coverage(centre - caster.left(), sigma) - coverage(centre - caster.right(), sigma);
  }
  std::vector<double> down(static_cast<std::size_t>(band.height()));
  for (int y = 0; y < band.height(); ++y) {
    const double centre = band.top() + y + 0.5;
    down[static_cast<std::size_t>(y)] =
        coverage(centre - caster.top(), sigma) - coverage(centre - caster.bottom(), sigma);
  }
  const QRect inside = partRect();
  const QRegion ring = QRegion(band) - QRegion(inside);
  for (const QRect& piece : ring) {
    QImage shade(piece.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < piece.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(shade.scanLine(y));
      const double row = down[static_cast<std::size_t>(piece.top() + y - band.top())];
      for (int x = 0; x < piece.width(); ++x) {
        const double column = across[static_cast<std::size_t>(piece.left() + x - band.left())];
        const int alpha = static_cast<int>(std::lround(255 * edge_.shadowOpacity * row * column));
        line[x] = qRgba(0, 0, 0, alpha);
      }
    }
    painter.drawImage(piece.topLeft(), shade);
  }
}

void PictureFrame::paintEvent(QPaintEvent* event) {
  if (edge_.dark != darkNow()) refreshEdge(true);
  QPainter painter(this);
  paintShadow(painter, event->rect());
  const double zoom = edgeZoom_ > 0 ? edgeZoom_ : 1;
  // The hairline: the part grown by the border width on every side, stroked inside that
  // rectangle, so it lies wholly outside the picture.
  const QRectF outer(QPointF(partRect().topLeft()) + edge_.edge.topLeft() * zoom, edge_.edge.size() * zoom);
  const double width = edge_.borderWidth * zoom;
  const QColor color = pictureFrameEdgeColor().in(edge_.dark ? StandardAppearance::dark : StandardAppearance::light);
  const QRectF inner = outer.adjusted(width, width, -width, -width);
  QPainterPath ring;
  ring.addRect(outer);
  ring.addRect(inner);
  painter.fillPath(ring, color);
}

}  // namespace Vorell
