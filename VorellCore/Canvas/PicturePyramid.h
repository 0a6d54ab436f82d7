#pragma once

#include <QImage>
#include <QRectF>

#include <cstddef>
#include <vector>

class QPainter;

namespace Vorell {

// The picture as the canvas draws it: the full-size bitmap in the painter's fast format and,
// made when first needed, copies of half, quarter … the size, so that a zoomed-out view
// scales down a small copy instead of the whole picture. A view that shows the picture smaller
// than its pixels keeps it scaled to the device pixels it covers, so that a repaint copies
// pixels instead of scaling them again. Only the part that is exposed is drawn. Main thread only.
class PicturePyramid {
public:
  // Takes the picture when it is not the one held (by its cache key); true when it was taken.
  bool update(const QImage& picture);
  // Draws the picture's `exposed` part (picture points) into the painter, whose coordinates
  // are picture points of a picture `size` points large; `devicePixelsPerPoint` is how many
  // device pixels one picture point covers.
  void draw(QPainter& painter, QSizeF size, const QRectF& exposed, double devicePixelsPerPoint);

  // The level a scale of device pixels per picture pixel draws from: 0 is the full picture.
  std::size_t levelFor(double devicePixelsPerPixel) const;
  const QImage& level(std::size_t index);
  std::size_t levelsMade() const { return levels_.size(); }
  // How many pictures were taken.
  std::size_t takes() const { return takes_; }
  // How many times the picture was scaled for the screen, and the copy kept.
  std::size_t scalings() const { return scalings_; }
  const QImage& scaled() const { return scaled_; }

private:
  // Copies the target's pixels from the copy scaled for the screen; false when the painter
  // does not map picture points to whole device pixels at that scale.
  bool drawScaled(QPainter& painter, QSizeF size, const QRectF& target, double devicePixelsPerPoint);

  qint64 key_ = 0;
  bool holds_ = false;
  std::vector<QImage> levels_;
  std::size_t takes_ = 0;
  QImage scaled_;
  std::size_t scalings_ = 0;
};

}  // namespace Vorell
