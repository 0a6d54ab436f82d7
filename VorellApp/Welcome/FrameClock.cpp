/*
 * Calls frameDue_ with the clock's time at each timer tick. Pausing goes through follow(), which
 * alone starts and stops the timer.
 */
#include "VorellApp/Welcome/FrameClock.h"

#include "VorellApp/Interface/FloatingWindow.h"

namespace Vorell {

FrameClock::FrameClock(std::function<void(double)> frameDue, Now now, bool runsTimer)
    : frameDue_(std::move(frameDue)), now_(now ? std::move(now) : Now(steadySeconds)), runsTimer_(runsTimer) {
  // A coarse timer may fire up to 5 % late, which shows as an uneven step at 60 frames a second.
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(intervalMilliseconds());
  connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
}

double FrameClock::now() const {
  return now_();
}

void FrameClock::setPaused(bool paused) {
  paused_ = paused;
  follow();
}

void FrameClock::setRate(Rate rate) {
  rate_ = rate;
  timer_.setInterval(intervalMilliseconds());
}

int FrameClock::intervalMilliseconds() const {
  // Whole milliseconds only come near the rates: 16 gives 62.5 ticks a second, 33 about 30.3.
  return rate_ == Rate::full ? 16 : 33;
}

void FrameClock::tick() {
  if (frameDue_) frameDue_(now());
}

void FrameClock::follow() {
  const bool wanted = runsTimer_ && !paused_;
  // Starting a running timer would begin its wait anew and put off the next frame.
  if (wanted && !timer_.isActive()) timer_.start();
  if (!wanted && timer_.isActive()) timer_.stop();
}

}  // namespace Vorell
