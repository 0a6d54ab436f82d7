/*
 * Small helpers for checks: they sample a pixel, word colours and errors for report lines, wait
 * with the event loop running and delete leftovers. They share no state; a sample from pixelColor
 * can go straight into colourSuffix.
 */
#include "VorellCore/Developer/CheckProbes.h"

#include <QEventLoop>
#include <QTimer>

#include <cmath>
#include <system_error>

namespace Vorell {

ColourSample pixelColor(const QImage& picture, double x, double y) {
  // NaN would slip through the range test below, since its comparisons are all false, and
  // converting it to int is undefined.
  if (!std::isfinite(x) || !std::isfinite(y)) return {0, 0, 0};
  // Floor rather than a plain cast: -0.5 becomes -1 and is refused, where a cast would read column
  // 0.
  const double column = std::floor(x);
  const double row = std::floor(y);
  if (column < 0 || row < 0 || column >= picture.width() || row >= picture.height()) return {0, 0, 0};
  // Read as it would be drawn over nothing: a see-through pixel gives its premultiplied colour.
  const QRgb pixel = qPremultiply(picture.pixel(static_cast<int>(column), static_cast<int>(row)));
  return {qRed(pixel), qGreen(pixel), qBlue(pixel)};
}

std::string colourSuffix(const ColourSample& colour) {
  return " (colour there " + std::to_string(colour[0]) + "," + std::to_string(colour[1]) + "," +
         std::to_string(colour[2]) + ")";
}

std::string errorLine(const RecordingError& error) {
  switch (error.kind()) {
    case RecordingError::Case::cannotWrite:
      return "error cannotWrite(" + error.reason() + ")";
    case RecordingError::Case::displayNotFound:
      return "error displayNotFound";
    case RecordingError::Case::nothingRecorded:
      return "error nothingRecorded";
  }
  return "error";
}

std::string errorLine(const std::string& description) {
  return "error " + description;
}

void pauseSeconds(double seconds) {
  // Negated so that NaN returns here too, along with zero and negative lengths.
  if (!(seconds > 0)) return;
  QEventLoop loop;
  // The cap of one day keeps the conversion to whole milliseconds in range, even for infinity.
  QTimer::singleShot(std::chrono::milliseconds(static_cast<long long>(std::min(seconds, 86'400.0) * 1000)), &loop,
                     &QEventLoop::quit);
  loop.exec();
}

void removeQuietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

}  // namespace Vorell
