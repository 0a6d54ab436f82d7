#pragma once

#include "VorellApp/Editor/VideoTimelineView.h"

namespace Vorell {

class VideoWorkbench;

// What the keys on the workbench's timeline do (play and pause, a frame back or on, marking a
// stretch's start and end, cutting it, the start and the end), and a cut put back from its mark.
// Main thread only.
class VideoTimelineKeys {
public:
  explicit VideoTimelineKeys(VideoWorkbench& workbench);

  void handleKey(VideoTimelineView::Key key);
  // Moves the playhead by whole frames of the edited video, paused.
  void stepFrame(int frames);
  // Puts the cut at that index back and says so.
  void restoreFromTimeline(int index);

private:
  // Chooses the stretch between the moments, or none when it would be the whole video.
  void choose(double from, double to);

  VideoWorkbench& workbench_;
};

}  // namespace Vorell
