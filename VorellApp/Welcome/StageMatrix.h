#pragma once

#include <QPointF>

#include <array>

namespace Vorell {

// A 4 × 4 transform of the hero stage's points, y upwards and z towards the viewer. Points are
// rows multiplied from the left, so `a * b` applies a first and then b; a perspective puts
// -1 / eye distance in the third row's fourth column.
class StageMatrix {
public:
  struct Point {
    double x = 0;
    double y = 0;
    double z = 0;
  };
  // A point after the transform: its place on the flat stage, after the perspective divide, and
  // its depth before it (larger is nearer).
  struct Projected {
    QPointF at;
    double depth = 0;
  };

  static StageMatrix identity();
  static StageMatrix translation(double x, double y, double z);
  static StageMatrix scale(double x, double y, double z);
  // Turns counter-clockwise by the degrees when looking down the axis towards the origin.
  static StageMatrix rotation(double degrees, double axisX, double axisY, double axisZ);
  static StageMatrix perspective(double eyeDistance);

  StageMatrix operator*(const StageMatrix& then) const;
  // None of a point behind the eye: its w is not positive.
  bool project(const Point& point, Projected& result) const;
  double at(int row, int column) const { return m_[static_cast<std::size_t>(row * 4 + column)]; }

private:
  std::array<double, 16> m_{};
};

}  // namespace Vorell
