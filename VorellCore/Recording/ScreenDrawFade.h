#pragma once

namespace Vorell {

// How marks drawn on the screen during a recording fade away at the end of their life.
namespace ScreenDrawFade {

// The length of the fade-out at the end of a mark's life, in seconds.
inline constexpr double fadeSeconds = 0.6;

// A mark's opacity at an age for a lifetime, both in seconds: fully there until the last
// `fadeSeconds` of its life (or the whole of a shorter life), then falling linearly to 0 at the
// end. A lifetime that is not above 0 means marks stay: 1 at every age.
double opacity(double ageSeconds, double lifetimeSeconds);

}  // namespace ScreenDrawFade

}  // namespace Vorell
