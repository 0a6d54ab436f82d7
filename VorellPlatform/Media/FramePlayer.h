#pragma once

#include "VorellPlatform/Media/CompositionPlayer.h"

#include <memory>

namespace VorellPlatform {

// The composition player on the program's own media code. A reading thread keeps the frames
// around the playhead decoded, reads on ahead while playing and starts the stretch after the
// next cut with a second reader before the cut comes; a scaling thread makes their pictures at
// the view's size; a showing thread puts each frame on show when the clock reaches it. The
// clock is the sound heard on the sound server, or the monotonic clock for a video without
// sound. Steps back are taken from the kept frames, so a key-frame interval is decoded once,
// not once a step.
class FramePlayer final : public CompositionPlayer {
  Q_OBJECT

public:
  FramePlayer();
  ~FramePlayer() override;

  void setComposition(const Composition& composition) override;
  void clear() override;
  bool hasComposition() const override;
  double rate() const override;
  void play() override;
  void pause() override;
  void seek(double seconds) override;
  void stepFrames(int count) override;
  double currentSeconds() const override;
  QImage currentPicture() const override;
  void setPictureSize(QSize pixels) override;
  long long droppedFrames() const override;
  long long framesNotReadyInTime() const override;

private:
  void announce(const QImage& picture, unsigned long long generation);
  void reachEnd(unsigned long long session);
  void setRate(double rate);

  struct Private;
  std::unique_ptr<Private> d_;
};

}  // namespace VorellPlatform
