/*
 * Decides what follows when the files behind the shown video no longer stand as held. A folder
 * that is unavailable is handled in show itself, while changes and conflicts clear the player and
 * pass on to react. There, unkept changes lead to a warning, and otherwise reopenShown is queued
 * for a later turn of the event loop. Two flags remember which warnings were already told.
 */
#include "VorellApp/Editor/VideoStanding.h"

#include "VorellApp/Editor/VideoLoading.h"
#include "VorellApp/Editor/VideoPlayback.h"
#include "VorellApp/Editor/VideoSessionShelf.h"
#include "VorellApp/Editor/VideoWorkbench.h"
#include "VorellCore/Document/EditorError.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QPointer>
#include <QTimer>

#include <optional>
#include <variant>

namespace Vorell {

VideoStanding::VideoStanding(VideoWorkbench& workbench) : workbench_(workbench) {}

VideoStanding::~VideoStanding() = default;

QString VideoStanding::unavailableText() const {
  const auto& session = workbench_.session();
  // A lasting reason recorded in the session wins over the general wording for a temporary outage.
  if (session && session->neverComparable()) return errorWords(*session->neverComparable());
  return errorWords(EditorError::temporarilyUnavailable());
}

bool VideoStanding::show(Standing standing, bool tellAgain, double position) {
  VideoWorkbench& workbench = workbench_;
  workbench.playback().pause();
  if (workbench.session() && !workbench.playback().isCurrent()) workbench.announceEdit(workbench.session());
  switch (standing) {
    case Standing::temporarilyUnavailable:
      if (workbench.onFolderUnavailable) workbench.onFolderUnavailable();
      if (workbench.session() && !workbench.playback().isCurrent()) workbench.clearPlayer(true, position);
      // With tellAgain false the notice appears once, until a changed or conflicting standing or
      // forgetUnavailableNotice clears the flag.
      if (tellAgain || !lastUnavailableNotice_) workbench.tell(unavailableText(), NoticeKind::warning, 3);
      lastUnavailableNotice_ = true;
      break;
    case Standing::changedElsewhere:
    case Standing::inConflict:
      lastUnavailableNotice_ = false;
      workbench.clearPlayer(false, 0);
      react(standing, tellAgain);
      break;
    case Standing::asHeld:
      break;
  }
  return false;
}

void VideoStanding::react(Standing standing, bool tellAgain) {
  VideoWorkbench& workbench = workbench_;
  if (!workbench.session()) return;
  switch (standing) {
    case Standing::asHeld:
      return;
    case Standing::temporarilyUnavailable:
      if (workbench.onFolderUnavailable) workbench.onFolderUnavailable();
      workbench.tell(unavailableText(), NoticeKind::warning, 3);
      return;
    case Standing::changedElsewhere:
    case Standing::inConflict:
      break;
  }
  // The return in this branch keeps a session with unkept changes in place; reopening would
  // replace it.
  if (workbench.session()->hasUnkeptChanges()) {
    if (tellAgain || !heldCutsWarned_) workbench.tell(errorWords(EditorError::inConflict()), NoticeKind::warning, 6);
    heldCutsWarned_ = true;
    return;
  }
  // Not inside the check that found the change.
  QPointer<VideoStanding> self(this);
  // The queued call holds this session and compares it on arrival, and the QPointer turns null if
  // this object is destroyed first. afterAction is read now because the loading state may differ
  // by the time the call runs.
  const VideoSessionPointer old = workbench.session();
  const bool afterAction = !workbench.loading().looksWithoutAction();
  QTimer::singleShot(0, this, [self, old, standing, afterAction] {
    if (self) self->reopenShown(old, standing, afterAction);
  });
}

void VideoStanding::reopenShown(const VideoSessionPointer& old, Standing standing, bool afterAction) {
  VideoWorkbench& workbench = workbench_;
  if (!old || workbench.session() != old) return;
  std::optional<EditorError> failure;
  auto found = workbench.shelf().sessionFor(VideoSessionShelf::currentPlace(*old));
  if (auto* error = std::get_if<EditorError>(&found)) {
    failure = *error;
  } else {
    const VideoSessionPointer reopened = std::get<VideoSessionPointer>(found);
    // The new session is inspected before the old one is put away, so a check that fails leaves
    // the old session in place and ends in the failure notice.
    if (reopened->inspect().standing == Standing::asHeld) {
      workbench.putAway(false);
      workbench.show(reopened, true);
      workbench.announceEdit(reopened);
      // The "not done" wording needs both a user action and a standing other than a conflict.
      if (afterAction && standing != Standing::inConflict) {
        workbench.tell(
            phrased(u"沒有做到：這個擷取的檔案在別處改過了，所以照它們現在的樣子重新開啟。請看過再試一次",
                    u"Not done: this capture's files were changed elsewhere, so it was opened again as they now "
                    u"are. Look it over and try again"),
            NoticeKind::warning, 5);
      } else {
        workbench.tell(errorWords(EditorError::changedElsewhere()), NoticeKind::info, 5);
      }
    } else {
      failure = EditorError::uncertainEdits();
    }
  }
  if (failure) workbench.tell(VideoLoading::cannotOpenText(old->url(), errorWords(*failure)), NoticeKind::failure, 5);
  if (workbench.onChange) workbench.onChange();
}

}  // namespace Vorell
