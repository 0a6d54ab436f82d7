/*
 * Measures contrast from relative luminance and uses it to pick light or dark text for a picture.
 * wantsLightText() turns each pixel into a luminance, sorts them, then compares white text on the
 * bright end with black text on the dark end.
 */
#include "VorellCore/Interface/BackdropContrast.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Vorell::BackdropContrast {

namespace {

// Undoes the sRGB curve, because the weights in luminance() apply to linear light.
double channel(double value) {
  return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

}  // namespace

double luminance(const QColor& color) {
  const QColor rgb = color.toRgb();
  return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

double ratio(const QColor& first, const QColor& second) {
  const double one = luminance(first);
  const double other = luminance(second);
  return (std::max(one, other) + 0.05) / (std::min(one, other) + 0.05);
}

std::optional<bool> wantsLightText(const QImage& behind) {
  if (behind.isNull()) return std::nullopt;
  const QImage pixels = behind.convertToFormat(QImage::Format_RGB32);
  std::vector<double> levels;
  levels.reserve(static_cast<std::size_t>(pixels.width()) * static_cast<std::size_t>(pixels.height()));
  for (int y = 0; y < pixels.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
    for (int x = 0; x < pixels.width(); ++x) levels.push_back(luminance(QColor::fromRgb(line[x])));
  }
  if (levels.empty()) return std::nullopt;
  std::sort(levels.begin(), levels.end());
  // A stray tenth of the pixels (an icon's edge, a thin line) does not decide.
  const double darkest = levels[levels.size() / 10];
  // With 100 pixels the two picks are entries 10 and 89; below ten pixels nothing is skipped.
  const double lightest = levels[levels.size() - 1 - levels.size() / 10];
  const double lightText = (1.0 + 0.05) / (lightest + 0.05);
  const double darkText = (darkest + 0.05) / (0.0 + 0.05);
  // A flat backdrop of luminance 0.18 gives about 4.57 against 4.6, so dark text; a tie also gives
  // dark.
  return lightText > darkText;
}

}  // namespace Vorell::BackdropContrast
