/*
 * Brings a session from unread tracks to a video on the stage, then has the whole of it proven in
 * the background. `startLoading` leads to `presentLoaded`, which sets up the stage and timeline
 * and ends by calling `startProving`. Loading and proving each have a stop source, whose mere
 * presence is what `isLoading` and `isProving` answer. The callbacks hold the session weakly and
 * carry the number of the showing, so a late result for another showing is not presented.
 */
#include "VorellApp/Editor/VideoLoading.h"

#include "VorellApp/Editor/VideoFilmstrip.h"
#include "VorellApp/Editor/VideoPlayback.h"
#include "VorellApp/Editor/VideoStage.h"
#include "VorellApp/Editor/VideoStanding.h"
#include "VorellApp/Editor/VideoTimelineView.h"
#include "VorellApp/Editor/VideoViews.h"
#include "VorellApp/Editor/VideoWorkbench.h"
#include "VorellCore/Document/EditorError.h"
#include "VorellCore/Marks/HeldCapture.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Video/VideoEdit.h"
#include "VorellPlatform/Media/VideoSession.h"

#include <QPointer>

#include <algorithm>
#include <mutex>
#include <variant>

namespace Vorell {

using Standing = HeldCapture::Standing;
using VorellPlatform::VideoSession;

VideoLoading::VideoLoading(VideoWorkbench& workbench) : workbench_(workbench) {}

VideoLoading::~VideoLoading() = default;

QString VideoLoading::cannotOpenText(const std::filesystem::path& url, const QString& reason) {
  const std::string name = url.filename().string();
  const std::string text = reason.toStdString();
  return QString::fromStdString(
      phrase("無法開啟 " + name + "：" + text, "Cannot open " + name + ": " + text, currentInterfaceLanguage()));
}

// Without `forget` the sources stay in place. The callbacks leave at their stop check without
// clearing them, so both still count as under way, and `startProvingIfNeeded` starts nothing.
void VideoLoading::stop(bool forget) {
  if (loading_) loading_->request_stop();
  if (proving_) proving_->request_stop();
  if (!forget) return;
  loading_.reset();
  proving_.reset();
}

void VideoLoading::startLoading(const VideoSessionPointer& loaded, std::uint64_t showingNow) {
  loading_.emplace();
  QPointer<VideoLoading> self(this);
  std::weak_ptr<VideoSession> weak = loaded;
  const std::stop_token stop = loading_->get_token();
  loaded->loadTracks(
      [self, weak, showingNow, stop](std::optional<VideoSession::Error> error) {
        const auto session = weak.lock();
        if (!self || !session || stop.stop_requested()) return;
        VideoWorkbench& workbench = self->workbench_;
        // The same session can be shown again, so the pointer alone does not tell two showings
        // apart; the number does.
        if (workbench.showing() != showingNow || workbench.session() != session) return;
        // Cleared before presenting or telling, so that controls refreshed from here on no longer
        // find loading under way.
        self->loading_.reset();
        if (!error) {
          self->presentLoaded(session);
          return;
        }
        if (VideoSession::isCancellation(*error)) return;
        const auto* editorError = std::get_if<EditorError>(&*error);
        // The advice to select the video again is given only when the session has no unkept
        // changes; otherwise the error's own words are used.
        const QString reason =
            editorError && editorError->kind() == EditorError::Case::mediaChanged && !session->hasUnkeptChanges()
                ? phrased(u"這支影片在開啟時變了。請再選一次。",
                          u"This video changed while it was being opened. Select it again.")
                : QString::fromStdString(VideoSession::errorText(*error));
        workbench.tell(cannotOpenText(session->url(), reason), NoticeKind::failure, 5);
        workbench.refreshControls();
        emit workbench.loadFailed();
      },
      stop);
}

void VideoLoading::presentLoaded(const VideoSessionPointer& loaded) {
  VideoWorkbench& workbench = workbench_;
  VideoTimelineView* timeline = workbench.views().timeline();
  workbench.views().stage()->setAspect(loaded->aspect());
  if (timeline->aspect() != loaded->aspect()) {
    timeline->setAspect(loaded->aspect());
    timeline->update();
  }
  const VideoSession::Resume resume = loaded->resume.value_or(VideoSession::Resume{});
  if (workbench.hasPictureOnShow()) {
    const VideoSession::Inspection inspection = workbench.session()->inspect();
    // Only files that are still as held go to the player. Any other standing is shown instead,
    // with the position it was left at.
    if (inspection.standing == Standing::asHeld) {
      workbench.playback().render(resume.position);
    } else {
      workbench.standing().show(inspection.standing, true, resume.position);
    }
  } else {
    workbench.filmstrip().stop();
    workbench.refreshControls();
  }
  if (resume.selection) {
    const double length = loaded->currentEdit().editedDuration(loaded->duration());
    const double lower = std::max(resume.selection->start, 0.0);
    const double upper = resume.selection->end;
    // A stretch that no longer fits is dropped, not trimmed at its end, and one covering
    // everything is not set. With a length of 10, 2 to 6 is set, -1 to 6 becomes 0 to 6, while 4
    // to 12 and 0 to 10 are left out.
    if (upper <= length && (lower > 0 || upper < length) && lower <= upper) {
      timeline->setSelection(VideoEdit::Stretch{lower, upper});
      timeline->update();
      workbench.refreshControls();
    }
  }
  workbench.offerHowTo();
  startProving(loaded);
  emit workbench.presented();
}

void VideoLoading::startProving(const VideoSessionPointer& proven) {
  if (!proven || proven->isFromLaterVersion()) return;
  if (const auto& sharing = proven->captureFiles().sharingAtOpen()) {
    // The lock covers only these two reads and is let go before any proof starts.
    std::lock_guard lock(sharing->lock);
    if (sharing->lastKnown == true && !sharing->unavailable) return;
  }
  if (proven->isProven()) return;
  // The earlier run holds a token of the old source, so its callback sees the stop and leaves the
  // new `proving_` alone.
  if (proving_) proving_->request_stop();
  proving_.emplace();
  proveOnce(proven, workbench_.showing(), true);
}

void VideoLoading::startProvingIfNeeded() {
  if (workbench_.session() && !proving_) startProving(workbench_.session());
}

void VideoLoading::proveOnce(const VideoSessionPointer& proven, std::uint64_t showingNow, bool firstAttempt) {
  QPointer<VideoLoading> self(this);
  std::weak_ptr<VideoSession> weak = proven;
  // A second attempt takes its token from the same source, so one stop request ends either
  // attempt.
  const std::stop_token stop = proving_->get_token();
  proven->proveIfNeeded(
      [self, weak, showingNow, firstAttempt, stop](std::optional<VideoSession::Error> error) {
        const auto session = weak.lock();
        if (!self || !session || stop.stop_requested()) return;
        if (error && VideoSession::isCancellation(*error)) return;
        // One more attempt, and only while the files are as held; if they are not, reading again
        // would not help, and `finishProving` looks at what became of them.
        if (error && firstAttempt && session->inspect().standing == Standing::asHeld) {
          self->proveOnce(session, showingNow, false);
          return;
        }
        self->finishProving(session, showingNow, error.has_value());
      },
      stop);
}

void VideoLoading::finishProving(const VideoSessionPointer& proven, std::uint64_t showingNow, bool failed) {
  VideoWorkbench& workbench = workbench_;
  // Returns without clearing `proving_`, which may by now belong to a newer showing.
  if (workbench.showing() != showingNow || workbench.session() != proven) return;
  proving_.reset();
  if (!failed) {
    workbench.refreshControls();
    workbench.offerHowTo();
  } else {
    // Raised only around this call, so that the check can tell it was not the user who asked. An
    // error from it means the files no longer stand, and then the warning below is left out.
    looksWithoutAction_ = true;
    const bool held = !workbench.checkShownSession(true);
    looksWithoutAction_ = false;
    if (held) {
      workbench.tell(
          phrased(
              u"Vorell 現在讀不完整這支影片，所以還不能剪；播放、拷貝和儲存照常可以。再按一次「剪掉」會再檢查一次。",
              u"Vorell could not read the whole of this video just now, so it cannot be cut yet; it can be "
              u"played, copied and saved. Press Cut again to check it again."),
          NoticeKind::warning, 6);
    }
    workbench.refreshControls();
  }
  // Reached after success and failure alike, so a listener has to ask the session whether it is
  // proven.
  if (workbench.onProven) workbench.onProven();
  emit workbench.provingEnded();
}

}  // namespace Vorell
