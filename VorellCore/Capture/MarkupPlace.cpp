#include "VorellCore/Capture/MarkupPlace.h"

namespace Vorell {

std::optional<QRectF> markupPlace(const CaptureTarget& target, const std::vector<Display>& displays,
                                  const QSize& picturePixels, double scale, double firstScreenHeight) {
  const auto global = target.globalRect(displays);
  if (!global || !(scale > 0)) return std::nullopt;
  const double width = picturePixels.width() / scale;
  const double height = picturePixels.height() / scale;
  return QRectF(global->left(), firstScreenHeight - global->top() - height, width, height);
}

}  // namespace Vorell
