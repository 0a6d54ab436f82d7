#include "VorellCore/Marks/RGBAColor.h"

namespace Vorell {

QColor RGBAColor::qColor() const {
  // QColor refuses components outside 0...1 with a warning; the stored value stays as read.
  auto unit = [](double component) {
    return static_cast<float>(component >= 0 ? (component <= 1 ? component : 1) : 0);
  };
  return QColor::fromRgbF(unit(red), unit(green), unit(blue), unit(alpha));
}

}  // namespace Vorell
