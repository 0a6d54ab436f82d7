#pragma once

#include "VorellCore/Canvas/CanvasModel.h"

#include <QImage>
#include <QRect>

#include <cstddef>
#include <optional>
#include <vector>

class QPainter;

namespace Vorell {

class PicturePyramid;

// The picture with its finished marks as the screen shows them, kept while a mark is drawn:
// each pointer move then copies the changed part from here and paints only the mark in
// progress over it. It covers the part of the canvas on show and is made again when the
// picture, the marks, the zoom or that part change. Main thread only.
class CanvasLayer {
public:
  // Paints the exposed part of the canvas (the view's points) from the layer, made first for
  // `visible` when it holds something else; false, with nothing painted, when the exposed
  // part lies outside what is on show.
  bool paint(const CanvasModel& canvas, PicturePyramid& picture, QPainter& painter, const QRect& visible,
             const QRect& exposed, double magnification, double devicePixelRatio);
  // Lets go of the layer's pixels.
  void clear();
  bool isHeld() const { return !image_.isNull(); }
  // How many times the layer was made.
  std::size_t makes() const { return makes_; }

private:
  bool holds(const CanvasModel& canvas, const QRect& visible, double magnification, double devicePixelRatio) const;

  QImage image_;
  QRect visible_;
  double magnification_ = 0;
  double devicePixelRatio_ = 0;
  qint64 pictureKey_ = 0;
  std::vector<SharedAnnotation> marks_;
  std::size_t makes_ = 0;
};

}  // namespace Vorell
