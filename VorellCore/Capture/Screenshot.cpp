#include "VorellCore/Capture/Screenshot.h"

#include "VorellCore/Capture/Geometry.h"
#include "VorellCore/Capture/PNGEncoder.h"

#include <cmath>
#include <utility>

namespace Vorell {

std::variant<Screenshot, CaptureError> Screenshot::fromFrozenScreens(
    const CaptureTarget& target, const std::map<std::uint32_t, Screenshot>& pictures,
    const std::vector<Display>& displays) {
  const auto placement = target.onDisplay(displays);
  if (!placement) return CaptureError::displayNotFound;
  const auto picture = pictures.find(placement->display.id);
  if (picture == pictures.end() || picture->second.image.isNull()) return CaptureError::displayNotFound;

  const QRectF pixels = placement->display.pixelRect(placement->rect);
  const QRectF bounds(0, 0, picture->second.image.width(), picture->second.image.height());
  const auto cut = Geometry::intersection(pixels, bounds);
  if (!cut) return CaptureError::displayNotFound;
  const QImage cropped = picture->second.image.copy(cut->toRect());
  if (cropped.isNull()) return CaptureError::displayNotFound;
  return Screenshot{cropped, picture->second.scale};
}

int Screenshot::dotsPerMeter(double scale) {
  // A picture taken at scale 2 says 144 dots per inch.
  return static_cast<int>(std::lround(72.0 * scale / 0.0254));
}

std::variant<QByteArray, CaptureError> Screenshot::pngData(const QImage& picture, double scale) {
  if (picture.isNull() || !(scale > 0)) return CaptureError::encodingFailed;
  // The writer chosen for captures: a whole 4K screen is encoded on all processors at once.
  // The resolution goes to the writer, not onto the picture, whose pixels would be copied.
  auto bytes = PNGEncoder::encode(picture, PNGEncoder::chosen(), dotsPerMeter(scale));
  if (!bytes || bytes->isEmpty()) return CaptureError::encodingFailed;
  return std::move(*bytes);
}

}  // namespace Vorell
