#pragma once

#include "VorellCore/Capture/CaptureError.h"
#include "VorellCore/Capture/CaptureTarget.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <map>
#include <variant>
#include <vector>

namespace Vorell {

// A captured picture with its pixels per point.
struct Screenshot {
  QImage image;
  double scale = 1.0;

  using Result = std::variant<Screenshot, CaptureFailure>;

  // Cuts the target out of whole-display pictures taken earlier.
  static std::variant<Screenshot, CaptureError> fromFrozenScreens(const CaptureTarget& target,
                                                                  const std::map<std::uint32_t, Screenshot>& pictures,
                                                                  const std::vector<Display>& displays);
  // PNG bytes whose stored resolution gives the picture's size in points.
  static std::variant<QByteArray, CaptureError> pngData(const QImage& picture, double scale);
  // The resolution pngData stores for a scale: 72 dots per inch is one pixel a point.
  static int dotsPerMeter(double scale);
};

}  // namespace Vorell
