/*
 * Turns clock times into recorded ones by subtracting the ended pauses; the running pause stays
 * apart in pausedSince until resume adds its length to the total.
 */
#include "VorellCore/Recording/PauseTimeline.h"

#include <algorithm>

namespace Vorell {

void PauseTimeline::pause(double time) {
  if (!pausedSince) pausedSince = time;
}

void PauseTimeline::resume(double time) {
  if (!pausedSince) return;
  const double length = time - *pausedSince;
  // Also false for a length that is not a number.
  if (length >= 0) pausedTotal += length;
  pausedSince.reset();
}

std::optional<double> PauseTimeline::recordedTime(double time) const {
  if (pausedSince && time >= *pausedSince) return std::nullopt;
  return time - pausedTotal;
}

double PauseTimeline::elapsed(double now, double start) const {
  // With start 10, 5 seconds of ended pauses and a pause running since 30, now at 40 gives 30 - 10
  // - 5 = 15.
  const double end = pausedSince ? std::min(now, *pausedSince) : now;
  const double result = end - start - pausedTotal;
  return result > 0 ? result : 0;
}

}  // namespace Vorell
