#pragma once

#include <QWidget>

#include <functional>

namespace Vorell {

// A thin grip along a side panel's edge; dragging it reports each horizontal step.
class ResizeHandle : public QWidget {
  Q_OBJECT

public:
  explicit ResizeHandle(const QString& tip, QWidget* parent = nullptr);

  // The horizontal distance the pointer moved since the last report, in points.
  std::function<void(double dx)> onDrag;

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  double lastX_ = 0;
};

}  // namespace Vorell
