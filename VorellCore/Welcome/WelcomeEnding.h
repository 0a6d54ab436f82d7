#pragma once

#include <QPointF>

#include <optional>

// The keyframes of the welcome's ending, pure functions of time: the page's words fade, the
// application icon grows into the middle of the window while the window's colours fade, and then
// the icon flies across the screen to where it lands. Screen coordinates have y upwards.
namespace Vorell::WelcomeEnding {

inline constexpr double length = 2.05;
// The icon's side once it stands in the middle of the window, before its last swell.
inline constexpr double markSide = 128;
inline constexpr double flightLength = 0.9;

// The icon in the window: its centre relative to the centre of the window's content.
struct Mark {
  double x = 0;
  double y = 0;
  double side = 0;
  double opacity = 1;
  bool operator==(const Mark&) const = default;
};

struct Frame {
  // The alpha of the page's words and bottom row.
  double words = 1;
  // The alpha of the window's backdrop.
  double colours = 1;
  Mark mark;
  bool operator==(const Frame&) const = default;
};

// The flying icon: its centre on the screen, its body's side, how round it has become (0 the
// icon's rounded square, 1 a circle) and how far its scissors have become the launcher handle's.
struct Flying {
  double x = 0;
  double y = 0;
  double side = 0;
  double round = 0;
  double handle = 0;
  double opacity = 1;
  bool operator==(const Flying&) const = default;
};

// The ending at a time since it began, for the icon starting at `start` with side `startSide`.
Frame frame(double time, QPointF start, double startSide);

// The flight at a time since it began, from the icon's centre and side on the screen. With a
// landing it bows upwards on its way there, by 0.22 of the distance; without one the icon shrinks
// a little and fades where it is.
Flying flying(double time, QPointF from, double fromSide, std::optional<QPointF> landing, bool intoHandle,
              double landingSide);

}  // namespace Vorell::WelcomeEnding
