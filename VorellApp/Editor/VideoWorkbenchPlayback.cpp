#include "VorellApp/Editor/TimeBubble.h"
#include "VorellApp/Editor/TimelinePanels.h"
#include "VorellApp/Editor/VideoWorkbench.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Video/Filmstrip.h"
#include "VorellCore/Video/VideoClock.h"
#include "VorellCore/Video/VideoSaveNames.h"
#include "VorellPlatform/Media/CompositionPlayer.h"
#include "VorellPlatform/Media/FrameGenerator.h"
#include "VorellPlatform/Media/VideoSessionWork.h"

#include <QFontMetrics>
#include <QLabel>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace Vorell {

using VorellPlatform::FrameGenerator;
namespace SessionWork = VorellPlatform::SessionWork;

void VideoWorkbench::FilmstripTask::cancel() {
  cancelled = true;
  if (generator) generator->cancel();
}

FrameGenerator::Settings VideoWorkbench::filmstripFrames(double timelineWidth, double aspect) {
  const double width = std::max(timelineWidth - 52.0, 1.0);
  // Twice the tile for sharp frames on dense screens, with a loose tolerance: a key frame near
  // the moment is taken as it is.
  const double tile = 2 * Filmstrip::tileWidth(width, 26, aspect);
  FrameGenerator::Settings settings;
  settings.toleranceBefore = settings.toleranceAfter = 0.5;
  settings.largest = QSize(static_cast<int>(std::ceil(tile)),
                           static_cast<int>(std::ceil(std::max(tile / std::max(aspect, 0.01), 52.0))));
  return settings;
}

FrameGenerator::Settings VideoWorkbench::bubbleFrames() {
  FrameGenerator::Settings settings;
  settings.toleranceBefore = settings.toleranceAfter = 0.2;
  settings.largest = QSize(440, 440);
  return settings;
}

std::unique_ptr<FrameGenerator> VideoWorkbench::makeGenerator(const FrameGenerator::Settings& settings) const {
  return std::make_unique<FrameGenerator>(session_->composition(), settings);
}

void VideoWorkbench::seekExactly(double seconds) {
  if (player_ && player_->hasComposition()) player_->seek(seconds);
}

void VideoWorkbench::pausePlayer() {
  if (player_) player_->pause();
}

// --- Rendering and the check before every use ------------------------------------------------------

bool VideoWorkbench::render(double wanted) {
  if (!hasPictureOnShow()) return false;
  stopFilmstrip();
  ++frameRevision_;
  if (bubble_) bubble_->setPicture(QImage());
  VorellPlatform::CompositionPlayer* shownBy = player();
  const bool wasPlaying = shownBy && shownBy->rate() != 0;

  const VideoEdit edit = session_->currentEdit();
  if (shownBy) shownBy->setComposition(session_->composition());
  renderedSession_ = session_;
  renderedEdit_ = edit;
  lastUnavailableNotice_ = false;
  frames_ = makeGenerator(bubbleFrames());

  const double length = edit.editedDuration(session_->duration());
  timeline_->setLength(length);
  timeline_->setMarks(edit.cutMarkTimes(session_->duration()));
  timeline_->updateToolTips();
  timeline_->setPosition(std::min(std::max(wanted, 0.0), length));
  timeline_->update();
  seekExactly(timeline_->position());

  showTime();
  startFilmstrip();
  if (wasPlaying && renderingIsCurrent() && session_->inspect().standing == Standing::asHeld && shownBy) {
    shownBy->play();
  }
  refreshControls();
  return renderingIsCurrent();
}

std::optional<EditorError> VideoWorkbench::checkShownSession(bool announce) {
  if (!session_) return EditorError::sourceUnavailable();
  const VideoSession::Inspection inspection = session_->inspect();
  if (inspection.refusal && inspection.refusal->kind() == EditorError::Case::sourceUnavailable) {
    clearPlayer(false, 0);
    tell(QString::fromStdString(inspection.refusal->errorDescription(currentInterfaceLanguage())), NoticeKind::warning,
         3);
    return EditorError::sourceUnavailable();
  }
  switch (inspection.standing) {
    case Standing::temporarilyUnavailable:
      showStanding(inspection.standing, announce, timeline_->position());
      return EditorError::temporarilyUnavailable();
    case Standing::changedElsewhere:
      showStanding(inspection.standing, announce, timeline_->position());
      return EditorError::changedElsewhere();
    case Standing::inConflict:
      showStanding(inspection.standing, announce, timeline_->position());
      return EditorError::inConflict();
    case Standing::asHeld:
      break;
  }
  lastUnavailableNotice_ = false;
  heldCutsWarned_ = false;
  if (renderingIsCurrent()) return std::nullopt;
  if (render(timeline_->position())) return std::nullopt;
  return EditorError::sourceUnavailable();
}

void VideoWorkbench::clearPlayer(bool keepTimeline, double position) {
  if (player_) {
    player_->pause();
    player_->clear();
  }
  renderedSession_.reset();
  renderedEdit_.reset();
  stopFilmstrip();
  ++frameRevision_;
  wantedFrame_.reset();
  frames_.reset();
  hidePanels(false);
  if (keepTimeline && session_) {
    const double length = editedLength();
    timeline_->setLength(length);
    timeline_->setPosition(std::min(std::max(position, 0.0), length));
    timeline_->setMarks(session_->currentEdit().cutMarkTimes(session_->duration()));
  } else {
    timeline_->setLength(0);
    timeline_->setPosition(0);
    timeline_->setSelection(std::nullopt);
    timeline_->setMarks({});
  }
  timeline_->update();
  timeline_->updateToolTips();
}

// --- The readout and play --------------------------------------------------------------------------

void VideoWorkbench::showTime() {
  const double length = timeline_->length();
  const std::string lengthText = VideoClock::textWithTenths(length, length);
  timeLabel_->setText(
      QString::fromStdString(VideoClock::textWithTenths(timeline_->position(), length) + " / " + lengthText));
  // Wide enough for the length twice, so the readout does not jitter as the digits change.
  const QString widest = QString::fromStdString(lengthText + " / " + lengthText);
  const int least = static_cast<int>(std::ceil(QFontMetricsF(timeLabel_->font()).horizontalAdvance(widest))) + 4;
  if (least != timeWidth_) {
    timeWidth_ = least;
    timeLabel_->setMinimumWidth(least);
  }
}

void VideoWorkbench::togglePlay() {
  if (!hasPictureOnShow()) return;
  VorellPlatform::CompositionPlayer* shownBy = player();
  if (shownBy && shownBy->rate() != 0) {
    shownBy->pause();
    refreshPlayButton();
    return;
  }
  if (checkShownSession(true)) return;
  if (timeline_->position() >= editedLength() - session_->frameTime()) {
    if (!checkShownSession(true)) {
      timeline_->setPosition(0);
      timeline_->update();
      seekExactly(0);
      showTime();
    }
  }
  if (shownBy) shownBy->play();
  refreshPlayButton();
}

// --- The filmstrip ------------------------------------------------------------------------------------

void VideoWorkbench::startFilmstrip() {
  if (filmstripWork_) filmstripWork_->cancel();
  filmstripWork_.reset();
  const std::uint64_t generation = ++filmstripAsked_;
  timeline_->setFilmFrames({});
  timeline_->update();
  if (!hasPictureOnShow() || !isStillAsHeld(false)) return;

  const double width = std::max(timeline_->width() - 52.0, 1.0);
  const double aspect = timeline_->aspect();
  const int count = Filmstrip::frameCount(width, 26, aspect);
  const std::vector<double> times = Filmstrip::frameTimes(count, timeline_->length());
  if (times.empty()) return;
  timeline_->setFilmFrames(std::vector<std::optional<QImage>>(times.size()));
  timeline_->update();

  auto task = std::make_shared<FilmstripTask>();
  task->generator = makeGenerator(filmstripFrames(timeline_->width(), aspect));
  filmstripWork_ = task;

  QPointer<VideoWorkbench> self(this);
  std::weak_ptr<VideoSession> shown = session_;
  SessionWork::onWorker([self, task, times, generation, shown] {
    auto made = std::make_shared<std::vector<std::optional<QImage>>>();
    made->reserve(times.size());
    for (double time : times) {
      if (task->cancelled) return;
      auto picture = task->generator->imageAt(time);
      if (task->cancelled) return;
      if (auto* image = std::get_if<QImage>(&picture)) {
        made->push_back(std::move(*image));
      } else {
        made->push_back(std::nullopt);
      }
    }
    SessionWork::onMain([self, task, made, generation, shown] {
      if (!self || task->cancelled || !self->isStillAsHeld(false) || generation != self->filmstripAsked_ ||
          shown.lock() != self->session_ || !self->renderingIsCurrent()) {
        return;
      }
      self->timeline_->setFilmFrames(std::move(*made));
      self->timeline_->update();
      ++self->filmstripsMade_;
      if (self->filmstripWork_ == task) self->filmstripWork_.reset();
      emit self->filmstripDelivered();
    });
  });
}

// --- Bubble frames ---------------------------------------------------------------------------------------

void VideoWorkbench::requestBubbleFrame(bool whenCurrent, double time) {
  wantedFrame_ = time;
  if (whenCurrent ? !renderingIsCurrent() : !isStillAsHeld(false)) return;
  if (isMakingFrame_ || !frames_ || !session_) return;
  isMakingFrame_ = true;
  const std::uint64_t showingThen = showing_;
  const std::uint64_t revisionThen = frameRevision_;
  std::weak_ptr<VideoSession> shown = session_;
  const VideoEdit edit = session_->currentEdit();
  std::shared_ptr<FrameGenerator> generator = frames_;
  QPointer<VideoWorkbench> self(this);
  SessionWork::onWorker([self, generator, time, showingThen, revisionThen, shown, edit] {
    auto picture = std::make_shared<std::variant<QImage, MediaFailure>>(generator->imageAt(time));
    SessionWork::onMain([self, picture, time, showingThen, revisionThen, shown, edit] {
      if (!self) return;
      self->isMakingFrame_ = false;
      self->bubbleFramesMade_.push_back(time);
      const bool fresh = self->isStillAsHeld(false) && showingThen == self->showing_ &&
                         revisionThen == self->frameRevision_ && self->session_ && shown.lock() == self->session_ &&
                         self->session_->currentEdit() == edit;
      if (fresh) {
        if (auto* image = std::get_if<QImage>(picture.get()); image != nullptr && self->bubble_) {
          self->bubble_->setPicture(*image);
        }
        if (self->wantedFrame_ && std::abs(*self->wantedFrame_ - time) > 0.03) {
          self->requestBubbleFrame(false, *self->wantedFrame_);
        }
      } else if (self->wantedFrame_ && self->frames_) {
        self->requestBubbleFrame(false, *self->wantedFrame_);
      }
      emit self->bubbleFrameMade(time);
    });
  });
}

void VideoWorkbench::showTimeBubble(std::optional<double> time) {
  if (time && hasPictureOnShow()) {
    if (checkShownSession(false)) return;
    if (!bubble_) bubble_ = std::make_unique<TimeBubble>(session_->aspect());
    std::optional<QString> note;
    if (const auto& chosen = timeline_->selection()) {
      note = QString::fromStdString(VideoSaveNames::chosenLengthText(chosen->end - chosen->start, timeline_->length()));
    }
    bubble_->setNote(note);
    bubble_->setTimeText(QString::fromStdString(VideoClock::textWithTenths(*time, timeline_->length())));
    placeAboveTimeline(bubble_->panel(), timeline_, timeline_->xForTime(*time));
    requestBubbleFrame(true, *time);
    placeStretchNote();
    return;
  }
  if (bubble_) hideTimelinePanel(bubble_->panel());
  placeStretchNote();
}

// --- The frame for reading text ---------------------------------------------------------------------------

void VideoWorkbench::frameForReading(std::function<void(ReadingFrame)> done) {
  if (!hasPictureOnShow()) {
    done(std::optional<QImage>());
    return;
  }
  if (auto error = session_->ensureAsHeld()) {
    done(*error);
    return;
  }
  const VideoEdit edit = session_->currentEdit();
  const auto state = session_->currentSourceState();
  if (!state || state->media.empty()) {
    done(EditorError::changedElsewhere());
    return;
  }
  if (auto error = checkShownSession(true)) {
    done(*error);
    return;
  }
  const double time = std::min(std::max(timeline_->position(), 0.0), editedLength());
  std::shared_ptr<FrameGenerator> generator = makeGenerator(FrameGenerator::Settings{});
  std::weak_ptr<VideoSession> shown = session_;
  QPointer<VideoWorkbench> self(this);
  SessionWork::onWorker([self, generator, time, shown, edit, state, done = std::move(done)]() mutable {
    auto picture = std::make_shared<std::variant<QImage, MediaFailure>>(generator->imageAt(time));
    SessionWork::onMain([self, picture, shown, edit, state, done = std::move(done)] {
      if (auto* failure = std::get_if<MediaFailure>(picture.get())) {
        done(*failure);
        return;
      }
      const auto session = shown.lock();
      if (!self || !session || self->session_ != session) {
        done(EditorError::changedElsewhere());
        return;
      }
      if (auto error = session->ensureAsHeld()) {
        done(*error);
        return;
      }
      if (session->currentEdit() != edit || session->currentSourceState() != state) {
        done(EditorError::changedElsewhere());
        return;
      }
      done(std::optional<QImage>(std::get<QImage>(*picture)));
    });
  });
}

}  // namespace Vorell
