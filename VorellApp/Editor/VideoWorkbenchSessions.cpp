#include "VorellApp/Editor/TimeBubble.h"
#include "VorellApp/Editor/VideoStage.h"
#include "VorellApp/Editor/VideoWorkbench.h"
#include "VorellCore/Document/SameFile.h"
#include "VorellCore/Document/HeldHandle.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellPlatform/Media/CompositionPlayer.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace Vorell {

namespace {

QString spoken(std::u16string_view traditionalChinese, std::u16string_view english) {
  return phrase(QStringView(traditionalChinese), QStringView(english), currentInterfaceLanguage());
}

QString describe(const EditorError& error) {
  return QString::fromStdString(error.errorDescription(currentInterfaceLanguage()));
}

QString cannotOpen(const std::filesystem::path& url, const QString& reason) {
  const std::string name = url.filename().string();
  const std::string text = reason.toStdString();
  return QString::fromStdString(
      phrase("無法開啟 " + name + "：" + text, "Cannot open " + name + ": " + text, currentInterfaceLanguage()));
}

}  // namespace

// --- Which session a URL is -------------------------------------------------------------------------

std::filesystem::path VideoWorkbench::currentPlace(const VideoSession& session) const {
  return session.captureFiles().currentURL().value_or(session.captureFiles().opened());
}

bool VideoWorkbench::matches(const VideoSession& session, const std::filesystem::path& url) const {
  return isSameCapture(url, session.url(), session.openedIdentity(), currentPlace(session));
}

VideoWorkbench::SessionOrError VideoWorkbench::sessionFor(const std::filesystem::path& url) {
  const auto found =
      std::find_if(recent_.begin(), recent_.end(), [&](const SessionPointer& held) { return matches(*held, url); });
  if (found == recent_.end()) {
    auto opened = VideoSession::open(HeldCaptureFiles(url));
    if (auto* error = std::get_if<EditorError>(&opened)) return *error;
    return std::get<SessionPointer>(opened);
  }
  const SessionPointer held = *found;
  const VideoSession::Inspection inspection = held->inspect();
  if (inspection.standing == Standing::asHeld) return held;
  if (inspection.hasUnkeptChanges) {
    return inspection.standing == Standing::temporarilyUnavailable ? EditorError::temporarilyUnavailable()
                                                                   : EditorError::inConflict();
  }
  if (inspection.standing == Standing::temporarilyUnavailable) return EditorError::temporarilyUnavailable();
  if (held->inspectionIsCurrent(inspection)) {
    auto files = held->captureFiles().filesToOpen(*inspection.files);
    if (auto* error = std::get_if<EditorError>(&files)) return *error;
    auto opened = VideoSession::open(std::get<HeldCaptureFiles>(files));
    if (auto* error = std::get_if<EditorError>(&opened)) return *error;
    std::erase(recent_, held);
    return std::get<SessionPointer>(opened);
  }
  return EditorError::unkeptChanges();
}

// --- Showing and putting away -------------------------------------------------------------------------

void VideoWorkbench::applyRecentLimit() {
  std::size_t clean = static_cast<std::size_t>(std::count_if(
      recent_.begin(), recent_.end(), [](const SessionPointer& held) { return !held->hasUnkeptChanges(); }));
  for (auto place = recent_.begin(); place != recent_.end() && clean > recentSessionLimit;) {
    // The session on show is the last member and stays.
    if (*place != session_ && !(*place)->hasUnkeptChanges()) {
      place = recent_.erase(place);
      --clean;
    } else {
      ++place;
    }
  }
}

void VideoWorkbench::show(const SessionPointer& shown, bool fresh) {
  timeline_->setFilmFrames({});
  timeline_->update();
  putAway(true);

  QPointer<VideoWorkbench> self(this);
  std::weak_ptr<VideoSession> weak = shown;
  shown->onChangedElsewhere = [self, weak](Standing standing) {
    const auto session = weak.lock();
    if (self && session && self->session_ == session) self->reactToStanding(standing);
  };
  std::erase(recent_, shown);
  recent_.push_back(shown);
  session_ = shown;
  heldCutsWarned_ = false;
  applyRecentLimit();

  if (fresh) {
    bool told = false;
    auto resolved = shown->captureFiles().resolution();
    if (const auto* resolution = std::get_if<HeldCaptureFiles::Resolution>(&resolved)) {
      const auto shares = resolution->sharesSidecar(shown->captureFiles());
      if (const bool* answer = std::get_if<bool>(&shares)) {
        shown->captureFiles().noteShared(*answer);
        if (*answer) {
          tell(spoken(u"唯讀：這裡有另一個擷取和這個擷取共用標註或剪輯。要編輯，請把這個擷取單獨拷貝到別的資料夾，"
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
        tell(spoken(u"這支影片是用比較新的 Vorell 剪的。這一版不改它，免得蓋掉那些剪輯；播放和另存照常可以。",
                    u"This video was cut with a newer Vorell. This one leaves it as it is, so as not to write over "
                    u"those cuts; it can still be played and saved elsewhere."),
             NoticeKind::info, 5);
      }
    }
  }

  ++showing_;
  refreshControls();
  if (!fresh) {
    const VideoSession::Inspection inspection = shown->inspect();
    if (inspection.standing == Standing::inConflict && inspection.hasUnkeptChanges) return;
  }
  if (shown->hasPicture()) {
    presentLoaded(shown);
  } else {
    startLoading(shown, showing_);
  }
}

void VideoWorkbench::stopWorkOnShown() {
  if (loading_) loading_->request_stop();
  if (proving_) proving_->request_stop();
  loading_.reset();
  proving_.reset();
  stopFilmstrip();
}

void VideoWorkbench::putAway(bool keepsEdits) {
  stopWorkOnShown();

  if (hasPictureOnShow()) {
    if (renderingIsCurrent()) {
      session_->resume = VideoSession::Resume{timeline_->position(), timeline_->selection()};
    } else {
      session_->resume = VideoSession::Resume{};
    }
    if (keepsEdits) keepEdits();
  }
  ++showing_;
  if (player_) {
    player_->pause();
    player_->clear();
  }
  renderedSession_.reset();
  renderedEdit_.reset();
  timeline_->dismissHowTo();
  hidePanels(true);
  frames_.reset();
  wantedFrame_.reset();
  ++frameRevision_;
  session_.reset();
  timeline_->setLength(0);
  timeline_->setPosition(0);
  timeline_->setSelection(std::nullopt);
  timeline_->setMarks({});
  timeline_->update();
  timeline_->updateToolTips();
}

void VideoWorkbench::keepEdits() {
  if (!session_ || isSaving_) return;
  const bool unkept = session_->hasUnkeptChanges();
  if (session_->currentEdit().isOriginal() && !unkept) return;
  const VideoSession::Inspection inspection = session_->inspect();
  switch (inspection.standing) {
    case Standing::temporarilyUnavailable:
      tell(unavailableText(), NoticeKind::warning, 3);
      return;
    case Standing::inConflict:
      tell(describe(EditorError::inConflict()), NoticeKind::failure, 6);
      return;
    case Standing::changedElsewhere:
      tell(spoken(u"沒有保存：這個擷取的檔案在別處改過了，所以沒有蓋掉它們",
                  u"Not kept: this capture's files were changed elsewhere, so they were not written over"),
           NoticeKind::warning, 5);
      return;
    case Standing::asHeld:
      break;
  }
  if (inspection.hasUnkeptChanges) {
    tell(spoken(u"這支影片的剪輯只留在這裡。請另存一份來保留。",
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

void VideoWorkbench::announceEdit(const SessionPointer& edited) {
  if (!edited) return;
  if (announcedSession_.lock() == edited && announcedEdit_ && *announcedEdit_ == edited->currentEdit()) return;
  announcedSession_ = edited;
  announcedEdit_ = edited->currentEdit();
  if (onEdited) onEdited(currentPlace(*edited));
}

QString VideoWorkbench::unavailableText() const {
  if (session_ && session_->neverComparable()) return describe(*session_->neverComparable());
  return describe(EditorError::temporarilyUnavailable());
}

// --- When the files stop standing as held -----------------------------------------------------------------

bool VideoWorkbench::showStanding(Standing standing, bool tellAgain, double position) {
  pausePlayer();
  if (session_ && !renderingIsCurrent()) announceEdit(session_);
  switch (standing) {
    case Standing::temporarilyUnavailable:
      if (onFolderUnavailable) onFolderUnavailable();
      if (session_ && !renderingIsCurrent()) clearPlayer(true, position);
      if (tellAgain || !lastUnavailableNotice_) tell(unavailableText(), NoticeKind::warning, 3);
      lastUnavailableNotice_ = true;
      break;
    case Standing::changedElsewhere:
    case Standing::inConflict:
      lastUnavailableNotice_ = false;
      clearPlayer(false, 0);
      reactToStanding(standing, tellAgain);
      break;
    case Standing::asHeld:
      break;
  }
  return false;
}

void VideoWorkbench::reactToStanding(Standing standing, bool tellAgain) {
  if (!session_) return;
  switch (standing) {
    case Standing::asHeld:
      return;
    case Standing::temporarilyUnavailable:
      if (onFolderUnavailable) onFolderUnavailable();
      tell(unavailableText(), NoticeKind::warning, 3);
      return;
    case Standing::changedElsewhere:
    case Standing::inConflict:
      break;
  }
  if (session_->hasUnkeptChanges()) {
    if (tellAgain || !heldCutsWarned_) tell(describe(EditorError::inConflict()), NoticeKind::warning, 6);
    heldCutsWarned_ = true;
    return;
  }
  // Not inside the check that found the change.
  QPointer<VideoWorkbench> self(this);
  const SessionPointer old = session_;
  const bool afterAction = !lookingForNoAction_;
  QTimer::singleShot(0, this, [self, old, standing, afterAction] {
    if (self) self->reopenShown(old, standing, afterAction);
  });
}

void VideoWorkbench::reopenShown(const SessionPointer& old, Standing standing, bool afterAction) {
  if (!old || session_ != old) return;
  std::optional<EditorError> failure;
  auto found = sessionFor(currentPlace(*old));
  if (auto* error = std::get_if<EditorError>(&found)) {
    failure = *error;
  } else {
    const SessionPointer reopened = std::get<SessionPointer>(found);
    if (reopened->inspect().standing == Standing::asHeld) {
      putAway(false);
      show(reopened, true);
      announceEdit(reopened);
      if (afterAction && standing != Standing::inConflict) {
        tell(spoken(u"沒有做到：這個擷取的檔案在別處改過了，所以照它們現在的樣子重新開啟。請看過再試一次",
                    u"Not done: this capture's files were changed elsewhere, so it was opened again as they now "
                    u"are. Look it over and try again"),
             NoticeKind::warning, 5);
      } else {
        tell(describe(EditorError::changedElsewhere()), NoticeKind::info, 5);
      }
    } else {
      failure = EditorError::uncertainEdits();
    }
  }
  if (failure) tell(cannotOpen(old->url(), describe(*failure)), NoticeKind::failure, 5);
  if (onChange) onChange();
}

std::optional<EditorError> VideoWorkbench::adoptRecovered(const SessionPointer& replaced,
                                                          const SessionPointer& review) {
  if (replaced == review || !review->reviewStillFits(*replaced)) return EditorError::unkeptChanges();
  std::erase(recent_, replaced);
  if (std::find(recent_.begin(), recent_.end(), review) == recent_.end()) recent_.push_back(review);
  return std::nullopt;
}

std::optional<EditorError> VideoWorkbench::adoptReopened(const SessionPointer& replaced,
                                                         const SessionPointer& reopened) {
  if (replaced == reopened) return std::nullopt;
  if (replaced->hasUnkeptChanges()) return EditorError::unkeptChanges();
  std::erase(recent_, replaced);
  if (std::find(recent_.begin(), recent_.end(), reopened) == recent_.end()) recent_.push_back(reopened);
  return std::nullopt;
}

// --- Loading and proving --------------------------------------------------------------------------------------

void VideoWorkbench::startLoading(const SessionPointer& loaded, std::uint64_t showingNow) {
  loading_.emplace();
  QPointer<VideoWorkbench> self(this);
  std::weak_ptr<VideoSession> weak = loaded;
  const std::stop_token stop = loading_->get_token();
  loaded->loadTracks(
      [self, weak, showingNow, stop](std::optional<VideoSession::Error> error) {
        const auto session = weak.lock();
        if (!self || !session || stop.stop_requested() || self->showing_ != showingNow || self->session_ != session) {
          return;
        }
        self->loading_.reset();
        if (!error) {
          self->presentLoaded(session);
          return;
        }
        if (VideoSession::isCancellation(*error)) return;
        const auto* editorError = std::get_if<EditorError>(&*error);
        const QString reason =
            editorError && editorError->kind() == EditorError::Case::mediaChanged && !session->hasUnkeptChanges()
                ? spoken(u"這支影片在開啟時變了。請再選一次。",
                         u"This video changed while it was being opened. Select it again.")
                : QString::fromStdString(VideoSession::errorText(*error));
        self->tell(cannotOpen(session->url(), reason), NoticeKind::failure, 5);
        self->refreshControls();
        emit self->loadFailed();
      },
      stop);
}

void VideoWorkbench::presentLoaded(const SessionPointer& loaded) {
  stage()->setAspect(loaded->aspect());
  if (timeline_->aspect() != loaded->aspect()) {
    timeline_->setAspect(loaded->aspect());
    timeline_->update();
  }
  const VideoSession::Resume resume = loaded->resume.value_or(VideoSession::Resume{});
  if (hasPictureOnShow()) {
    const VideoSession::Inspection inspection = session_->inspect();
    if (inspection.standing == Standing::asHeld) {
      render(resume.position);
    } else {
      showStanding(inspection.standing, true, resume.position);
    }
  } else {
    stopFilmstrip();
    refreshControls();
  }
  if (resume.selection) {
    const double length = loaded->currentEdit().editedDuration(loaded->duration());
    const double lower = std::max(resume.selection->start, 0.0);
    const double upper = resume.selection->end;
    if (upper <= length && (lower > 0 || upper < length) && lower <= upper) {
      timeline_->setSelection(VideoEdit::Stretch{lower, upper});
      timeline_->update();
      refreshControls();
    }
  }
  offerHowTo();
  startProving(loaded);
  emit presented();
}

void VideoWorkbench::startProving(const SessionPointer& proven) {
  if (!proven || proven->isFromLaterVersion()) return;
  if (const auto& sharing = proven->captureFiles().sharingAtOpen()) {
    std::lock_guard lock(sharing->lock);
    if (sharing->lastKnown == true && !sharing->unavailable) return;
  }
  if (proven->isProven()) return;
  if (proving_) proving_->request_stop();
  proving_.emplace();
  proveOnce(proven, showing_, true);
}

void VideoWorkbench::startProvingIfNeeded() {
  if (session_ && !proving_) startProving(session_);
}

void VideoWorkbench::proveOnce(const SessionPointer& proven, std::uint64_t showingNow, bool firstAttempt) {
  QPointer<VideoWorkbench> self(this);
  std::weak_ptr<VideoSession> weak = proven;
  const std::stop_token stop = proving_->get_token();
  proven->proveIfNeeded(
      [self, weak, showingNow, firstAttempt, stop](std::optional<VideoSession::Error> error) {
        const auto session = weak.lock();
        if (!self || !session || stop.stop_requested()) return;
        if (error && VideoSession::isCancellation(*error)) return;
        if (error && firstAttempt && session->inspect().standing == Standing::asHeld) {
          self->proveOnce(session, showingNow, false);
          return;
        }
        self->finishProving(session, showingNow, error.has_value());
      },
      stop);
}

void VideoWorkbench::finishProving(const SessionPointer& proven, std::uint64_t showingNow, bool failed) {
  if (showing_ != showingNow || session_ != proven) return;
  proving_.reset();
  if (!failed) {
    refreshControls();
    offerHowTo();
  } else {
    lookingForNoAction_ = true;
    const bool held = !checkShownSession(true);
    lookingForNoAction_ = false;
    if (held) {
      tell(
          spoken(u"Vorell 現在讀不完整這支影片，所以還不能剪；播放、拷貝和儲存照常可以。再按一次「剪掉」會再檢查一次。",
                 u"Vorell could not read the whole of this video just now, so it cannot be cut yet; it can be "
                 u"played, copied and saved. Press Cut again to check it again."),
          NoticeKind::warning, 6);
    }
    refreshControls();
  }
  if (onProven) onProven();
  emit provingEnded();
}

// --- Services -------------------------------------------------------------------------------------------------

std::optional<HeldThumbnail> VideoWorkbench::heldThumbnail(const std::filesystem::path& url) const {
  std::vector<VideoSession*> holders;
  auto consider = [&](const SessionPointer& held) {
    if (!held || std::find(holders.begin(), holders.end(), held.get()) != holders.end()) return;
    const bool names =
        held->openedIdentity() ? fileIdentity(url) == held->openedIdentity() : isSameFile(currentPlace(*held), url);
    if (names) holders.push_back(held.get());
  };
  consider(session_);
  for (const SessionPointer& held : recent_) consider(held);
  if (holders.empty()) return std::nullopt;
  if (holders.size() > 1) return HeldThumbnail::blocked();
  if (auto snapshot = holders.front()->heldThumbnail()) return HeldThumbnail::ready(std::move(*snapshot));
  return HeldThumbnail::blocked();
}

std::vector<OpenCapture> VideoWorkbench::openCaptures() const {
  std::vector<OpenCapture> captures;
  for (const SessionPointer& held : recent_) {
    std::filesystem::path url = held->url();
    bool resolved = false;
    if (const auto& bookmark = held->captureFiles().bookmark()) {
      if (const auto place = bookmark->resolve()) {
        url = *place;
        resolved = true;
      }
    }
    if (resolved && held->openedIdentity() && fileIdentity(url) != held->openedIdentity()) continue;
    captures.push_back({url, CaptureItem::Kind::video, !held->currentEdit().isOriginal()});
  }
  return captures;
}

std::vector<VideoWorkbench::SessionPointer> VideoWorkbench::heldSessions() {
  std::vector<SessionPointer> held;
  auto consider = [&](const SessionPointer& candidate) {
    if (!candidate || std::find(held.begin(), held.end(), candidate) != held.end()) return;
    if (candidate->hasUnkeptChanges()) held.push_back(candidate);
  };
  consider(session_);
  for (const SessionPointer& candidate : recent_) consider(candidate);
  return held;
}

void VideoWorkbench::closeAll() {
  stopWorkOnShown();
  ++showing_;
  ++frameRevision_;
  wantedFrame_.reset();
  frames_.reset();
  if (player_) {
    player_->pause();
    player_->clear();
  }
  renderedSession_.reset();
  renderedEdit_.reset();
  session_.reset();
  recent_.clear();
}

void VideoWorkbench::addRecentSessions(const std::vector<SessionPointer>& sessions) {
  for (const SessionPointer& held : sessions) {
    if (held && std::find(recent_.begin(), recent_.end(), held) == recent_.end()) recent_.push_back(held);
  }
}

void VideoWorkbench::applyInspection(const VideoSession::Inspection& inspection) {
  if (!hasPictureOnShow() || !session_->inspectionIsCurrent(inspection) || inspection.standing != Standing::asHeld ||
      inspection.refusal || isSaving_) {
    return;
  }
  if (!renderingIsCurrent()) render(timeline_->position());
}

void VideoWorkbench::forget(const std::vector<const VideoSession*>& sessions) {
  std::erase_if(recent_, [&](const SessionPointer& held) {
    return std::find(sessions.begin(), sessions.end(), held.get()) != sessions.end();
  });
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
