#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace Vorell {

// The one clock of an animated window: a precise timer that hands each tick the media time of
// a steady clock, so that frames follow time whatever rate they come at. It can be paused while
// nothing on screen would change, and runs at the full rate or at the calmer one of a scene
// that only sways. Made without a timer, it ticks only when told (checks drive it by hand).
class FrameClock : public QObject {
public:
  using Now = std::function<double()>;
  enum class Rate { full, calm };

  // Made paused, at the full rate. `now` gives seconds of a steady clock; none uses the
  // application's own.
  FrameClock(std::function<void(double)> frameDue, Now now = {}, bool runsTimer = true);

  double now() const;
  void setPaused(bool paused);
  bool isPaused() const { return paused_; }
  void setRate(Rate rate);
  Rate rate() const { return rate_; }
  // The wait between ticks: 60 frames a second at the full rate, 30 at the calm one.
  int intervalMilliseconds() const;
  // Whether the timer runs now.
  bool isTicking() const { return timer_.isActive(); }
  // One tick at the present time, as the timer gives it.
  void tick();

private:
  void follow();

  std::function<void(double)> frameDue_;
  Now now_;
  bool runsTimer_;
  bool paused_ = true;
  Rate rate_ = Rate::full;
  QTimer timer_;
};

}  // namespace Vorell
