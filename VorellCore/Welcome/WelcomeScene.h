#pragma once

#include "VorellCore/Commands/Command.h"

#include <array>
#include <string_view>
#include <vector>

// The hello page's small stage: five cards, one per capture command, float around the application
// icon in perspective, grow in one after another as the welcome opens, bob slowly and lean towards
// the pointer. Points, degrees and seconds; y grows upwards and z towards the viewer.
namespace Vorell::WelcomeScene {

struct Card {
  // The raw name of the command whose symbol and tint the card shows.
  std::string_view command;
  double x = 0;
  double y = 0;
  double z = 0;
  // The turn about the vertical axis.
  double tilt = 0;
  double width = 0;
  double height = 0;
  // The period of the card's bob.
  double drift = 1;
  bool upward = true;
  bool operator==(const Card&) const = default;
};

// Where one layer stands: position, turn about the vertical axis, uniform scale in x and y.
struct Pose {
  double x = 0;
  double y = 0;
  double z = 0;
  double yaw = 0;
  double scale = 1;
  double opacity = 1;
  bool operator==(const Pose&) const = default;
};

struct Frame {
  // One pose per card, in the table's order.
  std::vector<Pose> cards;
  Pose icon;
  // The whole scene's turn about the vertical axis and tilt about the horizontal one.
  double yaw = 0;
  double pitch = 0;
  // The opacity the window gives its words while the stage opens.
  double words = 1;
  bool operator==(const Frame&) const = default;
};

// The stage is opening (with the film's progress, 0…1) or playing.
struct Act {
  enum class Kind { opening, playing };

  Kind kind = Kind::playing;
  double progress = 1;

  static constexpr Act opening(double openingProgress) { return {Kind::opening, openingProgress}; }
  static constexpr Act playing() { return {Kind::playing, 1}; }
  bool operator==(const Act&) const = default;
};

struct Lean {
  double yaw = 0;
  double pitch = 0;
  bool operator==(const Lean&) const = default;
};

struct IconRest {
  double x = 0;
  double y = 0;
  double z = 0;
  // The side of the icon's square layer.
  double side = 0;
};

inline constexpr std::array<Card, 5> cards{
    Card{"delayed", -14, 104, -170, 0, 118, 80, 6.2, true}, Card{"grabText", 156, -60, -80, -10, 126, 86, 7.1, false},
    Card{"capture", -218, 26, -50, 12, 136, 94, 8.0, true}, Card{"markUp", 210, 36, -14, -14, 136, 94, 8.9, false},
    Card{"video", -128, -60, 22, 8, 128, 88, 9.8, true},
};

inline constexpr IconRest iconRest{0, -4, 96, 118};
// The stage's eye distance: its perspective entry is -1 / perspective.
inline constexpr double perspective = 820;
// The lean while the pointer is away, and the largest lean the pointer can cause.
inline constexpr Lean restingLean{7, -4};
inline constexpr Lean leanLimits{16, 9};
// The height of a card's bob.
inline constexpr double bob = 7;

// The stage at `time` seconds since the welcome began, leaning by the window's eased lean.
// `still` is the reduced-motion flag: the stage then stands fully open, without bob or sway.
Frame frame(Act act, bool still, double time, double leanYaw, double leanPitch);

// The lean the pointer asks for at (x, y), each -1…1 from the centre (clamped): right of the
// centre turns the scene towards positive yaw, above it towards negative pitch.
Lean lean(double x, double y);

// The command a card shows: the one its text names, or capture when the text names none.
Command cardCommand(const Card& card);

}  // namespace Vorell::WelcomeScene
