#pragma once

#include <QColor>

namespace Vorell {

// An sRGB colour whose components are meant to lie in 0...1. The value neither clamps
// nor checks: a stored colour comes back exactly as it was read.
struct RGBAColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  // The colour for Qt's painters, in sRGB.
  QColor qColor() const;

  friend bool operator==(const RGBAColor&, const RGBAColor&) = default;
};

// The named colours of the marking tools. They live beside the type because a colour's
// components already take the names red, green and blue.
namespace MarkColor {
inline constexpr RGBAColor red{0.93, 0.18, 0.18, 1};
inline constexpr RGBAColor yellow{1, 0.82, 0, 1};
inline constexpr RGBAColor green{0.16, 0.7, 0.3, 1};
inline constexpr RGBAColor blue{0.1, 0.45, 0.95, 1};
inline constexpr RGBAColor black{0.1, 0.1, 0.1, 1};
inline constexpr RGBAColor white{1, 1, 1, 1};
}  // namespace MarkColor

}  // namespace Vorell
