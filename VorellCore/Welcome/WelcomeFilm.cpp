#include "VorellCore/Welcome/WelcomeFilm.h"

#include "VorellCore/Welcome/Easing.h"
#include "VorellCore/Welcome/WelcomeFilmMarkings.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Vorell::WelcomeFilm {

namespace {

// The beats of a cut, after its moment.
constexpr double scissorsArrive = cutBeats[0];
constexpr double snip = cutBeats[1];
constexpr double halvesFade = cutBeats[2];
constexpr double scissorsGone = cutBeats[3];
constexpr double halvesGone = cutBeats[4];
// A snip closes the blades in this long and opens them again in the next 0.12 s.
constexpr double snipCloses = 0.07;
constexpr double snipOpens = 0.12;
// A photo pops this long after its flash, then flies off; it is gone photoFlight after popping.
constexpr double photoDelay = 0.02;
constexpr double photoFlight = 0.55;
constexpr QPointF photoAway{330, -290};

double radians(double degrees) {
  return degrees * std::numbers::pi / 180;
}

// The linear blend of two rectangles, exact at both ends.
QRectF blend(const QRectF& from, const QRectF& to, double k) {
  auto mix = [k](double a, double b) { return (1 - k) * a + k * b; };
  return {mix(from.x(), to.x()), mix(from.y(), to.y()), mix(from.width(), to.width()), mix(from.height(), to.height())};
}

QRectF grown(const QRectF& rect, double by) {
  return rect.adjusted(-by, -by, by, by);
}

// A snip: closing with easeIn, opening again with easeOut.
double shutAround(double time, double closesFrom) {
  const double closed = closesFrom + snipCloses;
  return Easing::easeIn.value(time, closesFrom, closed) - Easing::easeOut.value(time, closed, closed + snipOpens);
}

void fillMeeting(ShotFrame& shot, double t) {
  if (t >= 1.5 && t < 2.99) {
    // Shows up 40 points outside the recorded area and settles on it, later narrows to the slide.
    const QRectF settled = blend(grown(recordedArea, 40), recordedArea, Easing::easeOut.value(t, 1.5, 1.75));
    shot.selection = blend(settled, onStage(Markings::slideArea), Easing::easeInOut.value(t, 2.6, 2.9));
    shot.selectionShows = Easing::easeOut.value(t, 1.5, 1.68);
  }
  const double shows = Easing::easeOut.value(t, 1.72, 1.82) * (1 - Easing::easeIn.value(t, 2.52, 2.6));
  if (shows > 0) {
    // Counts a second every 0.2 s up to four; the dot pulses every 0.6 s.
    const int seconds = static_cast<int>(std::trunc((t - 1.72) / 0.2));
    shot.recording =
        Recording{shows, std::clamp(seconds, 0, 4), 0.6 + 0.4 * std::cos(2 * std::numbers::pi * (t - 1.72) / 0.6)};
  }
}

void fillAudit(ShotFrame& shot, double t) {
  shot.highlight = Easing::easeInOut.value(t, 4.1, 4.42);
  shot.badge = Easing::overshoot.value(t, 4.42, 4.6);
  shot.arrow = Easing::easeOut.value(t, 4.6, 4.86);
  if (t >= 4.9 && t < 5.22) {
    const QRectF area = onStage(Markings::auditArea);
    shot.selection = blend(grown(area, 40), area, Easing::easeOut.value(t, 4.9, 5.15));
    shot.selectionShows = Easing::easeOut.value(t, 4.9, 5.08);
  }
}

void addShots(Frame& frame, double t) {
  for (std::size_t index = 0; index < allShots.size(); ++index) {
    const double start = index == 0 ? 0.0 : cuts[index - 1].at + snip;
    const double end = cuts[index].at;
    if (!(start <= t && t < end + halvesGone)) continue;

    ShotFrame shot;
    shot.shot = allShots[index];
    shot.opacity = 1 - Easing::easeIn.value(t, end + halvesFade, end + halvesGone);
    // A new shot settles from a slight zoom.
    shot.zoom = index == 0 ? 0.0 : 0.06 * (1 - Easing::easeOut.value(t, start, start + 0.55));
    if (t - end >= snip) {
      const double e = Easing::easeOut.value(t, end + snip, end + halvesGone);
      shot.split = Split{cuts[index].angle, 64 * e, 3 * e};
    }
    if (shot.shot == Shot::meeting) fillMeeting(shot, t);
    if (shot.shot == Shot::audit) fillAudit(shot, t);
    frame.shots.push_back(shot);
  }
}

std::optional<Scissors> scissorsAt(double t) {
  if (t < 0.05) return std::nullopt;
  if (t < cuts[0].at) {
    // The opening: they grow in at the centre and snip twice in the air.
    return Scissors{0,
                    0,
                    0,
                    1.3 * (0.6 + 0.4 * Easing::overshoot.value(t, 0.05, 0.4)),
                    std::max(shutAround(t, introSnips[0]), shutAround(t, introSnips[1])),
                    Easing::linear.value(t, 0.05, 0.2)};
  }
  for (std::size_t index = 0; index < cuts.size(); ++index) {
    const double s = t - cuts[index].at;
    if (s < 0 || s >= scissorsGone) continue;
    const double angle = cuts[index].angle;
    // The first cut starts where the opening left them and turns them onto the line; the later
    // ones fly in along the line from its far side, already turned.
    const bool first = index == 0;
    const double leadIn = first ? 0.0 : -560 * (1 - Easing::easeOut.value(s, 0, scissorsArrive));
    const double turning = first ? Easing::easeInOut.value(s, 0, scissorsArrive) : 1.0;
    const double travel = 640 * Easing::easeIn.value(s, snip, scissorsGone);
    const double along = travel + leadIn;
    return Scissors{std::cos(radians(angle)) * along,
                    std::sin(radians(angle)) * along,
                    (angle - 90) * turning,
                    first ? 1.3 : 1.1,
                    Easing::easeIn.value(s, scissorsArrive, snip) - Easing::easeOut.value(s, snip, halvesFade),
                    1};
  }
  return std::nullopt;
}

// The cut windows never overlap, so each cut draws its own line in turn.
std::optional<Line> lineAt(double t) {
  for (const Cut& cut : cuts) {
    const double s = t - cut.at;
    if (s >= 0.26 && s < scissorsGone) {
      return Line{cut.angle, Easing::linear.value(s, 0.26, snip) * (1 - Easing::easeIn.value(s, 0.34, scissorsGone))};
    }
  }
  return std::nullopt;
}

std::optional<PhotoFrame> photoAt(double t) {
  for (const PhotoTime& taken : photoTimes) {
    const double s = t - taken.at - photoDelay;
    if (s < 0 || s >= photoFlight) continue;
    const QPointF centre = photoCentre(taken.photo);
    const double pop = Easing::easeOut.value(s, 0, 0.1);
    const double k = Easing::easeIn.value(s, 0.1, photoFlight);
    const QPointF at = centre + k * (photoAway - centre);
    // It fades during the last part of its flight.
    return PhotoFrame{taken.photo,
                      at.x(),
                      at.y(),
                      -14 * k,
                      (1 + 0.05 * pop) * (1 - 0.64 * k),
                      1 - Easing::easeIn.value((k - 0.55) / 0.45)};
  }
  return std::nullopt;
}

double flashAt(double t) {
  auto flashOf = [t](double at, double strength) {
    return strength * (Easing::linear.value(t, at, at + 0.04) - Easing::easeOut.value(t, at + 0.04, at + 0.34));
  };
  double flash = 0;
  for (const PhotoTime& taken : photoTimes) flash = std::max(flash, flashOf(taken.at, 0.8));
  for (double snipAt : introSnips) flash = std::max(flash, flashOf(snipAt + snipCloses, 0.12));
  return flash;
}

}  // namespace

int rawValue(Shot shot) {
  return static_cast<int>(shot);
}

std::optional<Shot> shotFromRaw(std::int64_t raw) {
  if (raw < 0 || raw > 2) return std::nullopt;
  return static_cast<Shot>(raw);
}

double gradientAngle(Shot shot) {
  switch (shot) {
    case Shot::colours:
      return -90;
    case Shot::meeting:
      return -40;
    case Shot::audit:
      return -140;
  }
  return -90;
}

Frame frame(double time) {
  Frame result;
  result.shots.reserve(2);
  addShots(result, time);
  result.scissors = scissorsAt(time);
  result.line = lineAt(time);
  result.photo = photoAt(time);
  result.flash = flashAt(time);
  result.page = Easing::linear.value(time, pageStart, duration);
  result.window = Easing::easeOut.value(time, 0, 0.15);
  return result;
}

const std::array<double, 7>& clickTimes() {
  static const std::array<double, 7> times = [] {
    std::array<double, 7> moments{
        introSnips[0] + snipCloses, introSnips[1] + snipCloses, cuts[0].at + snip, cuts[1].at + snip,
        cuts[2].at + snip,          photoTimes[0].at,           photoTimes[1].at};
    std::sort(moments.begin(), moments.end());
    return moments;
  }();
  return times;
}

const Picture* picture(Shot shot) {
  switch (shot) {
    case Shot::meeting:
      return &Markings::meeting();
    case Shot::audit:
      return &Markings::audit();
    case Shot::colours:
      break;
  }
  return nullptr;
}

QRectF onStage(const QRectF& pictureRect) {
  return pictureRect.translated(stage.x(), stage.y());
}

QPointF photoCentre(Photo photo) {
  const QRectF area = onStage(photo == Photo::slide ? Markings::slideArea : Markings::auditArea);
  // The photo's own frame: 10 points to the left, right and top, 28 at the bottom (y upwards).
  const QRectF framed = area.adjusted(-10, -28, 10, 10);
  return {framed.x() + framed.width() / 2, framed.y() + framed.height() / 2};
}

}  // namespace Vorell::WelcomeFilm
