/*
 * Runs the hover bubble: its time and note are set at once, while the frame is fetched by a worker
 * and delivered back on the main thread. While one frame is being made, newer requests only
 * overwrite the wanted moment, and the finished one starts the next. What was on show at the start
 * is captured with each request and compared at the end, which decides whether the picture is
 * used.
 */
#include "VorellApp/Editor/VideoBubbleFrames.h"

#include "VorellApp/Editor/TimeBubble.h"
#include "VorellApp/Editor/TimelinePanels.h"
#include "VorellApp/Editor/VideoPlayback.h"
#include "VorellApp/Editor/VideoTimelineView.h"
#include "VorellApp/Editor/VideoViews.h"
#include "VorellApp/Editor/VideoWorkbench.h"
#include "VorellCore/Video/MediaFailure.h"
#include "VorellCore/Video/VideoClock.h"
#include "VorellCore/Video/VideoEdit.h"
#include "VorellCore/Video/VideoSaveNames.h"
#include "VorellPlatform/Media/VideoSessionWork.h"

#include <QImage>
#include <QPointer>
#include <QString>

#include <cmath>
#include <variant>

namespace Vorell {

using VorellPlatform::FrameGenerator;
namespace SessionWork = VorellPlatform::SessionWork;

VideoBubbleFrames::VideoBubbleFrames(VideoWorkbench& workbench) : workbench_(workbench) {}

VideoBubbleFrames::~VideoBubbleFrames() = default;

FrameGenerator::Settings VideoBubbleFrames::frameSettings() {
  FrameGenerator::Settings settings;
  settings.toleranceBefore = settings.toleranceAfter = 0.2;
  settings.largest = QSize(440, 440);
  return settings;
}

void VideoBubbleFrames::newRevision() {
  // Makes a frame under way count as stale on arrival. The wanted moment is kept, so that arrival
  // asks for it again.
  ++revision_;
  if (bubble_) bubble_->setPicture(QImage());
}

void VideoBubbleFrames::dropFrames() {
  ++revision_;
  // With no wanted moment, a frame still under way starts no successor. The worker holds its own
  // reference to the generator, so letting go here does not cut it off.
  wantedFrame_.reset();
  frames_.reset();
}

bool VideoBubbleFrames::isShowing() const {
  return bubble_ && bubble_->isShowing();
}

void VideoBubbleFrames::hide(bool forget) {
  if (bubble_) hideTimelinePanel(bubble_->panel());
  if (forget) bubble_.reset();
}

void VideoBubbleFrames::request(bool whenCurrent, double time) {
  // Noted before any check, so a moment turned away while a frame is being made is still picked up
  // when that one finishes.
  wantedFrame_ = time;
  if (whenCurrent ? !workbench_.playback().isCurrent() : !workbench_.isStillAsHeld(false)) return;
  const auto& session = workbench_.session();
  if (isMakingFrame_ || !frames_ || !session) return;
  isMakingFrame_ = true;
  const std::uint64_t showingThen = workbench_.showing();
  const std::uint64_t revisionThen = revision_;
  // Weak, so a pending frame does not keep a closed session alive.
  std::weak_ptr<VorellPlatform::VideoSession> shown = session;
  const VideoEdit edit = session->currentEdit();
  std::shared_ptr<FrameGenerator> generator = frames_;
  QPointer<VideoBubbleFrames> self(this);
  SessionWork::onWorker([self, generator, time, showingThen, revisionThen, shown, edit] {
    auto picture = std::make_shared<std::variant<QImage, MediaFailure>>(generator->imageAt(time));
    SessionWork::onMain([self, picture, time, showingThen, revisionThen, shown, edit] {
      if (!self) return;
      VideoWorkbench& workbench = self->workbench_;
      // Cleared before the follow-up requests below, which would otherwise return at once.
      self->isMakingFrame_ = false;
      self->framesMade_.push_back(time);
      const auto& session = workbench.session();
      const bool fresh = workbench.isStillAsHeld(false) && showingThen == workbench.showing() &&
                         revisionThen == self->revision_ && session && shown.lock() == session &&
                         session->currentEdit() == edit;
      if (fresh) {
        if (auto* image = std::get_if<QImage>(picture.get()); image != nullptr && self->bubble_) {
          self->bubble_->setPicture(*image);
        }
        // After a frame for 2.00, a wanted 2.02 is close enough and 2.10 starts another.
        if (self->wantedFrame_ && std::abs(*self->wantedFrame_ - time) > 0.03) {
          self->request(false, *self->wantedFrame_);
        }
      } else if (self->wantedFrame_ && self->frames_) {
        // No comparison of times here: the picture was discarded, so even the same moment has to
        // be made again.
        self->request(false, *self->wantedFrame_);
      }
      emit workbench.bubbleFrameMade(time);
    });
  });
}

void VideoBubbleFrames::show(std::optional<double> time) {
  VideoTimelineView* timeline = workbench_.views().timeline();
  if (time && workbench_.hasPictureOnShow()) {
    if (workbench_.checkShownSession(false)) return;
    // The picture's size comes from this session's aspect and then stays; a video of another
    // aspect needs hide(true) first.
    if (!bubble_) bubble_ = std::make_unique<TimeBubble>(workbench_.session()->aspect());
    std::optional<QString> note;
    if (const auto& chosen = timeline->selection()) {
      note = QString::fromStdString(VideoSaveNames::chosenLengthText(chosen->end - chosen->start, timeline->length()));
    }
    // Set before placing, since a note can change the panel's height and the placement reads it.
    bubble_->setNote(note);
    bubble_->setTimeText(QString::fromStdString(VideoClock::textWithTenths(*time, timeline->length())));
    placeAboveTimeline(bubble_->panel(), timeline, timeline->xForTime(*time));
    request(true, *time);
    workbench_.placeStretchNote();
    return;
  }
  if (bubble_) hideTimelinePanel(bubble_->panel());
  workbench_.placeStretchNote();
}

}  // namespace Vorell
