/*
 * Draws a row of small pictures along the timeline, made on a worker thread and handed over as one
 * whole strip. `start` empties the strip, puts in blank places and sends a `Task` to the worker,
 * which makes the pictures in order and posts them back to the main thread. There they are taken
 * only if the task, its number in `asked_`, the session and the edit still stand. A change of
 * width goes through the timer, and the strip is made again only if it now needs another number of
 * pictures.
 */
#include "VorellApp/Editor/VideoFilmstrip.h"

#include "VorellApp/Editor/VideoPlayback.h"
#include "VorellApp/Editor/VideoTimelineView.h"
#include "VorellApp/Editor/VideoViews.h"
#include "VorellApp/Editor/VideoWorkbench.h"
#include "VorellCore/Video/Filmstrip.h"
#include "VorellPlatform/Media/VideoSessionWork.h"

#include <QImage>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <optional>
#include <variant>
#include <vector>

namespace Vorell {

using VorellPlatform::FrameGenerator;
namespace SessionWork = VorellPlatform::SessionWork;

// The flag goes up first: if cancelling makes `imageAt` return early, the worker already sees it
// and leaves.
void VideoFilmstrip::Task::cancel() {
  cancelled = true;
  if (generator) generator->cancel();
}

VideoFilmstrip::VideoFilmstrip(VideoWorkbench& workbench) : workbench_(workbench) {
  wait_.setSingleShot(true);
  // Each `refitLater` begins the wait anew, so a timeline being dragged wider refits only 300 ms
  // after the last change.
  wait_.setInterval(300);
  QPointer<VideoFilmstrip> self(this);
  connect(&wait_, &QTimer::timeout, this, [self] {
    if (!self) return;
    VideoTimelineView* timeline = self->workbench_.views().timeline();
    // The same sum as in `start`; if the two differed, the counts would disagree and the strip
    // would be remade needlessly.
    const double width = std::max(timeline->width() - 52.0, 1.0);
    const int count = Filmstrip::frameCount(width, 26, timeline->aspect());
    if (count != static_cast<int>(timeline->filmFrames().size())) self->start();
  });
}

VideoFilmstrip::~VideoFilmstrip() {
  cancel();
}

FrameGenerator::Settings VideoFilmstrip::frameSettings(double timelineWidth, double aspect) {
  const double width = std::max(timelineWidth - 52.0, 1.0);
  // Twice the tile for sharp frames on dense screens, with a loose tolerance: a key frame near
  // the moment is taken as it is.
  const double tile = 2 * Filmstrip::tileWidth(width, 26, aspect);
  FrameGenerator::Settings settings;
  settings.toleranceBefore = settings.toleranceAfter = 0.5;
  // At least 52 high: a tile of 80 with aspect 2 would give 40, so it becomes 52. The floor of
  // 0.01 keeps a zero aspect from dividing.
  settings.largest = QSize(static_cast<int>(std::ceil(tile)),
                           static_cast<int>(std::ceil(std::max(tile / std::max(aspect, 0.01), 52.0))));
  return settings;
}

void VideoFilmstrip::cancel() {
  if (work_) work_->cancel();
}

void VideoFilmstrip::stop() {
  if (work_) work_->cancel();
  work_.reset();
  wait_.stop();
  // A strip already posted to the main thread carries the old number and is refused.
  ++asked_;
  VideoTimelineView* timeline = workbench_.views().timeline();
  timeline->setFilmFrames({});
  timeline->update();
}

void VideoFilmstrip::refitLater() {
  wait_.start();
}

void VideoFilmstrip::start() {
  if (work_) work_->cancel();
  work_.reset();
  const std::uint64_t generation = ++asked_;
  VideoTimelineView* timeline = workbench_.views().timeline();
  timeline->setFilmFrames({});
  timeline->update();
  if (!workbench_.hasPictureOnShow() || !workbench_.isStillAsHeld(false)) return;

  const double width = std::max(timeline->width() - 52.0, 1.0);
  const double aspect = timeline->aspect();
  const int count = Filmstrip::frameCount(width, 26, aspect);
  const std::vector<double> times = Filmstrip::frameTimes(count, timeline->length());
  if (times.empty()) return;
  timeline->setFilmFrames(std::vector<std::optional<QImage>>(times.size()));
  timeline->update();

  auto task = std::make_shared<Task>();
  task->generator = workbench_.playback().makeGenerator(frameSettings(timeline->width(), aspect));
  work_ = task;

  QPointer<VideoFilmstrip> self(this);
  std::weak_ptr<VorellPlatform::VideoSession> shown = workbench_.session();
  SessionWork::onWorker([self, task, times, generation, shown] {
    auto made = std::make_shared<std::vector<std::optional<QImage>>>();
    made->reserve(times.size());
    for (double time : times) {
      if (task->cancelled) return;
      auto picture = task->generator->imageAt(time);
      // Asked again, since a cancelled picture would otherwise be stored as a failed one.
      if (task->cancelled) return;
      if (auto* image = std::get_if<QImage>(&picture)) {
        made->push_back(std::move(*image));
      } else {
        // A failed picture keeps its place, so the later ones stay at their own moments.
        made->push_back(std::nullopt);
      }
    }
    SessionWork::onMain([self, task, made, generation, shown] {
      if (!self) return;
      VideoWorkbench& workbench = self->workbench_;
      if (task->cancelled || !workbench.isStillAsHeld(false) || generation != self->asked_ ||
          shown.lock() != workbench.session() || !workbench.playback().isCurrent()) {
        return;
      }
      workbench.views().timeline()->setFilmFrames(std::move(*made));
      workbench.views().timeline()->update();
      ++self->made_;
      if (self->work_ == task) self->work_.reset();
      emit workbench.filmstripDelivered();
    });
  });
}

}  // namespace Vorell
