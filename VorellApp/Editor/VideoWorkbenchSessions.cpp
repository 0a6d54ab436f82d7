/*
 * Puts a video session on show in the workbench, takes it off again, and tells the user how its
 * edits stand. Showing first puts the previous session away, then binds the new one, gives at most
 * one opening notice and turns to the loader. A returning session in conflict with unkept changes
 * stops before the loader. Showing, putting away and closing all raise showing_, and a load is
 * started with the number it then has.
 */
#include "VorellApp/Editor/VideoBubbleFrames.h"
#include "VorellApp/Editor/VideoFilmstrip.h"
#include "VorellApp/Editor/VideoLoading.h"
#include "VorellApp/Editor/VideoStage.h"
#include "VorellApp/Editor/VideoStanding.h"
#include "VorellApp/Editor/VideoWorkbench.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellApp/Editor/VideoPlayback.h"

#include <QPointer>

#include <algorithm>

namespace Vorell {

// --- Showing and putting away -------------------------------------------------------------------------

void VideoWorkbench::show(const SessionPointer& shown, bool fresh) {
  timeline_->setFilmFrames({});
  timeline_->update();
  // This must run while session_ still names the previous session, because its resume place and
  // edits are read through it.
  putAway(true);

  QPointer<VideoWorkbench> self(this);
  // The callback is stored in the session itself, so it holds that session weakly; a shared
  // pointer here would keep the session alive. The comparison with session_ silences a session
  // that is no longer on show.
  std::weak_ptr<VideoSession> weak = shown;
  shown->onChangedElsewhere = [self, weak](Standing standing) {
    const auto session = weak.lock();
    if (self && session && self->session_ == session) self->standing_->react(standing);
  };
  session_ = shown;
  standing_->forgetHeldCutsWarning();
  shelf_.putOnShow(shown);

  if (fresh) {
    // Shared files come before the association notice, and that before the later-version one. If
    // either look-up gives no answer, the later notices still get their turn.
    bool told = false;
    auto resolved = shown->captureFiles().resolution();
    if (const auto* resolution = std::get_if<HeldCaptureFiles::Resolution>(&resolved)) {
      const auto shares = resolution->sharesSidecar(shown->captureFiles());
      if (const bool* answer = std::get_if<bool>(&shares)) {
        shown->captureFiles().noteShared(*answer);
        if (*answer) {
          tell(phrased(u"唯讀：這裡有另一個擷取和這個擷取共用標註或剪輯。要編輯，請把這個擷取單獨拷貝到別的資料夾，"
                       u"在那裡編輯拷貝。這裡的檔案都不搬、不改名。",
                       u"Read-only: another capture here shares this capture's marks or cuts. To edit, copy this "
                       u"capture alone into another folder and edit the copy there. Nothing here is moved or renamed."),
               NoticeKind::info, 5);
          told = true;
        }
      }
    }
    if (!told) {
      if (const auto association = shown->associationNoticeText()) {
        tell(QString::fromStdString(*association), NoticeKind::info, 7);
      } else if (shown->isFromLaterVersion()) {
        tell(phrased(u"這支影片是用比較新的 Vorell 剪的。這一版不改它，免得蓋掉那些剪輯；播放和另存照常可以。",
                     u"This video was cut with a newer Vorell. This one leaves it as it is, so as not to write over "
                     u"those cuts; it can still be played and saved elsewhere."),
             NoticeKind::info, 5);
      }
    }
  }

  // This is the second raise in one showing: from 4, putAway makes it 5 and this makes it 6, which
  // startLoading receives.
  ++showing_;
  refreshControls();
  if (!fresh) {
    const VideoSession::Inspection inspection = shown->inspect();
    if (inspection.standing == Standing::inConflict && inspection.hasUnkeptChanges) return;
  }
  if (shown->hasPicture()) {
    loader_->presentLoaded(shown);
  } else {
    loader_->startLoading(shown, showing_);
  }
}

void VideoWorkbench::stopWorkOnShown() {
  loader_->stop(true);
  filmstrip_->stop();
}

// The place and selection are read before the timeline is emptied, and keepEdits runs before
// session_ is reset. If playback is not current, a default Resume replaces any earlier one.
void VideoWorkbench::putAway(bool keepsEdits) {
  stopWorkOnShown();

  if (hasPictureOnShow()) {
    if (playback_->isCurrent()) {
      session_->resume = VideoSession::Resume{timeline_->position(), timeline_->selection()};
    } else {
      session_->resume = VideoSession::Resume{};
    }
    if (keepsEdits) keepEdits();
  }
  ++showing_;
  playback_->clear();
  timeline_->dismissHowTo();
  hidePanels(true);
  bubbles_->dropFrames();
  session_.reset();
  emptyTimeline();
  timeline_->update();
  timeline_->updateToolTips();
}

// Picks the one notice that fits the session's standing. An original edit with unkept changes
// still goes on, since a return to the original can itself be unkept. Only asHeld gets past the
// switch.
void VideoWorkbench::keepEdits() {
  if (!session_ || isSaving_) return;
  const bool unkept = session_->hasUnkeptChanges();
  if (session_->currentEdit().isOriginal() && !unkept) return;
  const VideoSession::Inspection inspection = session_->inspect();
  switch (inspection.standing) {
    case Standing::temporarilyUnavailable:
      tell(standing_->unavailableText(), NoticeKind::warning, 3);
      return;
    case Standing::inConflict:
      tell(errorWords(EditorError::inConflict()), NoticeKind::failure, 6);
      return;
    case Standing::changedElsewhere:
      tell(phrased(u"沒有保存：這個擷取的檔案在別處改過了，所以沒有蓋掉它們",
                   u"Not kept: this capture's files were changed elsewhere, so they were not written over"),
           NoticeKind::warning, 5);
      return;
    case Standing::asHeld:
      break;
  }
  if (inspection.hasUnkeptChanges) {
    tell(phrased(u"這支影片的剪輯只留在這裡。請另存一份來保留。",
                 u"This video's edits are held only here. Save a copy to keep them."),
         NoticeKind::warning, 5);
    return;
  }
  const std::string name = session_->url().filename().string();
  tellAtBottom(QString::fromStdString(phrase("「" + name + "」的剪輯已保留，還沒存成影片",
                                             "The edits to “" + name + "” are kept, not yet saved as a video",
                                             currentInterfaceLanguage())),
               NoticeKind::info, 2.6);
}

// Drops a repeat of the last session with an equal edit. Both records are written before onEdited
// runs, so a call made from within it with the same edit returns at once.
void VideoWorkbench::announceEdit(const SessionPointer& edited) {
  if (!edited) return;
  if (announcedSession_.lock() == edited && announcedEdit_ && *announcedEdit_ == edited->currentEdit()) return;
  announcedSession_ = edited;
  announcedEdit_ = edited->currentEdit();
  if (onEdited) onEdited(VideoSessionShelf::currentPlace(*edited));
}

// --- Services -------------------------------------------------------------------------------------------------

std::optional<HeldThumbnail> VideoWorkbench::heldThumbnail(const std::filesystem::path& url) const {
  return shelf_.heldThumbnail(url, session_);
}

std::vector<VideoWorkbench::SessionPointer> VideoWorkbench::heldSessions() const {
  return shelf_.heldSessions(session_);
}

// Unlike putAway, this records no resume place and gives no notice about edits.
void VideoWorkbench::closeAll() {
  stopWorkOnShown();
  ++showing_;
  bubbles_->dropFrames();
  playback_->clear();
  session_.reset();
  shelf_.clear();
}

// Renders only for a current inspection that found the files as held, with no refusal and no save
// running. hasPictureOnShow is asked first because session_ is used right after it.
void VideoWorkbench::applyInspection(const VideoSession::Inspection& inspection) {
  if (!hasPictureOnShow() || !session_->inspectionIsCurrent(inspection) || inspection.standing != Standing::asHeld ||
      inspection.refusal || isSaving_) {
    return;
  }
  if (!playback_->isCurrent()) playback_->render(timeline_->position());
}

void VideoWorkbench::copyVideoFile(const std::function<void(const std::filesystem::path&)>& toClipboard) {
  if (!session_) return;
  // An edited video is saved as a new one first, and that copy goes.
  if (!session_->currentEdit().isOriginal()) {
    if (copyEditedFile) copyEditedFile(toClipboard);
    return;
  }
  toClipboard(session_->mediaURL());
}

}  // namespace Vorell
