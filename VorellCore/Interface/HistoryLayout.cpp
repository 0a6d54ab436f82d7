#include "VorellCore/Interface/HistoryLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Vorell::HistoryLayout {

int columns(int largest, double width) {
  // A width that is not a finite number gives one column.
  const double fitting = std::floor((width + spacing) / (tileWidth + spacing));
  const int fit = std::isfinite(fitting) ? static_cast<int>(std::clamp(fitting, 1.0, 1.0e9)) : 1;
  return std::min(std::max(1, largest), fit);
}

Tiles tileWidthFor(int columns, double width) {
  const int count = std::max(1, columns);
  const double each = std::floor((width - (count - 1) * spacing) / count);
  return {count, std::max(1.0, each)};
}

}  // namespace Vorell::HistoryLayout
