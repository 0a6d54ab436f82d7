/*
 * Works out the welcome stage from its arguments alone: nothing is kept between calls, so equal
 * arguments give equal frames. Opening progress drives scale and opacity while time drives bob and
 * sway, so a card already bobs as it grows in. The pointer's lean is passed to the frame as
 * angles.
 */
#include "VorellCore/Welcome/WelcomeScene.h"

#include "VorellCore/Commands/CommandFacts.h"
#include "VorellCore/Welcome/Easing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Vorell::WelcomeScene {

Frame frame(Act act, bool still, double time, double leanYaw, double leanPitch) {
  const double p = act.kind == Act::Kind::playing || still ? 1.0 : act.progress;
  Frame result;
  result.cards.reserve(cards.size());
  for (std::size_t index = 0; index < cards.size(); ++index) {
    const Card& card = cards[index];
    // The cards arrive 0.06 of the progress apart, each from half size with a slight overshoot.
    const double start = 0.06 * static_cast<double>(index);
    // The last card, index 4, starts at 0.24, is opaque at 0.40 and fully grown at 0.66; the icon
    // overlaps it, growing from 0.28 to 0.72.
    const double grow = Easing::overshoot.value(p, start, start + 0.42);
    const double fade = Easing::linear.value(p, start, start + 0.16);
    const double rise = still ? 0.0 : bob * std::sin(2 * std::numbers::pi * time / card.drift);
    result.cards.push_back(
        Pose{card.x, card.y + (card.upward ? rise : -rise), card.z, card.tilt, 0.5 + 0.5 * grow, fade});
  }
  const double sway = still ? 0.0 : 3 * std::sin(2 * std::numbers::pi * time / 15);
  result.icon = Pose{iconRest.x,
                     iconRest.y,
                     iconRest.z,
                     0,
                     0.4 + 0.6 * Easing::overshoot.value(p, 0.28, 0.72),
                     Easing::linear.value(p, 0.28, 0.40)};
  result.yaw = leanYaw + sway;
  result.pitch = leanPitch;
  result.words = Easing::easeOut.value(p, 0.5, 1.0);
  return result;
}

Lean lean(double x, double y) {
  // Only pitch changes sign: (1, 1) gives yaw 16 and pitch -9, and (3, 0) gives no more yaw than
  // (1, 0).
  return {leanLimits.yaw * std::clamp(x, -1.0, 1.0), -leanLimits.pitch * std::clamp(y, -1.0, 1.0)};
}

Command cardCommand(const Card& card) {
  for (Command command : allCommands) {
    if (caseName(command) == card.command) return command;
  }
  return Command::capture;
}

}  // namespace Vorell::WelcomeScene
