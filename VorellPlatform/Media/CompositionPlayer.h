#pragma once

#include "VorellPlatform/Media/Composition.h"

#include <QImage>
#include <QObject>
#include <QSize>

#include <memory>

namespace VorellPlatform {

// Plays one composition at a time: paused (rate 0) or at its own speed (rate 1), seeks to the
// very frame asked for, steps frames, and hands out the picture on show at the size its surface
// asks for. Main thread only; signals arrive on the main thread.
class CompositionPlayer : public QObject {
  Q_OBJECT

public:
  // How often `ticked` reports the time while playing.
  static constexpr double tickSeconds = 1.0 / 30;

  using QObject::QObject;

  // The player of this build, or none when it cannot start.
  static std::unique_ptr<CompositionPlayer> make();

  // A new composition, paused at its start; an empty one (no spans) takes the item away.
  virtual void setComposition(const Composition& composition) = 0;
  virtual void clear() = 0;
  virtual bool hasComposition() const = 0;

  virtual double rate() const = 0;
  virtual void play() = 0;
  virtual void pause() = 0;
  // Exactly to that moment of the edited timeline, clamped into it; the time reads as the
  // target at once, the picture follows when it is decoded.
  virtual void seek(double seconds) = 0;
  // Exactly `count` frames on (back when negative) from the moment on show.
  virtual void stepFrames(int count) = 0;
  virtual double currentSeconds() const = 0;

  // The picture on show, filling the asked size and cut to it; null before the first.
  virtual QImage currentPicture() const = 0;
  // In device pixels; an empty size renders at the video's own size.
  virtual void setPictureSize(QSize pixels) = 0;
  // Frames the player could not show in time since the composition was set.
  virtual long long droppedFrames() const = 0;
  // Moments since the composition was set when the next frame was not yet made as its time came;
  // unlike the dropped frames, a machine too busy to wake the player on time adds none.
  virtual long long framesNotReadyInTime() const = 0;

signals:
  void rateChanged(double rate);
  // Every tick while playing, and once after each seek and rate change.
  void ticked(double seconds);
  void pictureChanged();
};

}  // namespace VorellPlatform
