#pragma once

#include "VorellCore/Welcome/WelcomeFilmPicture.h"

#include <QPointF>
#include <QRectF>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The script of the welcome's short film, a pure function of time: the window keeps the clock and
// asks for the frame of each moment, so it can hold the film, jump ahead or draw a frame again.
// Stage coordinates: points from the centre of the film's view, x to the right, y upwards.
// Angles in degrees counter-clockwise from +x; times in seconds from the film's start.
namespace Vorell::WelcomeFilm {

struct Cut {
  double at = 0;
  // The direction of the cut line through the stage's centre.
  double angle = 0;
  bool operator==(const Cut&) const = default;
};

enum class Shot : int { colours = 0, meeting = 1, audit = 2 };
inline constexpr std::array<Shot, 3> allShots{Shot::colours, Shot::meeting, Shot::audit};
int rawValue(Shot shot);
std::optional<Shot> shotFromRaw(std::int64_t raw);
// The direction of the shot's colour gradient.
double gradientAngle(Shot shot);

// How a cut shot falls apart: each half moves `apart` away from the line along its normal and
// turns by `turn`, one half each way.
struct Split {
  double angle = 0;
  double apart = 0;
  double turn = 0;
  bool operator==(const Split&) const = default;
};

// The meeting shot's recording capsule.
struct Recording {
  double shows = 0;
  int seconds = 0;
  // The opacity of its pulsing red dot, 0.2…1.
  double lit = 1;
  bool operator==(const Recording&) const = default;
};

struct ShotFrame {
  Shot shot = Shot::colours;
  double opacity = 1;
  // The content is drawn at 1 + zoom.
  double zoom = 0;
  std::optional<Split> split;
  // The capture selection over the picture, on the stage.
  std::optional<QRectF> selection;
  double selectionShows = 0;
  std::optional<Recording> recording;
  // The audit shot's row highlight (grown from the left), arrow (drawn part) and badge (scale).
  double highlight = 0;
  double arrow = 0;
  double badge = 0;
  bool operator==(const ShotFrame&) const = default;
};

struct Scissors {
  double x = 0;
  double y = 0;
  double turn = 0;
  double scale = 1;
  // 0 open … 1 closed.
  double shut = 0;
  double opacity = 1;
  bool operator==(const Scissors&) const = default;
};

struct PhotoFrame {
  Photo photo = Photo::slide;
  double x = 0;
  double y = 0;
  double turn = 0;
  double scale = 1;
  double opacity = 1;
  bool operator==(const PhotoFrame&) const = default;
};

// The cut line through the stage's centre.
struct Line {
  double angle = 0;
  double opacity = 0;
  bool operator==(const Line&) const = default;
};

// The whole film at one moment.
struct Frame {
  // The visible shots, in the order colours, meeting, audit.
  std::vector<ShotFrame> shots;
  std::optional<Scissors> scissors;
  std::optional<Line> line;
  std::optional<PhotoFrame> photo;
  // The white flash over the whole view.
  double flash = 0;
  // The entrance of the first page's hero scene, 0…1.
  double page = 0;
  // The welcome window's opacity as it opens.
  double window = 0;
  bool operator==(const Frame&) const = default;
};

struct PhotoTime {
  Photo photo = Photo::slide;
  double at = 0;
};

// Every picture lies in this rectangle of the stage.
inline constexpr QRectF stage{-250, -170, 500, 320};
// What the recording selection frames: the stage and 6 points around it.
inline constexpr QRectF recordedArea = stage.adjusted(-6, -6, 6, 6);
// 76 × 26, right-aligned with the recorded area, 10 points above its top.
inline constexpr QRectF capsuleFrame{recordedArea.x() + recordedArea.width() - 76,
                                     recordedArea.y() + recordedArea.height() + 10, 76, 26};
inline constexpr std::array<Cut, 3> cuts{Cut{0.9, 60}, Cut{3.5, 122}, Cut{5.8, 58}};
// The two snips in the air at the opening.
inline constexpr std::array<double, 2> introSnips{0.45, 0.68};
inline constexpr std::array<PhotoTime, 2> photoTimes{PhotoTime{Photo::slide, 2.97}, PhotoTime{Photo::audit, 5.2}};
// After a cut's moment: the scissors arrive, snip, the halves start fading, the scissors are gone,
// the halves are gone.
inline constexpr std::array<double, 5> cutBeats{0.22, 0.29, 0.41, 0.57, 0.75};
inline constexpr double pageStart = 6.09;
inline constexpr double pageLength = 1.08;
inline constexpr double duration = pageStart + pageLength;
// Where the film goes on when the user skips ahead.
inline constexpr double skipTime = 5.8;

// The film at a time. Defined for any time; before 0 nothing is on the stage.
Frame frame(double time);

// The moments the film makes a sound, ascending: the two opening snips closing, each cut's snip
// and the two photos.
const std::array<double, 7>& clickTimes();

// The picture a shot shows; the colours shot has none. Built once and shared.
const Picture* picture(Shot shot);
// A rectangle in picture coordinates on the stage.
QRectF onStage(const QRectF& pictureRect);
// Where a photo starts: the centre of the photographed area with its frame, on the stage.
QPointF photoCentre(Photo photo);

}  // namespace Vorell::WelcomeFilm
