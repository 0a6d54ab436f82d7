/*
 * Decides how the launcher bar folds and unfolds, and supplies the curves for drawing it. apply is
 * a pure function from a state and an event to the next state and the motion to play; the caller
 * keeps the state. The value from progress feeds spacingAfter and fadedAlpha, so position and
 * opacity move together.
 */
#include "VorellCore/Shell/LauncherFolding.h"

#include <algorithm>
#include <cmath>

namespace Vorell::LauncherFolding {

bool isCompact(const State& state) {
  return state.folded || (state.aside && !state.openedWhileAside);
}

Transition apply(const State& state, Event event, bool animate) {
  // Starts as "nothing changes", which is what the early returns below hand back.
  Transition transition{state, Motion::none, false, false};
  State& to = transition.to;
  const bool wasCompact = isCompact(state);
  switch (event) {
    case Event::toggle:
      transition.storesCorner = true;
      if (wasCompact) {
        // Opening must lift both reasons for being compact, or a folded bar standing aside would
        // stay shut.
        if (state.aside) to.openedWhileAside = true;
        to.folded = false;
      } else if (state.aside && state.openedWhileAside) {
        // Folding a bar opened while aside sends it back aside; the setting stays.
        to.openedWhileAside = false;
      } else {
        to.folded = true;
      }
      transition.motion = wasCompact ? Motion::unfold : Motion::fold;
      break;
    case Event::stepAside:
    case Event::stepBack: {
      const bool aside = event == Event::stepAside;
      if (state.aside == aside) return transition;
      to.aside = aside;
      // An opening lasts for one stay aside only; the next one starts compact again.
      to.openedWhileAside = false;
      const bool nowCompact = isCompact(to);
      // A bar the user had folded is compact before and after, so nothing moves.
      if (nowCompact != wasCompact) transition.motion = nowCompact ? Motion::fold : Motion::unfold;
      break;
    }
    case Event::foldBackAfterUse:
      if (!state.aside || !state.openedWhileAside) return transition;
      to.openedWhileAside = false;
      transition.motion = Motion::fold;
      break;
    case Event::openWithoutAnimation:
      if (!wasCompact) return transition;
      if (state.aside) to.openedWhileAside = true;
      to.folded = false;
      // Opened at once, whatever the motion setting.
      return transition;
  }
  // Worked out from the states and not the motion, so it holds without animation too.
  transition.glints = !wasCompact && isCompact(to);
  if (!animate) transition.motion = Motion::none;
  return transition;
}

double progress(double t, bool folding) {
  const double clamped = std::clamp(t, 0.0, 1.0);
  // At t = 0.25 this is 0.0625 * 2.5 = 0.15625; unfolding gives 0.84375.
  const double eased = clamped * clamped * (3 - 2 * clamped);
  return folding ? eased : 1 - eased;
}

double spacingAfter(double width, double spacing, double progress) {
  // For width 40 and spacing 8 the gap runs from 8 through -16 halfway to -40.
  return spacing - (width + spacing) * progress;
}

double fadedAlpha(double progress) {
  // The cube keeps views visible for long: halfway the opacity is still 0.875.
  return 1 - progress * progress * progress;
}

bool looksFaded(double alpha) {
  // 0.999 rounds to 255 and counts as opaque; 0.998 gives 254 and is faded.
  return std::lround(alpha * 255) < 255;
}

}  // namespace Vorell::LauncherFolding
