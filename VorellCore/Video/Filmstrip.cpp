/*
 * Works out how many frames cover a strip, how wide each is drawn and which moments they show. A
 * strip 800 by 50 at aspect 1.6 takes 10 frames of 80.
 */
#include "VorellCore/Video/Filmstrip.h"

#include <algorithm>
#include <cmath>

namespace Vorell::Filmstrip {

int frameCount(double width, double height, double aspect) {
  // Written as negations so that NaN is refused too.
  if (!(width > 0) || !(height > 0) || !(aspect > 0)) return 0;
  const double count = std::ceil(width / (height * aspect));
  // Also catches a count too large for an integer.
  if (!(count < maximumFrames)) return maximumFrames;
  return static_cast<int>(count);
}

double tileWidth(double width, double height, double aspect) {
  const int count = frameCount(width, height, aspect);
  if (count < 1) return 0;
  return std::max(height * aspect, width / count);
}

std::vector<double> frameTimes(int count, double length) {
  std::vector<double> times;
  if (count <= 0 || !(length > 0)) return times;
  times.reserve(static_cast<std::size_t>(count));
  // Four frames of an 8-second video fall at 1, 3, 5 and 7.
  for (int index = 0; index < count; ++index) times.push_back((index + 0.5) * length / count);
  return times;
}

}  // namespace Vorell::Filmstrip
