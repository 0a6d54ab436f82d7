#pragma once

#include "VorellPlatform/Media/CompositionPlayer.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

namespace Vorell {

// Shows a player's picture filling the view (cut, never stretched, the aspect kept) with round
// clipped corners, and asks the player for pictures of its own size in pixels.
class VideoSurface : public QWidget {
  Q_OBJECT

public:
  explicit VideoSurface(QWidget* parent = nullptr);

  void setPlayer(VorellPlatform::CompositionPlayer* player);
  VorellPlatform::CompositionPlayer* player() const { return player_; }
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius);
  // Pictures painted since the view was made, for checks and benchmarks.
  long long paintedPictures() const { return painted_; }

  // Where a picture of that size is drawn in a view of that size to fill it.
  static QRectF fillRect(QSizeF picture, QSizeF view);

signals:
  void clicked();

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void askForSize();

  QPointer<VorellPlatform::CompositionPlayer> player_;
  double cornerRadius_ = 12;
  long long painted_ = 0;
};

}  // namespace Vorell
