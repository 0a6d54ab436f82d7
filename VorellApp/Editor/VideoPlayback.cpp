/*
 * Keeps the player, the timeline and the time readout on the current edit of the session on show.
 * `render` hands the composition to the player, remembers the session and edit it came from, sets
 * up the timeline and starts the filmstrip again. `isCurrent` compares that memory with the
 * session, and `tick` pauses the player once they differ, so an edit has to be followed by
 * `render` before playing goes on. `frameForReading` stands apart: it makes one picture on a
 * worker and checks on the main thread that nothing changed meanwhile.
 */
#include "VorellApp/Editor/VideoPlayback.h"

#include "VorellApp/Editor/VideoBubbleFrames.h"
#include "VorellApp/Editor/VideoFilmstrip.h"
#include "VorellApp/Editor/VideoStanding.h"
#include "VorellApp/Editor/VideoSurface.h"
#include "VorellApp/Editor/VideoTimelineView.h"
#include "VorellApp/Editor/VideoViews.h"
#include "VorellApp/Editor/VideoWorkbench.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Video/VideoClock.h"
#include "VorellPlatform/Media/CompositionPlayer.h"
#include "VorellPlatform/Media/VideoSession.h"
#include "VorellPlatform/Media/VideoSessionWork.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <string>

namespace Vorell {

using VorellPlatform::CompositionPlayer;
using VorellPlatform::FrameGenerator;
using VorellPlatform::VideoSession;
namespace SessionWork = VorellPlatform::SessionWork;

VideoPlayback::VideoPlayback(VideoWorkbench& workbench) : workbench_(workbench) {}

VideoPlayback::~VideoPlayback() = default;

CompositionPlayer* VideoPlayback::player() {
  // Made when a video first needs it: a window that shows only pictures starts no player.
  if (!player_ && !playerTried_) {
    // Set before the attempt, so a failed one is not repeated at each call. From then on this
    // returns null, which callers have to allow for.
    playerTried_ = true;
    player_ = CompositionPlayer::make();
    if (player_) {
      QPointer<VideoPlayback> self(this);
      connect(player_.get(), &CompositionPlayer::ticked, this, [self](double seconds) {
        if (self) self->tick(seconds);
      });
      connect(player_.get(), &CompositionPlayer::rateChanged, this, [self](double) {
        if (self) self->refreshButton();
      });
      workbench_.views().playerView()->setPlayer(player_.get());
    }
  }
  return player_.get();
}

bool VideoPlayback::isPlaying() const {
  return player_ && player_->rate() != 0;
}

bool VideoPlayback::isCurrent() const {
  const auto& session = workbench_.session();
  // The first test matters: with no session on show and the remembered one gone, two null pointers
  // would compare equal. The edit is compared by value, so undoing back to the rendered edit
  // counts as current again.
  return session && renderedSession_.lock() == session && renderedEdit_ && *renderedEdit_ == session->currentEdit();
}

std::unique_ptr<FrameGenerator> VideoPlayback::makeGenerator(const FrameGenerator::Settings& settings) const {
  return std::make_unique<FrameGenerator>(workbench_.session()->composition(), settings);
}

void VideoPlayback::seekExactly(double seconds) {
  if (player_ && player_->hasComposition()) player_->seek(seconds);
}

void VideoPlayback::pause() {
  if (player_) player_->pause();
}

void VideoPlayback::clear() {
  if (player_) {
    player_->pause();
    player_->clear();
  }
  // With the memory gone `isCurrent` is false, so a late tick cannot move the playhead.
  renderedSession_.reset();
  renderedEdit_.reset();
}

bool VideoPlayback::render(double wanted) {
  VideoWorkbench& workbench = workbench_;
  if (!workbench.hasPictureOnShow()) return false;
  const auto& session = workbench.session();
  VideoTimelineView* timeline = workbench.views().timeline();
  // The old strip shows the edit being replaced, so it goes before anything else changes.
  workbench.filmstrip().stop();
  workbench.bubbleFrames().newRevision();
  CompositionPlayer* shownBy = player();
  // Read before the composition is replaced, to know at the end whether to play on.
  const bool wasPlaying = shownBy && shownBy->rate() != 0;

  const VideoEdit edit = session->currentEdit();
  if (shownBy) shownBy->setComposition(session->composition());
  // Remembered even when no player could be made, so the timeline and filmstrip still work and
  // `render` can still answer true.
  renderedSession_ = session;
  renderedEdit_ = edit;
  workbench.standing().forgetUnavailableNotice();
  workbench.bubbleFrames().useFrames(makeGenerator(VideoBubbleFrames::frameSettings()));

  const double length = edit.editedDuration(session->duration());
  timeline->setLength(length);
  timeline->setMarks(edit.cutMarkTimes(session->duration()));
  timeline->updateToolTips();
  // A moment outside the edit is moved to its nearer end: 12 in an edit of 10 becomes 10. The
  // player then seeks to the timeline's position, so both stand at the same moment.
  timeline->setPosition(std::min(std::max(wanted, 0.0), length));
  timeline->update();
  seekExactly(timeline->position());

  showTime();
  // Comes after `setLength`, because the strip spreads its moments over the timeline's length.
  workbench.filmstrip().start();
  if (wasPlaying && isCurrent() && session->inspect().standing == HeldCapture::Standing::asHeld && shownBy) {
    shownBy->play();
  }
  workbench.refreshControls();
  return isCurrent();
}

void VideoPlayback::showTime() {
  QLabel* label = workbench_.views().timeLabel();
  const double length = workbench_.views().timeline()->length();
  const std::string lengthText = VideoClock::textWithTenths(length, length);
  label->setText(QString::fromStdString(VideoClock::textWithTenths(workbench_.views().timeline()->position(), length) +
                                        " / " + lengthText));
  // Wide enough for the length twice, so the readout does not jitter as the digits change.
  const QString widest = QString::fromStdString(lengthText + " / " + lengthText);
  const int least = static_cast<int>(std::ceil(QFontMetricsF(label->font()).horizontalAdvance(widest))) + 4;
  // The width is set only when it changes, as this runs with each tick of a current player.
  if (least != timeWidth_) {
    timeWidth_ = least;
    label->setMinimumWidth(least);
  }
}

void VideoPlayback::refreshButton() {
  workbench_.views().playButton()->configure(isPlaying() ? "vorell.pause" : "vorell.play", std::nullopt, std::nullopt,
                                             std::nullopt, accentColor(), false, false);
}

void VideoPlayback::togglePlay() {
  VideoWorkbench& workbench = workbench_;
  if (!workbench.hasPictureOnShow()) return;
  CompositionPlayer* shownBy = player();
  // Pausing needs no look at the files; starting does, and an error from the check below keeps the
  // player still.
  if (shownBy && shownBy->rate() != 0) {
    shownBy->pause();
    refreshButton();
    return;
  }
  if (workbench.checkShownSession(true)) return;
  VideoTimelineView* timeline = workbench.views().timeline();
  // Less than a frame from the end counts as the end. With a length of 10 and a frame time of
  // 0.04, playing from 9.96 or later starts over at 0.
  if (timeline->position() >= workbench.editedLength() - workbench.session()->frameTime()) {
    if (!workbench.checkShownSession(true)) {
      timeline->setPosition(0);
      timeline->update();
      seekExactly(0);
      showTime();
    }
  }
  if (shownBy) shownBy->play();
  refreshButton();
}

void VideoPlayback::hold(bool held) {
  if (held) {
    // Only notes whether the player was playing. A caller that also pauses it has to call this
    // first, or the note would be false.
    playsOnWhenLetGo_ = isPlaying();
    return;
  }
  if (!playsOnWhenLetGo_) return;
  // Cleared at once, so letting go a second time does not start a player the user has paused
  // since.
  playsOnWhenLetGo_ = false;
  if (!workbench_.checkShownSession(true)) {
    if (player_) player_->play();
    refreshButton();
  }
}

void VideoPlayback::tick(double seconds) {
  if (isCurrent()) {
    // A tick while paused leaves the playhead where the user put it, and a time that is not finite
    // is ignored.
    if (std::isfinite(seconds) && isPlaying()) {
      workbench_.views().timeline()->setPosition(seconds);
      workbench_.views().timeline()->update();
    }
    showTime();
    refreshButton();
    return;
  }
  pause();
}

// Each path calls `done` once and returns. The early answers come before this method returns, the
// others later from the main thread.
void VideoPlayback::frameForReading(std::function<void(ReadingFrame)> done) {
  VideoWorkbench& workbench = workbench_;
  if (!workbench.hasPictureOnShow()) {
    done(std::optional<QImage>());
    return;
  }
  const auto& session = workbench.session();
  if (auto error = session->ensureAsHeld()) {
    done(*error);
    return;
  }
  // The edit and the source state are kept from before the picture is made, to be compared with
  // those found afterwards.
  const VideoEdit edit = session->currentEdit();
  const auto state = session->currentSourceState();
  if (!state || state->media.empty()) {
    done(EditorError::changedElsewhere());
    return;
  }
  if (auto error = workbench.checkShownSession(true)) {
    done(*error);
    return;
  }
  // The moment is fixed here, so moving the playhead while the worker is busy does not change
  // which frame is read.
  const double time = std::min(std::max(workbench.views().timeline()->position(), 0.0), workbench.editedLength());
  std::shared_ptr<FrameGenerator> generator = makeGenerator(FrameGenerator::Settings{});
  std::weak_ptr<VideoSession> shown = session;
  QPointer<VideoWorkbench> self(&workbench);
  SessionWork::onWorker([self, generator, time, shown, edit, state, done = std::move(done)]() mutable {
    auto picture = std::make_shared<std::variant<QImage, MediaFailure>>(generator->imageAt(time));
    SessionWork::onMain([self, picture, shown, edit, state, done = std::move(done)] {
      // A failure is passed on before the session is looked at, so it is told even if another
      // video is on show by now.
      if (auto* failure = std::get_if<MediaFailure>(picture.get())) {
        done(*failure);
        return;
      }
      const auto session = shown.lock();
      if (!self || !session || self->session() != session) {
        done(EditorError::changedElsewhere());
        return;
      }
      if (auto error = session->ensureAsHeld()) {
        done(*error);
        return;
      }
      // Files that are as held are not enough: a cut made meanwhile would put another frame at
      // this moment, so the picture is given up.
      if (session->currentEdit() != edit || session->currentSourceState() != state) {
        done(EditorError::changedElsewhere());
        return;
      }
      done(std::optional<QImage>(std::get<QImage>(*picture)));
    });
  });
}

}  // namespace Vorell
