#pragma once

#include "VorellPlatform/Media/FrameGenerator.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <memory>

namespace Vorell {

class VideoWorkbench;

// The filmstrip along the workbench's timeline: its frames made one after another on a worker,
// delivered only while the edit they were made for is still on show, and made again once the
// timeline has settled at a width that holds another number of frames. Main thread only.
class VideoFilmstrip : public QObject {
  Q_OBJECT

public:
  explicit VideoFilmstrip(VideoWorkbench& workbench);
  ~VideoFilmstrip() override;

  // How the pictures of the filmstrip are made, for a timeline of that width and a video of that aspect.
  static VorellPlatform::FrameGenerator::Settings frameSettings(double timelineWidth, double aspect);

  // Empties the strip and starts making its frames for the video on show.
  void start();
  // Stops the frames under way and empties the strip.
  void stop();
  // Stops the frames under way, leaving the strip as it is.
  void cancel();
  // Starts again once the timeline has kept its width for a moment, if the count of frames changed.
  void refitLater();

  std::uint64_t made() const { return made_; }
  std::uint64_t asked() const { return asked_; }

private:
  // One filmstrip's frames, made one after another on a worker by a generator of its own.
  struct Task {
    std::shared_ptr<VorellPlatform::FrameGenerator> generator;
    std::atomic<bool> cancelled{false};
    void cancel();
  };

  VideoWorkbench& workbench_;
  std::shared_ptr<Task> work_;
  QTimer wait_;
  std::uint64_t made_ = 0;
  std::uint64_t asked_ = 0;
};

}  // namespace Vorell
