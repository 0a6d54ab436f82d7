#include "VorellCore/Capture/MarkupPlace.h"

namespace Vorell {

namespace {

// A window reaching past the screens is pictured only where the screens are: its
// picture starts at the cut frame's corner, not at the frame's.
QPointF picturedCorner(const CaptureTarget& target, const std::vector<Display>& displays, const QRectF& global,
                       const QSizeF& pictured) {
  if (target.kind() != CaptureTarget::Kind::window || displays.empty()) return global.topLeft();
  if (pictured.width() >= global.width() && pictured.height() >= global.height()) return global.topLeft();
  QRectF screens;
  for (const Display& display : displays) screens = screens.united(display.frame);
  const QRectF cut = global.intersected(screens);
  return cut.isEmpty() ? global.topLeft() : cut.topLeft();
}

}  // namespace

std::optional<QRectF> markupPlace(const CaptureTarget& target, const std::vector<Display>& displays,
                                  const QSize& picturePixels, double scale, double firstScreenHeight) {
  const auto global = target.globalRect(displays);
  if (!global || !(scale > 0)) return std::nullopt;
  const double width = picturePixels.width() / scale;
  const double height = picturePixels.height() / scale;
  const QPointF corner = picturedCorner(target, displays, *global, QSizeF(width, height));
  return QRectF(corner.x(), firstScreenHeight - corner.y() - height, width, height);
}

}  // namespace Vorell
