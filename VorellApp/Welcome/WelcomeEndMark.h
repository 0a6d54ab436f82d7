#pragma once

#include <QImage>
#include <QRectF>
#include <QWidget>

#include <optional>

namespace Vorell {

// Lays the application icon over the welcome window while it ends: placed anew on every tick,
// never in the way of a click.
class WelcomeEndMark : public QWidget {
public:
  explicit WelcomeEndMark(QWidget* parent = nullptr);

  // The icon's centre moved from the view's centre by (dx, dy), y upwards, its side and opacity.
  void place(double dx, double dy, double side, double opacity);
  // The icon's body (its artwork without the margin around the plate) on screen, in placement
  // space (y upwards); none while the view is not shown.
  std::optional<QRectF> screenRect() const;
  // The icon's whole square in the view's coordinates.
  const QRectF& markRect() const { return mark_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QImage icon_;
  QRectF mark_;
  double opacity_ = 0;
};

}  // namespace Vorell
