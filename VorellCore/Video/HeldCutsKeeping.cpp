/*
 * Decides whether the cuts may change now, writes them to the sidecar and settles what a failed
 * write means. A new cut or a step through the history first asks refusalForEditing: "keep" goes
 * on to write, "hold" lets the change live in memory as unkept, and "refuse" drops it. keepCuts
 * calls write and hands a failure to settle, whose answer tells whether the change may stand.
 * requireUnchanged and keepAfterSaving serve a save: one checks that the files and cuts are still
 * the expected ones, the other sets the capture back to uncut.
 */
#include "VorellCore/Video/HeldCuts.h"

#include "VorellCore/Document/EditorDocument.h"
#include "VorellCore/Phrases/PhraseChooser.h"

namespace Vorell {

using Standing = HeldCapture::Standing;

namespace {

// Why a write of the cuts failed, as the user reads it.
std::string cutsFailureText(const EditKeeping::WriteFailure& failure) {
  using Kind = EditKeeping::WriteFailure::Kind;
  switch (failure.kind) {
    case Kind::unverified:
      return failureText(SidecarFile::UnverifiedChange{});
    case Kind::conflict:
      return EditorError::inConflict().errorDescription();
    case Kind::unreadable:
      return phrased("旁邊的剪輯檔現在讀不出來，所以沒有覆蓋它",
                     "The cuts kept beside it cannot be read now, so they were not written over");
    case Kind::scan:
      return failureText(failure.scan);
    case Kind::tooMany:
    case Kind::folderBusy:
    case Kind::other:
      return failure.description;
  }
  return failure.description;
}

}  // namespace

// The order of the checks matters: a missing proof refuses before the files are inspected, and
// sharing is judged before the later version and the standing, so a shared capture never gets
// "keep".
HeldCuts::EditAnswer HeldCuts::refusalForEditing(bool isNewEdit) {
  // The content proof comes first; the workbench says so itself.
  if (!isFromLaterVersion_ && !sharedAtOpenKnown() && !isProven()) return EditAnswer::refuse;
  if (!leaveReviewFor(isNewEdit)) return EditAnswer::hold;
  std::optional<bool> sharedWhenHeld;
  // Taken before inspect(), because the answer for a shared capture depends on what was known
  // before this edit.
  if (const auto& sharing = captureFiles_->sharingAtOpen()) {
    std::lock_guard hold(sharing->lock);
    sharedWhenHeld = sharing->value;
  }
  const auto inspection = inspect();
  if (inspection.shared == true) {
    notify(phrased("唯讀：這裡有另一個擷取共用這個擷取的標註或剪輯。要編輯的話，請把這個擷取單獨拷貝到另一個資料夾，"
                   "在那裡編輯拷貝。這裡的東西都沒有移動或改名。",
                   "Read-only: another capture here shares this capture's marks or cuts. To edit, copy this "
                   "capture alone into another folder and edit the copy there. Nothing here is moved or "
                   "renamed."),
           EditorNotice::Kind::warning, 3);
    // If sharing was still unknown and the files are no longer as held, the edit is held in
    // memory. If sharing was already answered, or the files are as held, it is refused.
    return !sharedWhenHeld && inspection.standing != Standing::asHeld ? EditAnswer::hold : EditAnswer::refuse;
  }
  if (const auto notice = associationNoticeText()) notify(*notice, EditorNotice::Kind::info, 7);
  // The standing does not matter here: keepCuts writes nothing for a later version's sidecar, so
  // nothing can be overwritten.
  if (isFromLaterVersion_) return EditAnswer::keep;
  switch (inspection.standing) {
    case Standing::asHeld:
      return EditAnswer::keep;
    case Standing::temporarilyUnavailable:
      notify(neverComparable_.value_or(EditorError::temporarilyUnavailable()).errorDescription(),
             EditorNotice::Kind::warning, 3);
      return EditAnswer::hold;
    case Standing::changedElsewhere:
      // The edit is refused whether the callback or the notice tells of it.
      if (onChangedElsewhere) {
        onChangedElsewhere(Standing::changedElsewhere);
      } else {
        notify(phrased("沒有存：這個擷取的檔案在別處被改過，所以沒有覆蓋它們",
                       "Not kept: this capture's files were changed elsewhere, so they were not written over"),
               EditorNotice::Kind::failure, 5);
      }
      return EditAnswer::refuse;
    case Standing::inConflict:
      notify(EditorError::inConflict().errorDescription(), EditorNotice::Kind::failure, 6);
      return EditAnswer::hold;
  }
  return EditAnswer::refuse;
}

void HeldCuts::commit(const VideoEdit& edit) {
  const auto answer = refusalForEditing(true);
  if (answer == EditAnswer::refuse) return;
  // The write comes before the record, so when keepCuts answers false the history and the
  // thumbnail stay as they were.
  if (answer == EditAnswer::keep && !keepCuts(edit)) return;
  history_.record(edit);
  ++thumbnailGeneration_;
  if (answer == EditAnswer::hold) holdsUnkept_ = true;
}

// Unlike commit, this moves the history first, because the edit to write is known only after the
// step. A refused write does not move it back.
void HeldCuts::stepThroughHistory(bool back) {
  const auto answer = refusalForEditing(false);
  if (answer == EditAnswer::refuse) return;
  ++thumbnailGeneration_;
  // With nothing to undo or redo, the sidecar is left alone.
  if (!(back ? history_.undo() : history_.redo())) return;
  if (answer == EditAnswer::hold) {
    holdsUnkept_ = true;
  } else if (!keepCuts(history_.current)) {
    // The history moved while its write was refused: what shows is not what is kept, so
    // leaving must ask.
    holdsUnkept_ = true;
  }
}

// Returns none only when the sidecar was written and read back. The history is left to the
// callers, which differ in when they move it.
std::optional<HeldCuts::WriteFailure> HeldCuts::write(const VideoEdit& edit) {
  if (hooks_.beforeWrite) hooks_.beforeWrite();
  if (auto failure = WriteFailure::beforeWriting(*captureFiles_)) return failure;

  const auto edits = editsURL();
  // The sidecar is read again just before the write and must match keptSnapshot_; otherwise cuts
  // kept by someone else since the last reading would be lost.
  auto confirmed = VideoEditStore::readingAndSnapshot(edits).second.confirmUnchanged(*keptSnapshot_);
  if (!std::holds_alternative<SidecarFile::Snapshot>(confirmed)) return WriteFailure::of(WriteFailure::Kind::conflict);
  // The store gets the snapshot just confirmed, not the older kept one.
  const auto baseline = std::get<SidecarFile::Snapshot>(std::move(confirmed));
  const SidecarFile::Owner owner(mediaURL(), openedIdentity_, CaptureItem::Kind::video);
  const auto written = hooks_.writeCuts
                           ? hooks_.writeCuts(edit)
                           : VideoEditStore::write(edit, edits, &baseline, owner, EditKeeping::writingCalls());
  if (written) {
    if (std::holds_alternative<VideoEditStore::Refusal>(*written)) {
      return WriteFailure::of(WriteFailure::Kind::unreadable);
    }
    return WriteFailure::ofSidecar(std::get<SidecarFile::Failure>(*written));
  }
  // A write that reports success still fails here if readBack does not confirm the edit; settle
  // then marks it as unkept.
  if (!readBack(edit)) return WriteFailure::other(EditorError::inConflict().errorDescription());
  return std::nullopt;
}

// True lets the edit stand in memory, even though it may not be on disk. Only an unreadable
// sidecar gives false, on which commit drops the edit and stepThroughHistory marks it as unkept.
bool HeldCuts::settle(const VideoEdit& edit, const WriteFailure& failure) {
  switch (failure.kind) {
    case WriteFailure::Kind::unverified:
      noteUnverifiedWrite(edit, failure.causeIsConflict);
      return true;
    case WriteFailure::Kind::conflict:
      holdsUnkept_ = true;
      // inspectFiles passes this on, so later inspections know of the conflict.
      readbackConflict_ = true;
      notify(EditorError::inConflict().errorDescription(), EditorNotice::Kind::failure, 6);
      return true;
    case WriteFailure::Kind::unreadable:
      notify(cutsFailureText(failure), EditorNotice::Kind::failure, 4);
      return false;
    case WriteFailure::Kind::scan:
      holdsUnkept_ = true;
      notify(cutsFailureText(failure), EditorNotice::Kind::warning, 3);
      return true;
    // The cuts are never too many, and a busy folder is told as the system names it.
    case WriteFailure::Kind::tooMany:
    case WriteFailure::Kind::folderBusy:
    case WriteFailure::Kind::other:
      holdsUnkept_ = true;
      notify(phrased("剪輯無法保存：" + failure.description, "The cuts could not be kept: " + failure.description),
             EditorNotice::Kind::failure, 4);
      return true;
  }
  return true;
}

// True does not mean written: after a failed scan, for example, settle sets holdsUnkept_ and still
// answers true.
bool HeldCuts::keepCuts(const VideoEdit& edit) {
  // The sidecar belongs to a later version: the edit lives only in memory.
  if (isFromLaterVersion_) return true;
  const auto failure = write(edit);
  return !failure || settle(edit, *failure);
}

std::optional<EditorError> HeldCuts::requireUnchanged(const VideoEdit& edit,
                                                      const std::optional<CaptureSourceState>& state) {
  // The particular error is not passed on; the caller learns only that something changed
  // elsewhere.
  if (auto error = ensureAsHeld()) return EditorError::changedElsewhere();
  if (edit != history_.current) return EditorError::changedElsewhere();
  const auto now = currentSourceState();
  // A state that could not be read counts as changed, even when both are missing, since two failed
  // readings prove nothing.
  if (!now || !state || *now != *state) return EditorError::changedElsewhere();
  return std::nullopt;
}

// Outside a review, true means that the sidecar was written as uncut and the history starts anew.
// False leaves the history as it is.
bool HeldCuts::keepAfterSaving() {
  // A review that still lacks its proof does not return here but ends with false at the check
  // below.
  if (isReviewingRecovery_ && (isFromLaterVersion_ || sharedAtOpenKnown() || isProven())) return returnToDisk();
  bool knownUnshared = false;
  if (const auto& sharing = captureFiles_->sharingAtOpen()) {
    std::lock_guard hold(sharing->lock);
    // Only a definite "not shared" counts. While the answer is empty the cuts stay, since another
    // capture may be using them.
    knownUnshared = sharing->lastKnown == false;
  }
  if (isFromLaterVersion_ || !isProven() || isReviewingRecovery_ || !knownUnshared) return false;
  if (inspect().standing != Standing::asHeld) return false;
  // The original capture gives its cuts up to the saved copy.
  if (const auto failure = write(VideoEdit::original())) {
    // settle is not used, because the edit being written is not the one in the history. Apart from
    // an unverified write, a failure is only told to the user.
    if (failure->kind == WriteFailure::Kind::unverified) {
      noteUnverifiedWrite(VideoEdit::original(), failure->causeIsConflict);
    } else {
      const auto name = mediaURL().filename().string();
      const auto text = cutsFailureText(*failure);
      notify(
          phrased("「" + name + "」的剪輯無法保存：" + text, "The cuts to “" + name + "” could not be kept: " + text),
          EditorNotice::Kind::failure, 6);
    }
    return false;
  }
  // A new history, not a recorded edit, so undo cannot bring back the cuts just given up.
  history_ = History<VideoEdit>(VideoEdit::original());
  ++thumbnailGeneration_;
  return true;
}

}  // namespace Vorell
