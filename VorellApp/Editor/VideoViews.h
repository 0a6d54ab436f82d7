#pragma once

#include "VorellApp/Editor/VideoStage.h"
#include "VorellApp/Editor/VideoSurface.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;

namespace Vorell {

class GlassButton;
class SymbolButton;
class VideoTimelineView;

// The video editor's views: the player's surface and the stage that holds it at the video's
// aspect, and the strip under the video (the play button, the time readout, the timeline in its
// glass and the how-to button). A window takes the stage and the strip; whatever no window took
// goes with the views. Main thread only.
class VideoViews {
public:
  // `play` answers the play button and a click on the picture; `showHowTo` the how-to button.
  VideoViews(std::function<void()> play, std::function<void()> showHowTo);
  ~VideoViews();
  VideoViews(const VideoViews&) = delete;
  VideoViews& operator=(const VideoViews&) = delete;

  // The stage, made on first use; `madeStage` gives none before.
  VideoStage* stage();
  VideoStage* madeStage() const { return stage_; }
  VideoSurface* playerView() const { return playerView_; }
  VideoTimelineView* timeline() const { return timeline_; }
  QWidget* strip() const { return strip_; }
  QLabel* timeLabel() const { return timeLabel_; }
  GlassButton* playButton() const { return playButton_; }
  SymbolButton* howToButton() const { return howToButton_; }

private:
  QPointer<VideoSurface> playerView_;
  QPointer<VideoStage> stage_;
  QPointer<QWidget> strip_;
  VideoTimelineView* timeline_ = nullptr;
  QLabel* timeLabel_ = nullptr;
  GlassButton* playButton_ = nullptr;
  SymbolButton* howToButton_ = nullptr;
};

}  // namespace Vorell
