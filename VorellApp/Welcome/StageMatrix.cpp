/*
 * Builds and combines 4 × 4 matrices stored row by row, and projects points through them onto the
 * flat stage. The factories start from the identity and overwrite only the elements they need; the
 * product chains them in the order they apply, and project divides by the resulting w. A
 * perspective therefore has to follow the moves and turns whose depth it should show.
 */
#include "VorellApp/Welcome/StageMatrix.h"

#include <cmath>
#include <numbers>

namespace Vorell {

StageMatrix StageMatrix::identity() {
  StageMatrix result;
  // The diagonal lies at every fifth element: 0, 5, 10 and 15.
  for (int index = 0; index < 4; ++index) result.m_[static_cast<std::size_t>(index * 5)] = 1;
  return result;
}

StageMatrix StageMatrix::translation(double x, double y, double z) {
  StageMatrix result = identity();
  result.m_[12] = x;
  result.m_[13] = y;
  result.m_[14] = z;
  return result;
}

StageMatrix StageMatrix::scale(double x, double y, double z) {
  StageMatrix result = identity();
  result.m_[0] = x;
  result.m_[5] = y;
  result.m_[10] = z;
  return result;
}

StageMatrix StageMatrix::rotation(double degrees, double axisX, double axisY, double axisZ) {
  const double length = std::sqrt(axisX * axisX + axisY * axisY + axisZ * axisZ);
  // An axis without length has no direction, and dividing by it would fill the matrix with NaN.
  if (length == 0) return identity();
  const double x = axisX / length;
  const double y = axisY / length;
  const double z = axisZ / length;
  const double angle = degrees * std::numbers::pi / 180;
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double t = 1 - c;
  StageMatrix result = identity();
  // Rows are the images of the axes (the transpose of the column-vector form).
  result.m_[0] = t * x * x + c;
  // For 90 degrees about z this is 0 + 1 * 1 = 1, so the point (1, 0, 0) goes to (0, 1, 0).
  result.m_[1] = t * x * y + s * z;
  result.m_[2] = t * x * z - s * y;
  result.m_[4] = t * x * y - s * z;
  result.m_[5] = t * y * y + c;
  result.m_[6] = t * y * z + s * x;
  result.m_[8] = t * x * z + s * y;
  result.m_[9] = t * y * z - s * x;
  result.m_[10] = t * z * z + c;
  return result;
}

StageMatrix StageMatrix::perspective(double eyeDistance) {
  StageMatrix result = identity();
  // At an eye distance of 500, a point with z = 250 gets w = 1 - 250 / 500 = 0.5 and lands twice
  // as far from the origin; a distance of zero leaves the identity.
  if (eyeDistance != 0) result.m_[11] = -1 / eyeDistance;
  return result;
}

StageMatrix StageMatrix::operator*(const StageMatrix& then) const {
  StageMatrix result;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += at(row, k) * then.at(k, column);
      result.m_[static_cast<std::size_t>(row * 4 + column)] = sum;
    }
  }
  return result;
}

bool StageMatrix::project(const Point& point, Projected& result) const {
  const double row[4] = {point.x, point.y, point.z, 1};
  double out[4] = {};
  for (int column = 0; column < 4; ++column) {
    for (int k = 0; k < 4; ++k) out[column] += row[k] * at(k, column);
  }
  // Written as a negation so that a NaN w is refused as well; result then stays untouched.
  if (!(out[3] > 1e-9)) return false;
  result.at = QPointF(out[0] / out[3], out[1] / out[3]);
  result.depth = out[2];
  return true;
}

}  // namespace Vorell
