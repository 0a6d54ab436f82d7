#include "VorellCore/Recording/ScreenDrawFade.h"

#include <algorithm>

namespace Vorell::ScreenDrawFade {

double opacity(double ageSeconds, double lifetimeSeconds) {
  // Written so that a lifetime that is not a number also keeps the mark.
  if (!(lifetimeSeconds > 0)) return 1;
  const double fade = std::min(lifetimeSeconds, fadeSeconds);
  if (ageSeconds <= lifetimeSeconds - fade) return 1;
  if (ageSeconds >= lifetimeSeconds) return 0;
  return (lifetimeSeconds - ageSeconds) / fade;
}

}  // namespace Vorell::ScreenDrawFade
