#pragma once

#include <QColor>
#include <QImage>

#include <optional>

// How text stands out against what lies behind it, as the contrast ratio of the web's
// accessibility guidelines measures it: 1:1 for none, 21:1 for black on white.
namespace Vorell::BackdropContrast {

// Text that is read needs at least this much.
inline constexpr double readable = 4.5;

// The relative luminance of a colour's opaque part, 0 for black to 1 for white.
double luminance(const QColor& color);
double ratio(const QColor& first, const QColor& second);

// Whether light text reads better than dark text over these pixels: light text must stand out
// against their lightest part, dark text against their darkest. None for no pixels.
std::optional<bool> wantsLightText(const QImage& behind);

}  // namespace Vorell::BackdropContrast
