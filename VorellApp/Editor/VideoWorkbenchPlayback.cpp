/*
 * Keeps the player, the timeline and the time readout in step with the session's current edit, and
 * checks the files before the video is used. `render` is the centre: it gives the player the
 * session's composition, records which session and edit that was, and sets the timeline to match.
 * `checkShownSession` inspects the files first and renders again only when that record is out of
 * date, so playing and reading a frame both go through it. `clearPlayer` wipes the record along
 * with the player. Frames for reading are made on a worker and checked again on the main thread
 * before they are handed on.
 */
#include "VorellApp/Editor/VideoBubbleFrames.h"
#include "VorellApp/Editor/VideoFilmstrip.h"
#include "VorellApp/Editor/VideoStanding.h"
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

// Needs a session on show, as `session_` is used unchecked; the callers test `hasPictureOnShow`
// first. The caller owns the generator, which works on the composition as it is at this call.
std::unique_ptr<FrameGenerator> VideoWorkbench::makeGenerator(const FrameGenerator::Settings& settings) const {
  return std::make_unique<FrameGenerator>(session_->composition(), settings);
}

// Without a player or a composition the seek is dropped, so callers may move the timeline first
// and call this regardless.
void VideoWorkbench::seekExactly(double seconds) {
  if (player_ && player_->hasComposition()) player_->seek(seconds);
}

void VideoWorkbench::pausePlayer() {
  if (player_) player_->pause();
}

// --- Rendering and the check before every use ------------------------------------------------------

bool VideoWorkbench::render(double wanted) {
  if (!hasPictureOnShow()) return false;
  // The strip and the bubble's frames belong to the composition about to be replaced, so their
  // work is ended before the new one is set. The strip starts again further down, once the
  // timeline has its new length.
  filmstrip_->stop();
  bubbles_->newRevision();
  VorellPlatform::CompositionPlayer* shownBy = player();
  // Read before the composition is replaced, because it decides at the end whether playback
  // resumes.
  const bool wasPlaying = shownBy && shownBy->rate() != 0;

  // One copy of the edit serves the record, the length and the marks, so the three cannot
  // disagree.
  const VideoEdit edit = session_->currentEdit();
  if (shownBy) shownBy->setComposition(session_->composition());
  renderedSession_ = session_;
  renderedEdit_ = edit;
  standing_->forgetUnavailableNotice();
  bubbles_->useFrames(makeGenerator(VideoBubbleFrames::frameSettings()));

  const double length = edit.editedDuration(session_->duration());
  timeline_->setLength(length);
  timeline_->setMarks(edit.cutMarkTimes(session_->duration()));
  timeline_->updateToolTips();
  // Clamped to the edited length: with 10 seconds left after a cut, a wanted 12 becomes 10 and a
  // wanted -1 becomes 0. The seek below uses the clamped value, not `wanted`.
  timeline_->setPosition(std::min(std::max(wanted, 0.0), length));
  timeline_->update();
  seekExactly(timeline_->position());

  showTime();
  filmstrip_->start();
  // Playback resumes only if it was running and the files still stand as held; otherwise the new
  // picture stays paused.
  if (wasPlaying && renderingIsCurrent() && session_->inspect().standing == Standing::asHeld && shownBy) {
    shownBy->play();
  }
  refreshControls();
  return renderingIsCurrent();
}

std::optional<EditorError> VideoWorkbench::checkShownSession(bool announce) {
  if (!session_) return EditorError::sourceUnavailable();
  const VideoSession::Inspection inspection = session_->inspect();
  // Only this kind of refusal empties the player and the timeline. Any other refusal falls through
  // to the switch, where the standing decides.
  if (inspection.refusal && inspection.refusal->kind() == EditorError::Case::sourceUnavailable) {
    clearPlayer(false, 0);
    tell(QString::fromStdString(inspection.refusal->errorDescription(currentInterfaceLanguage())), NoticeKind::warning,
         3);
    return EditorError::sourceUnavailable();
  }
  switch (inspection.standing) {
    case Standing::temporarilyUnavailable:
      standing_->show(inspection.standing, announce, timeline_->position());
      return EditorError::temporarilyUnavailable();
    case Standing::changedElsewhere:
      standing_->show(inspection.standing, announce, timeline_->position());
      return EditorError::changedElsewhere();
    case Standing::inConflict:
      standing_->show(inspection.standing, announce, timeline_->position());
      return EditorError::inConflict();
    case Standing::asHeld:
      break;
  }
  standing_->forgetUnavailableNotice();
  standing_->forgetHeldCutsWarning();
  // Nothing returned means the session may be used. A player already holding the current edit is
  // left alone, so a check during playback does not disturb it.
  if (renderingIsCurrent()) return std::nullopt;
  if (render(timeline_->position())) return std::nullopt;
  return EditorError::sourceUnavailable();
}

void VideoWorkbench::clearPlayer(bool keepTimeline, double position) {
  if (player_) {
    player_->pause();
    player_->clear();
  }
  // With the record gone, a later successful check cannot take the emptied player for an
  // up-to-date one.
  renderedSession_.reset();
  renderedEdit_.reset();
  filmstrip_->stop();
  bubbles_->dropFrames();
  hidePanels(false);
  // Without a session there is no length to keep, so the timeline is emptied even when
  // `keepTimeline` is set.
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
  // Text widths are fractional and a minimum width is whole pixels, so the width is rounded up
  // before the margin is added: 83.2 gives 84 + 4 = 88.
  const int least = static_cast<int>(std::ceil(QFontMetricsF(timeLabel_->font()).horizontalAdvance(widest))) + 4;
  // Compared for difference, not growth, so the label may also narrow again after a cut shortens
  // the video.
  if (least != timeWidth_) {
    timeWidth_ = least;
    timeLabel_->setMinimumWidth(least);
  }
}

void VideoWorkbench::togglePlay() {
  if (!hasPictureOnShow()) return;
  VorellPlatform::CompositionPlayer* shownBy = player();
  // Pausing needs no check of the files; only starting does.
  if (shownBy && shownBy->rate() != 0) {
    shownBy->pause();
    refreshPlayButton();
    return;
  }
  // Comes before the position is read, because the check may render and so change the timeline's
  // length and playhead.
  if (checkShownSession(true)) return;
  // Within the last frame, play starts over from the beginning: at 10 seconds with a frame time of
  // 0.04, that is from 9.96 on.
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
  // The edit and source state are noted before the work starts and compared when it ends, to tell
  // whether the picture still matches.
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
  // Held weakly, so a frame still being made does not keep a closed session alive.
  std::weak_ptr<VideoSession> shown = session_;
  QPointer<VideoWorkbench> self(this);
  SessionWork::onWorker([self, generator, time, shown, edit, state, done = std::move(done)]() mutable {
    // Made on the worker, as decoding may take a while. The shared pointer carries the result to
    // the main thread without copying it.
    auto picture = std::make_shared<std::variant<QImage, MediaFailure>>(generator->imageAt(time));
    SessionWork::onMain([self, picture, shown, edit, state, done = std::move(done)] {
      if (auto* failure = std::get_if<MediaFailure>(picture.get())) {
        done(*failure);
        return;
      }
      const auto session = shown.lock();
      // `self` is tested first because the workbench may have been destroyed while the worker ran.
      if (!self || !session || self->session_ != session) {
        done(EditorError::changedElsewhere());
        return;
      }
      // The files may have changed since the first check, so they are checked again.
      if (auto error = session->ensureAsHeld()) {
        done(*error);
        return;
      }
      // If a cut was made meanwhile, the same time may now show another picture, so the frame is
      // refused.
      if (session->currentEdit() != edit || session->currentSourceState() != state) {
        done(EditorError::changedElsewhere());
        return;
      }
      done(std::optional<QImage>(std::get<QImage>(*picture)));
    });
  });
}

}  // namespace Vorell
