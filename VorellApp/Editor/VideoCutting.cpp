/*
 * Applies cuts, keeps, sound changes and history steps to the video session and brings the window
 * into line. The commands meet in edit(), which lets refusesEditing() turn the change down,
 * changes the session, moves the playhead, and only then checks the files and renders. Session,
 * selection and position are read afresh from the host. The host must supply session, selection,
 * position, isSaving, setSelection and setPosition, which are called untested; its other callbacks
 * may be left empty.
 */
#include "VorellApp/Editor/VideoCutting.h"

#include "VorellCore/Video/VideoCutRules.h"
#include "VorellPlatform/Media/VideoSession.h"

#include <utility>

namespace Vorell {

using Standing = HeldCapture::Standing;
using VorellPlatform::VideoSession;

VideoCutting::VideoCutting(Host host) : host_(std::move(host)) {}

void VideoCutting::tell(std::string text, EditorNotice::Kind kind, double seconds) {
  if (host_.tell) host_.tell(EditorNotice{std::move(text), kind, seconds});
}

void VideoCutting::cutSelection() {
  if (!host_.selection()) {
    // The first press only selects a suggested stretch; a second press, with that selection in
    // place, makes the cut.
    proposeStretch(false);
    return;
  }
  edit(Change::cut, true);
}

void VideoCutting::keepSelection() {
  if (!host_.selection()) {
    proposeStretch(true);
    return;
  }
  edit(Change::keep, true);
}

void VideoCutting::toggleSound() {
  edit(Change::sound, true);
}

bool VideoCutting::revert(bool makesNewEdit) {
  const auto session = host_.session();
  // An unedited video ends here, before refusesEditing() could show a notice.
  if (!session || session->currentEdit().isOriginal()) return false;
  return edit(Change::revert, makesNewEdit);
}

bool VideoCutting::undo(bool makesNewEdit) {
  return edit(Change::undo, makesNewEdit);
}

bool VideoCutting::redo(bool makesNewEdit) {
  return edit(Change::redo, makesNewEdit);
}

bool VideoCutting::restoreCut(bool makesNewEdit, std::ptrdiff_t index) {
  return edit(Change::putBack, makesNewEdit, index);
}

bool VideoCutting::edit(Change change, bool makesNewEdit, std::ptrdiff_t index) {
  const auto session = host_.session();
  if (!session || !session->hasPicture() || host_.isSaving()) return false;
  if (refusesEditing(makesNewEdit)) return false;
  const bool choosing = change == Change::cut || change == Change::keep;
  const bool movesPlayhead = change != Change::sound;
  // The old edit, playhead and selection are copied before anything changes: the old edit maps the
  // playhead and decides the result, and the selection is needed for the notice after it has been
  // cleared.
  const VideoEdit old = session->currentEdit();
  const double duration = session->duration();
  const double playhead = host_.position();
  const auto chosen = host_.selection();

  switch (change) {
    case Change::cut:
    case Change::keep: {
      if (!chosen) return false;
      VideoEdit made = old;
      const bool done = change == Change::cut ? made.takeOut(chosen->start, chosen->end, duration)
                                              : made.keepOnly(chosen->start, chosen->end, duration);
      if (!done) {
        // Keeping a middle stretch takes out a piece on either side, hence 2 against 1 for a cut.
        explainRefusedCut(change == Change::cut ? 1 : 2);
        return false;
      }
      session->commit(made);
      // The commit's outcome is read from the session: if the edit is not the one handed over, it
      // was not taken, and selection and playhead stay as they were.
      if (session->currentEdit() != made) return false;
      break;
    }
    case Change::sound: {
      VideoEdit made = old;
      made.removesSound = !made.removesSound;
      session->commit(made);
      break;
    }
    case Change::putBack: {
      VideoEdit made = old;
      // Only the copy was touched, so a refused index leaves the session unchanged.
      if (!made.putBack(index)) return false;
      session->commit(made);
      break;
    }
    case Change::undo:
      session->undo();
      break;
    case Change::redo:
      session->redo();
      break;
    case Change::revert:
      session->commit(VideoEdit::original());
      break;
  }

  // The selection's times belong to the old edit and would mark other moments in the new one. A
  // sound change moves no times, so it keeps both selection and playhead.
  if (movesPlayhead) host_.setSelection(std::nullopt);
  if (choosing && host_.announceEdit) host_.announceEdit();
  double position = playhead;
  if (movesPlayhead) {
    position = VideoCutRules::keptPlayhead(old, session->currentEdit(), duration, playhead);
    host_.setPosition(position);
  }
  // Without a picture there is nothing to render, yet the edit may have changed, so the result
  // still compares it with the old one.
  if (!session->hasPicture()) {
    if (host_.stopFilmstrip) host_.stopFilmstrip();
    if (host_.refreshControls) host_.refreshControls();
    return session->currentEdit() != old;
  }
  const auto inspection = session->inspect();
  // Checked before rendering: when the capture is no longer as held, its standing is shown instead
  // of the new edit.
  if (inspection.standing != Standing::asHeld) {
    if (host_.showStanding) host_.showStanding(inspection.standing, position);
    return session->currentEdit() != old;
  }
  // A host without a render callback counts as rendered. For a cut or keep, a failed render skips
  // the sound and the notice but still returns true, because the edit was taken.
  const bool rendered = !host_.render || host_.render(position);
  if (choosing) {
    if (!rendered) return true;
    // Taken but not kept: the session has said why, and that stays on show rather than a
    // notice that reads as if all went well.
    if (session->hasUnkeptChanges()) return true;
    if (host_.playCaptureSound) host_.playCaptureSound();
    const double length = chosen->end - chosen->start;
    tell(change == Change::cut ? VideoCutRules::cutNotice(length) : VideoCutRules::keepNotice(length),
         EditorNotice::Kind::info, 3);
    return true;
  }
  // Cuts and keeps were announced before rendering; the other changes are announced here, after
  // it, even if the render failed.
  if (host_.announceEdit) host_.announceEdit();
  return session->currentEdit() != old;
}

void VideoCutting::stepFrame(int frames) {
  const auto session = host_.session();
  if (!session || !session->hasPicture()) return;
  // Paused first, so the position read below is not running on while the step is worked out.
  if (host_.pausePlayer) host_.pausePlayer();
  if (host_.checkShownSession && !host_.checkShownSession()) return;
  const double position = VideoCutRules::steppedPlayhead(session->currentEdit(), session->duration(), host_.position(),
                                                         frames, session->frameTime());
  host_.setPosition(position);
  if (host_.seekExactly) host_.seekExactly(position);
}

bool VideoCutting::refusesEditing(bool makesNewEdit) {
  const auto session = host_.session();
  VideoCutRules::EditingRecord record;
  record.hasSession = session != nullptr;
  if (!session) return false;
  const auto inspection = session->inspect();
  record.makesNewEdit = makesNewEdit;
  record.standing = inspection.standing;
  record.hasUnkeptChanges = inspection.hasUnkeptChanges;
  // Only a definite true counts as shared.
  record.sidecarShared = inspection.shared == true;
  record.fromLaterVersion = session->isFromLaterVersion();
  if (const auto& sharing = session->captureFiles().sharingAtOpen()) {
    // The lock covers just these two reads and is released before the render and notice callbacks
    // run.
    std::lock_guard hold(sharing->lock);
    record.lastKnownSharing = sharing->lastKnown;
    record.filesUnavailable = sharing->unavailable;
  }
  // A host that cannot tell is taken to have an up-to-date player.
  record.playerUpToDate = !host_.playerUpToDate || host_.playerUpToDate();
  record.proven = session->isProven();

  auto verdict = VideoCutRules::refusesEditing(record);
  // A failed render refuses the edit without a further notice; a successful one goes on to the
  // verdict's own refusal, which may be none.
  if (verdict.renderFirst && host_.render && !host_.render(host_.position())) return true;
  switch (verdict.refusal) {
    case VideoCutRules::Refusal::none:
      return false;
    case VideoCutRules::Refusal::showStanding:
      if (host_.showStanding) host_.showStanding(inspection.standing, host_.position());
      return true;
    case VideoCutRules::Refusal::sharedReadOnly:
      tell(VideoCutRules::sharedReadOnlyText(), EditorNotice::Kind::warning, 5);
      if (host_.refreshControls) host_.refreshControls();
      return true;
    case VideoCutRules::Refusal::laterVersion:
      tell(VideoCutRules::laterVersionText(), EditorNotice::Kind::warning, 5);
      if (host_.refreshControls) host_.refreshControls();
      return true;
    case VideoCutRules::Refusal::folderUnavailable:
      if (host_.onFolderUnavailable) host_.onFolderUnavailable();
      tell(session->neverComparable().value_or(EditorError::temporarilyUnavailable()).errorDescription(),
           EditorNotice::Kind::warning, 3);
      return true;
    case VideoCutRules::Refusal::stillChecking:
      // Starts the check the user is asked to wait for, so that a later try can pass.
      if (host_.startProving) host_.startProving();
      tell(VideoCutRules::stillCheckingText(), EditorNotice::Kind::info, 4);
      return true;
  }
  // A value outside the listed cases refuses the edit.
  return true;
}

void VideoCutting::proposeStretch(bool forKeeping) {
  const auto session = host_.session();
  std::optional<Stretch> stretch;
  if (session) {
    // Measured on the edited duration, the same scale as the playhead and selection, rather than
    // the session's full one.
    const double length = session->currentEdit().editedDuration(session->duration());
    stretch = VideoEdit::suggestedStretch(host_.position(), length);
  }
  if (!stretch) {
    explainRefusedCut(1);
    return;
  }
  host_.setSelection(stretch);
  if (host_.refreshControls) host_.refreshControls();
  tell(VideoCutRules::cutPrompt(forKeeping), EditorNotice::Kind::info, 4);
}

void VideoCutting::explainRefusedCut(std::size_t added) {
  if (host_.beep) host_.beep();
  const auto session = host_.session();
  const std::size_t cuts = session ? session->currentEdit().cuts.size() : 0;
  // Both counts are 0 without a session. Otherwise they are the cuts already made and those the
  // refused change would have added.
  tell(VideoCutRules::refusedCutText(session ? cuts : 0, session ? added : 0), EditorNotice::Kind::warning, 3);
}

}  // namespace Vorell
