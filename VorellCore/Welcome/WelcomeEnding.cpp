/*
 * Computes the ending from overlapping eased windows of time. No state is kept, so moments can be
 * asked for in any order; one function places the icon relative to the window's content, the other
 * on the screen.
 */
#include "VorellCore/Welcome/WelcomeEnding.h"

#include "VorellCore/Welcome/Easing.h"

#include <algorithm>
#include <cmath>

namespace Vorell::WelcomeEnding {

Frame frame(double time, QPointF start, double startSide) {
  const double toCentre = Easing::easeInOut.value(time, 0.4, 1.3);
  const double swell = Easing::easeInOut.value(time, 1.3, length);
  const double fading = Easing::easeInOut.value(time, 1.15, length);
  const double wordsGone = Easing::easeIn.value(time, 0, 0.45);
  // A start side of 64 reaches 128 at 1.3 s and 133.12 at the end.
  const double side = ((markSide - startSide) * toCentre + startSide) * (1 + 0.04 * swell);
  return {1 - wordsGone, 1 - fading, Mark{(1 - toCentre) * start.x(), (1 - toCentre) * start.y(), side, 1}};
}

Flying flying(double time, QPointF from, double fromSide, std::optional<QPointF> landing, bool intoHandle,
              double landingSide) {
  const double l = Easing::easeInOut.value(time, 0, flightLength);
  if (!landing) return {from.x(), from.y(), fromSide * (1 - 0.1 * l * l * l), 0, 0, 1 - l};

  const QPointF way = *landing - from;
  // At least 1, so that a landing on the start itself does not divide by zero.
  const double distance = std::max(1.0, std::hypot(way.x(), way.y()));
  QPointF normal = QPointF(-way.y(), way.x()) / distance;
  // The bow always goes towards larger y, upwards on the screen.
  if (way.x() < 0) normal = -normal;
  // The control point of a quadratic curve: over 1000 points it lies 220 off the straight line,
  // the curve itself at most 110.
  const QPointF bow = from + way / 2 + 0.22 * distance * normal;
  const QPointF at = (1 - l) * (1 - l) * from + 2 * (1 - l) * l * bow + l * l * *landing;
  const double side = fromSide + (landingSide - fromSide) * l;
  if (intoHandle) {
    // It turns into a circle and its scissors into the handle's as it shrinks into the handle.
    return {at.x(), at.y(), side, Easing::easeInOut.value(l, 0.3, 0.9), Easing::easeInOut.value(l, 0.4, 0.95), 1};
  }
  // The window is in eased progress, not seconds: the icon stays opaque until l passes 0.55.
  return {at.x(), at.y(), side, 0, 0, 1 - Easing::easeIn.value(l, 0.55, 1.0)};
}

}  // namespace Vorell::WelcomeEnding
