#pragma once

#include "VorellApp/Editor/ZoomingScrollView.h"
#include "VorellCore/Interface/PictureFraming.h"

#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

class QPainter;

namespace Vorell {

// The scroll view's document in the editor: shows a part of a picture view through a
// cut-out (the whole picture while cropping, else the crop) with a hairline edge and a
// soft shadow around it, both one screen point wide at every zoom and coloured for the
// light or dark look.
//
// The picture view may be any widget that draws its picture over its whole rectangle:
// the frame sizes it to the picture's size times the magnification and moves it so that
// only the part shows.
class PictureFrame : public QWidget, public ZoomedDocument {
  Q_OBJECT

public:
  // Room around the part for the shadow, in screen pixels.
  static constexpr int outsetPixels = 28;

  // `canvas`'s size now is the picture's size in points.
  explicit PictureFrame(QWidget* canvas, QWidget* parent = nullptr);

  QWidget* canvas() const { return canvas_; }
  QWidget* cutout() const { return cutout_; }
  QSizeF pictureSize() const { return pictureSize_; }
  // The rectangle of the picture (points) shown now.
  QRectF part() const { return part_; }
  // The magnification the edge was last laid out for; 0 before the first layout.
  double edgeZoom() const { return edgeZoom_; }
  const PictureFraming::EdgeLayout& edge() const { return edge_; }
  // The enclosing scroll view's magnification, 1 without one.
  double magnification() const;

  // Shows that part of the picture; the frame's size becomes the part's.
  void showPart(const QRectF& part);
  // Lays out the edge and shadow again; without `force`, only when the magnification changed.
  void refreshEdge(bool force);

  QSizeF documentSize() const override { return part_.size(); }
  void placeAt(const QRect& onScreen, double magnification) override;
  // Where the part lies in this widget's pixels.
  QRect partRect() const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  ZoomingScrollView* scrollView() const;
  void placeCanvas();
  void paintShadow(QPainter& painter, const QRect& exposed) const;

  QPointer<QWidget> canvas_;
  QWidget* cutout_;
  QSizeF pictureSize_;
  QRectF part_;
  PictureFraming::EdgeLayout edge_;
  double edgeZoom_ = 0;
  QRect onScreen_;
};

}  // namespace Vorell
