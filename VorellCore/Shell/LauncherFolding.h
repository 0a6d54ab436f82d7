#pragma once

namespace Vorell::LauncherFolding {

// The launcher bar's form follows three values: the user's folded setting, whether the
// bar stands aside for something it must not cover, and whether the user opened it
// while it stood aside.
struct State {
  bool folded = false;
  bool aside = false;
  bool openedWhileAside = false;
  bool operator==(const State&) const = default;
};

// A compact bar shows its handle alone.
bool isCompact(const State& state);

enum class Event { toggle, stepAside, stepBack, foldBackAfterUse, openWithoutAnimation };

// What the bar plays on the way: nothing, the buttons sliding under the handle, or out.
enum class Motion { none, fold, unfold };

struct Transition {
  State to;
  Motion motion = Motion::none;
  // Every change that leaves the bar compact ends with the handle's glint and ripple.
  bool glints = false;
  // Only a toggle stores the bar's corner.
  bool storesCorner = false;
  bool operator==(const Transition&) const = default;
};

// The change an event makes; `animate` is whether the bar shows and motion is not reduced.
// An event that means nothing in the state leaves it as it is.
Transition apply(const State& state, Event event, bool animate);

// The fold's progress at time fraction t (clamped to 0…1): smoothstep, rising when
// folding and falling when unfolding; 1 means collapsed under the handle.
double progress(double t, bool folding);
// The gap after an arranged view of that width: the plain spacing at 0, and at 1 the
// next view's leading edge on this one's.
double spacingAfter(double width, double spacing, double progress);
// The opacity of every view but the handle's.
double fadedAlpha(double progress);
// Whether a view at that opacity shows any different from an opaque one on an 8-bit screen;
// only then is it drawn through a fade.
bool looksFaded(double alpha);

}  // namespace Vorell::LauncherFolding
