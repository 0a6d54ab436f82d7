#pragma once

#include <QImage>
#include <QWidget>

namespace Vorell {

// Holds the player's view at the video's aspect ratio, 24 points in from every side, with round
// corners and a soft shadow under it that is darker in a dark look.
class VideoStage : public QWidget {
  Q_OBJECT

public:
  static constexpr double inset = 24;
  static constexpr double cornerRadius = 12;
  static constexpr double shadowRadius = 14;

  explicit VideoStage(QWidget* player, QWidget* parent = nullptr);

  QWidget* player() const { return player_; }
  double aspect() const { return aspect_; }
  // The owner sets it and the stage lays itself out again.
  void setAspect(double aspect);
  double shadowOpacity() const { return shadowOpacity_; }
  static double shadowOpacityFor(bool dark) { return dark ? 0.55 : 0.22; }

protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

private:
  void layOut();

  QWidget* player_;
  double aspect_ = 16.0 / 9.0;
  double shadowOpacity_ = 0.22;
  QImage shade_;
};

}  // namespace Vorell
