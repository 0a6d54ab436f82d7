#pragma once

#include "VorellPlatform/Media/FrameGenerator.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Vorell {

class TimeBubble;
class VideoWorkbench;

// The bubble over the workbench's timeline while the pointer hovers it: the time there, the
// length of the chosen stretch, and the frame at that moment, made on a worker one at a time.
// A frame made for another video, edit or rendering than the one on show is not shown, and the
// latest moment asked for is made next. Main thread only.
class VideoBubbleFrames : public QObject {
  Q_OBJECT

public:
  explicit VideoBubbleFrames(VideoWorkbench& workbench);
  ~VideoBubbleFrames() override;

  // How the pictures of the bubble are made.
  static VorellPlatform::FrameGenerator::Settings frameSettings();

  // Shows the bubble at the moment of the timeline, or hides it without one.
  void show(std::optional<double> time);
  // Asks for the frame at the moment; `whenCurrent` only while the player holds the current edit.
  void request(bool whenCurrent, double time);
  // Hides the bubble; `forget` lets it go, to be made anew.
  void hide(bool forget);
  bool isShowing() const;

  // A new rendering: frames under way are for the old one, and the bubble's picture goes.
  void newRevision();
  // The generator of the rendering on show.
  void useFrames(std::shared_ptr<VorellPlatform::FrameGenerator> frames) { frames_ = std::move(frames); }
  // Nothing is on show: no frames are made or wanted.
  void dropFrames();

  TimeBubble* bubble() const { return bubble_.get(); }
  std::uint64_t revision() const { return revision_; }
  bool isMakingFrame() const { return isMakingFrame_; }
  const std::optional<double>& wantedFrame() const { return wantedFrame_; }
  // The moments frames were made for, in order, for checks.
  const std::vector<double>& framesMade() const { return framesMade_; }

private:
  VideoWorkbench& workbench_;
  std::unique_ptr<TimeBubble> bubble_;
  std::shared_ptr<VorellPlatform::FrameGenerator> frames_;
  std::optional<double> wantedFrame_;
  bool isMakingFrame_ = false;
  std::uint64_t revision_ = 0;
  std::vector<double> framesMade_;
};

}  // namespace Vorell
