/*
 * Turns each change to an open picture into a checked write of its marks sidecar, or into an edit
 * held only in memory when writing must wait. apply, undo and redo, and the folder retry first ask
 * mayWrite for a decision. On write, writeKept compares, writes and reads back the sidecar, and
 * settleFailure decides whether a failed change still enters the history. holdsUnkept_ marks an
 * edit that the disk does not hold yet. The short functions near the top answer what the shared
 * held-edit code asks about a picture.
 */
#include "VorellCore/Document/EditorDocument.h"
#include "VorellCore/Marks/Cropping.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QCoreApplication>

#include <algorithm>
#include <set>

namespace Vorell {

namespace {

using Standing = HeldCapture::Standing;

using EditKeeping::writingCalls;

std::string fileNameOf(const std::filesystem::path& url) {
  return url.filename().string();
}

std::string folderBusyText() {
  return phrased("另一個程式正在寫入這個資料夾。你的變更先留在這裡，等那個程式寫完就會存下來",
                 "Another program is writing in this folder. Your change stays here and is kept as soon as that "
                 "program is done");
}

}  // namespace

void EditorDocument::changed() {
  if (onChange) onChange();
}

// What the held edits ask of a picture

AnnotationStorage::Reading EditorDocument::reading(const std::filesystem::path& edits) const {
  return marksReader_->reading(edits);
}

std::pair<AnnotationStorage::Reading, SidecarFile::Snapshot> EditorDocument::readingAndSnapshot(
    const std::filesystem::path& edits) const {
  return marksReader_->readingAndSnapshot(edits);
}

// A read-only file counts only when the caller allows it; otherwise it gives false, as an
// unreadable one does. A missing file stands for an empty edit.
bool EditorDocument::holds(const AnnotationStorage::Reading& reading, const PictureEdit& edit,
                           bool readOnlyCounts) const {
  const PictureEdit* kept = nullptr;
  if (const auto* read = std::get_if<AnnotationStorage::Read>(&reading)) kept = &read->edit;
  if (const auto* readOnly = std::get_if<AnnotationStorage::ReadOnly>(&reading); readOnly && readOnlyCounts) {
    kept = &readOnly->edit;
  }
  if (kept) {
    // The stored crop may reach past the picture, so a copy is clamped before comparing. On a
    // picture 100 points wide, a crop stored up to x = 120 is compared by the part inside; editOf
    // clamps in the same way, so the two agree.
    PictureEdit clamped = *kept;
    if (clamped.crop) clamped.crop = Cropping::clamped(*clamped.crop, size());
    return clamped == edit;
  }
  return std::holds_alternative<AnnotationStorage::NoFile>(reading) && edit.isEmpty();
}

// Stricter than holds: the crop is compared as stored and a read-only file does not count, since
// the question is whether exactly the written edit came back.
bool EditorDocument::holdsAsWritten(const AnnotationStorage::Reading& reading, const PictureEdit& written) const {
  const auto* read = std::get_if<AnnotationStorage::Read>(&reading);
  return (read && read->edit == written) ||
         (std::holds_alternative<AnnotationStorage::NoFile>(reading) && written.isEmpty());
}

// A missing file gives an empty edit, while a read-only or unreadable one gives no value, so that
// its contents are not mistaken for having no marks.
std::optional<PictureEdit> EditorDocument::editOf(const AnnotationStorage::Reading& reading) const {
  if (const auto* read = std::get_if<AnnotationStorage::Read>(&reading)) {
    PictureEdit disk = read->edit;
    if (disk.crop) disk.crop = Cropping::clamped(*disk.crop, size());
    return disk;
  }
  if (std::holds_alternative<AnnotationStorage::NoFile>(reading)) return PictureEdit{};
  return std::nullopt;
}

HeldCaptureFiles::Inspection EditorDocument::inspectFiles(bool unkept, bool unchangedSinceOpen) {
  return captureFiles_->inspectPicture(unkept, readbackConflict_, unchangedSinceOpen, keptSnapshot_, *marksReader_);
}

SidecarFile::Snapshot EditorDocument::sidecarSnapshot(const std::filesystem::path& capture) {
  return AnnotationStorage::snapshot(capture);
}

bool EditorDocument::keepsNoSidecar(const std::filesystem::path& edits) const {
  return std::holds_alternative<AnnotationStorage::NoFile>(marksReader_->reading(edits));
}

std::filesystem::path EditorDocument::existingSidecarURL(const std::filesystem::path& edits) {
  return AnnotationStorage::existingSidecarURL(edits);
}

std::filesystem::path EditorDocument::sidecarURL(const std::filesystem::path& media) {
  return AnnotationStorage::sidecarURL(media);
}

std::string EditorDocument::movedNotice(const std::string& kept, const std::string& folder) {
  return phrased("標註仍在擷取原本資料夾裡的「" + kept +
                     "」。要讓重新開啟這個擷取時找得到，請在檔案管理器把那個檔案拷貝到擷取現在所在的「" + folder +
                     "」；原檔留在原處。",
                 "The marks are still in “" + kept +
                     "” in the capture's earlier folder. So that they are found when this capture is reopened, copy "
                     "that file in the file manager into “" +
                     folder + "”, where the capture is now; leave the original where it is.");
}

std::string EditorDocument::renamedNotice(const std::string& kept, const std::string& wanted) {
  return phrased(
      "標註仍在「" + kept + "」。要讓重新開啟這個擷取時找得到，請在檔案管理器拷貝那個檔案，把拷貝命名為「" + wanted +
          "」；原檔留在原處。",
      "The marks are still in “" + kept +
          "”. So that they are found when this capture is reopened, copy that file in the file manager and name "
          "the copy “" +
          wanted + "”; leave the original where it is.");
}

EditorDocument::Opened EditorDocument::reopen(const HeldCaptureFiles& files) {
  return open(files);
}

EditorError EditorDocument::beyondThisVersion(const std::string& name) {
  return EditorError::marksBeyondThisVersion(name);
}

void EditorDocument::proveContent(const std::shared_ptr<EditorDocument>& other,
                                  const std::function<void(std::optional<CaptureContentProof>)>& then) const {
  // A picture is read whole at opening anyway: its proof is made here and now.
  then(CaptureContentProof::make(other->currentURL(), other->openedMediaState_));
}

std::variant<PictureEdit, HidingRecoveryRefusal> EditorDocument::combined(const EditorDocument& other) const {
  return other.history_.current.recoveringHiding(history_.current, size());
}

// Editing

EditorDocument::WriteDecision EditorDocument::mayWrite(const PictureEdit* proposed) {
  // If the review is not left, the edit stays in memory and the files are not inspected. Undo,
  // redo and the folder retry pass null, because they propose no new change.
  if (!leaveReviewFor(proposed != nullptr)) return WriteDecision::holdHere;
  const auto inspection = inspect();
  // Sharing refuses the change instead of holding it, since a write would alter another capture's
  // edits too. Only a definite true counts; an unknown answer goes on to the checks below.
  if (inspection.standing == Standing::asHeld && inspection.shared == true) {
    notify(EditorError::sharedEdits().errorDescription(), EditorNotice::Kind::warning, 3);
    changed();
    return WriteDecision::refuse;
  }
  if (const auto notice = associationNoticeText()) notify(*notice, EditorNotice::Kind::info, 7);
  // For these two kinds, write only means that the change is accepted. apply and keepCurrentEdit
  // test the same flags themselves before touching the disk, and a new caller must do so too.
  if (blankSize_ || isFromLaterVersion_) return WriteDecision::write;
  switch (inspection.standing) {
    case Standing::asHeld:
      return WriteDecision::write;
    case Standing::temporarilyUnavailable:
      notify(neverComparable_.value_or(EditorError::temporarilyUnavailable()).errorDescription(),
             EditorNotice::Kind::warning, 3);
      return WriteDecision::holdUnavailable;
    case Standing::inConflict:
      notify(EditorError::inConflict().errorDescription(), EditorNotice::Kind::failure, 6);
      return WriteDecision::holdHere;
    case Standing::changedElsewhere: {
      // Collects the marks whose id is new. With A and B on the picture and A and C proposed, the
      // list holds C; the removal of B or an alteration of A is not reported. Without a proposal
      // it stays empty.
      std::vector<SharedAnnotation> added;
      if (proposed) {
        std::set<QUuid> present;
        for (const auto& mark : history_.current.annotations) present.insert(mark->id());
        for (const auto& mark : proposed->annotations) {
          if (!present.count(mark->id())) added.push_back(mark);
        }
      }
      if (onChangedElsewhere) {
        onChangedElsewhere(Standing::changedElsewhere, added);
      } else {
        notify(phrased("沒有存：這個擷取的檔案在別處被改過，所以沒有覆蓋它們",
                       "Not kept: this capture's files were changed elsewhere, so they were not written over"),
               EditorNotice::Kind::failure, 5);
      }
      changed();
      return WriteDecision::refuse;
    }
  }
  return WriteDecision::refuse;
}

void EditorDocument::record(const PictureEdit& edit) {
  history_.record(edit);
  // The counter moves whenever the edit on show may look different. rewriteHistory and
  // stepThroughHistory raise it too, and new code that alters the history must do the same.
  ++thumbnailGeneration_;
}

// Does nothing for write or refuse, so callers can pass on any decision. Only holdUnavailable also
// stores a failure text.
void EditorDocument::holdFor(WriteDecision decision) {
  if (decision == WriteDecision::holdHere) holdsUnkept_ = true;
  if (decision == WriteDecision::holdUnavailable) {
    holdsUnkept_ = true;
    savingFailure_ = neverComparable_.value_or(EditorError::temporarilyUnavailable()).errorDescription();
  }
}

// The order matters: the content proof is asked for before anything is written, then the files and
// the marks are checked, and the history takes the edit only after its write succeeded or the
// failure was settled as held. After the blank case, each early return leaves the history as it
// was.
void EditorDocument::apply(const PictureEdit& edit) {
  ensureContentProof();
  if (blankSize_) {
    record(edit);
    changed();
    return;
  }
  const auto decision = mayWrite(&edit);
  if (decision == WriteDecision::refuse) return;
  const bool withinLimits = std::all_of(edit.annotations.begin(), edit.annotations.end(),
                                        [](const SharedAnnotation& mark) { return mark->isWithinLimits(); });
  if (!withinLimits) {
    notify(phrased("這個標註太大，沒有加上去", "That mark is too large to add"), EditorNotice::Kind::warning, 3);
    changed();
    return;
  }
  // Tested for held edits too, so that one is not taken into the history now only to be turned
  // down when it is written later.
  if (!AnnotationStorage::canStore(edit.annotations)) {
    notify(phrased("這張圖的標註已經到上限，沒有再加上去",
                   "This picture has as many marks as it can hold; nothing more was added"),
           EditorNotice::Kind::warning, 3);
    changed();
    return;
  }
  if (afterWriteCheck) afterWriteCheck();
  if (decision == WriteDecision::write && !isFromLaterVersion_) {
    // settleFailure answers false only when the change is to be dropped. Otherwise the edit is
    // recorded although its write failed; after a busy folder, for example, holdsUnkept_ is
    // already set by then.
    if (const auto failure = writeKept(edit); failure && !settleFailure(edit, *failure, true)) return;
  }
  record(edit);
  holdFor(decision);
  changed();
}

void EditorDocument::setAnnotations(const std::vector<SharedAnnotation>& annotations) {
  // apply takes a whole edit, so the crop is carried over here, as the marks are in setCrop;
  // leaving it out would remove it.
  apply(PictureEdit{annotations, history_.current.crop});
}

void EditorDocument::setCrop(const std::optional<PictureRect>& crop) {
  apply(PictureEdit{history_.current.annotations, crop});
}

std::optional<EditorDocument::WriteFailure> EditorDocument::writeKept(const PictureEdit& edit) {
  // This attempt stands in for the one a wait for the folder would make.
  folderWait_.reset();
  if (captureFiles_) {
    if (auto failure = WriteFailure::beforeWriting(*captureFiles_)) return failure;
  }
  const auto edits = editsURL();
  std::optional<SidecarFile::Snapshot> baseline;
  if (keptSnapshot_) {
    // The sidecar is read again and must still match the last kept snapshot; if not, this stops as
    // a conflict before anything is overwritten. The confirmed snapshot becomes the baseline of
    // the write, which gets null when no snapshot was kept.
    auto now = marksReader_->readingAndSnapshot(edits).second;
    auto confirmed = now.confirmUnchanged(*keptSnapshot_);
    if (!std::holds_alternative<SidecarFile::Snapshot>(confirmed)) {
      return WriteFailure::of(WriteFailure::Kind::conflict);
    }
    baseline = std::get<SidecarFile::Snapshot>(std::move(confirmed));
  }
  const SidecarFile::Owner owner(currentURL(), openedIdentity_, CaptureItem::Kind::image);
  const auto written = AnnotationStorage::write(edit.annotations, edit.crop, edits, marksReader_.get(),
                                                baseline ? &*baseline : nullptr, owner, writingCalls());
  if (written) {
    if (const auto* refusal = std::get_if<AnnotationStorage::Refusal>(&*written)) {
      return WriteFailure::of(*refusal == AnnotationStorage::Refusal::tooMany ? WriteFailure::Kind::tooMany
                                                                              : WriteFailure::Kind::unreadable);
    }
    if (std::holds_alternative<AnnotationStorage::NotEncodable>(*written)) {
      return WriteFailure::other(phrased("有個數值無法寫入", "A number cannot be written"));
    }
    return WriteFailure::ofSidecar(std::get<SidecarFile::Failure>(*written));
  }
  // A write without a reported failure is not enough: the file must also read back as this edit,
  // or the edit is treated as not saved.
  if (!readBack(edit)) return WriteFailure::other(EditorError::inConflict().errorDescription());
  return std::nullopt;
}

// Returns whether the edit stays in the document: true when it is held in memory, false when the
// change is dropped. apply then skips recording it; keepCurrentEdit ignores the answer, since its
// edit is already the current one.
bool EditorDocument::settleFailure(const PictureEdit& edit, const WriteFailure& failure, bool inApply) {
  switch (failure.kind) {
    case WriteFailure::Kind::unverified:
      noteUnverifiedWrite(edit, failure.causeIsConflict);
      return true;
    case WriteFailure::Kind::conflict:
      holdsUnkept_ = true;
      readbackConflict_ = true;
      savingFailure_ = EditorError::inConflict().errorDescription();
      notify(*savingFailure_, EditorNotice::Kind::failure, 6);
      return true;
    // For a change that apply is about to drop this is a warning; for an edit already in the
    // history it is a failure, shown for 4 instead of 3. changed() is called here because apply
    // returns at once on false.
    case WriteFailure::Kind::tooMany:
      notify(phrased("這張圖的標註已經到上限，沒有再加上去",
                     "This picture has as many marks as it can hold; nothing more was added"),
             inApply ? EditorNotice::Kind::warning : EditorNotice::Kind::failure, inApply ? 3 : 4);
      changed();
      return false;
    case WriteFailure::Kind::unreadable:
      notify(phrased("旁邊的標註檔現在讀不出來，所以沒有覆蓋它",
                     "The marks kept beside it cannot be read now, so they were not written over"),
             EditorNotice::Kind::failure, 4);
      changed();
      return false;
    case WriteFailure::Kind::scan:
      holdsUnkept_ = true;
      savingFailure_ = failureText(failure.scan);
      notify(*savingFailure_, EditorNotice::Kind::warning, 3);
      return true;
    case WriteFailure::Kind::folderBusy:
      holdsUnkept_ = true;
      savingFailure_ = folderBusyText();
      notify(*savingFailure_, EditorNotice::Kind::warning, 4);
      // Started after the flag is set, because the retry gives up when holdsUnkept_ is false.
      waitForFolder();
      return true;
    case WriteFailure::Kind::other: {
      holdsUnkept_ = true;
      savingFailure_ = failure.description;
      const auto name = fileNameOf(currentURL());
      notify(phrased("「" + name + "」的標註無法儲存：" + failure.description,
                     "The annotations to “" + name + "” could not be saved: " + failure.description),
             EditorNotice::Kind::failure, 6);
      return true;
    }
  }
  return true;
}

// Writes whatever edit is current, so the history must have moved before this is called. Any
// decision other than write just sets the flags through holdFor.
void EditorDocument::keepCurrentEdit(WriteDecision decision) {
  if (blankSize_ || isFromLaterVersion_ || decision != WriteDecision::write) {
    holdFor(decision);
  } else if (const auto failure = writeKept(history_.current)) {
    settleFailure(history_.current, *failure, false);
  }
  changed();
}

void EditorDocument::rewriteHistory(const std::function<PictureEdit(const PictureEdit&)>& transform) {
  history_.compactMapped(transform);
  ++thumbnailGeneration_;
}

void EditorDocument::waitForFolder() {
  // One wait is enough, since the retry writes the edit that is current by then. Without an
  // application object there is no event loop to return through, so no wait starts.
  if (folderWait_ || !QCoreApplication::instance()) return;
  std::weak_ptr<EditorDocument> self = weak_from_this();
  folderWait_ = std::make_unique<SidecarFile::FolderWait>(editsURL().parent_path(), [self] {
    auto* application = QCoreApplication::instance();
    if (!application) return;
    // The callback may run off the main thread, so it only queues the retry and leaves the
    // document alone. The weak pointer is locked when the retry runs, so a pending wait does not
    // keep a closed document alive.
    QMetaObject::invokeMethod(
        application,
        [self] {
          if (const auto document = self.lock()) document->keepAfterFolderWait();
        },
        Qt::QueuedConnection);
  });
}

void EditorDocument::keepAfterFolderWait() {
  // A retry that was still queued when another write attempt cleared folderWait_ finds it empty
  // and does nothing.
  if (!folderWait_) return;
  folderWait_.reset();
  if (!holdsUnkept_) return;
  // The files may have changed during the wait, so the earlier decision is not reused.
  const auto decision = mayWrite(nullptr);
  if (decision != WriteDecision::refuse) keepCurrentEdit(decision);
}

void EditorDocument::stepThroughHistory(bool back) {
  ensureContentProof();
  // Asked before the step, so a refusal leaves the history where it was. The edit that undo or
  // redo makes current is then written like a new one; when there is no step to take, nothing is
  // written.
  const auto decision = mayWrite(nullptr);
  if (decision == WriteDecision::refuse) return;
  ++thumbnailGeneration_;
  if (back ? history_.undo() : history_.redo()) keepCurrentEdit(decision);
}

void EditorDocument::addAnnotations(const std::vector<SharedAnnotation>& annotations) {
  if (annotations.empty() || isFromLaterVersion_) return;
  ensureContentProof();
  PictureEdit result = history_.current;
  std::set<QUuid> present;
  for (const auto& mark : result.annotations) present.insert(mark->id());
  for (const auto& mark : annotations) {
    // insert answers false for an id already present, which skips both marks on the picture and
    // repeats in the list: A, B with B, C, C added gives A, B, C.
    if (present.insert(mark->id()).second) result.annotations.push_back(mark);
  }
  // A result that cannot be stored is dropped whole, without a notice, and the current edit stays.
  if (!PictureEdit::isStorable(result.annotations)) return;
  holdsUnkept_ = true;
  record(result);
  changed();
}

void EditorDocument::ensureContentProof() {
  if (blankSize_ || isFromLaterVersion_ || openedContentProof_ || !openedMediaState_) return;
  // Only an answer of false lets the proof be made now; otherwise it is left to a later call. Once
  // made, it is not made again.
  if (captureFiles_ && captureFiles_->lastKnownShared() != false) return;
  openedContentProof_ = CaptureContentProof::make(currentURL(), openedMediaState_);
}

PictureEdit mapAnnotations(
    const PictureEdit& edit,
    const std::function<std::vector<SharedAnnotation>(const std::vector<SharedAnnotation>&)>& transform) {
  return PictureEdit{transform(edit.annotations), edit.crop};
}

// Inspection and recovery

EditorDocument::Opened EditorDocument::afterInspection(const Inspection& inspection) {
  // An outdated inspection or an unkept edit stops here, because moving to a newly opened document
  // would leave behind what this one holds in memory.
  if (!inspectionIsCurrent(inspection) || inspection.hasUnkeptChanges) {
    return EditorError::unkeptChanges();
  }
  if (!captureFiles_ || !inspection.files) return shared_from_this();
  auto toOpen = captureFiles_->filesToOpen(*inspection.files);
  if (const auto* error = std::get_if<EditorError>(&toOpen)) return *error;
  return open(std::get<HeldCaptureFiles>(toOpen));
}

bool EditorDocument::isSharedNow() {
  if (!captureFiles_) return false;
  auto resolved = captureFiles_->resolution();
  if (std::holds_alternative<EditorError>(resolved)) return false;
  // Only a definite answer is remembered through noteShared. A folder that cannot be resolved or
  // compared also gives false, so false means not known to be shared, rather than proved unshared.
  auto answer = std::get<HeldCaptureFiles::Resolution>(resolved).sharesSidecar(*captureFiles_);
  const bool shared = std::holds_alternative<bool>(answer) && std::get<bool>(answer);
  if (std::holds_alternative<bool>(answer)) captureFiles_->noteShared(shared);
  return shared;
}

EditorDocument::Opened EditorDocument::openRecovering(const Inspection& inspection) {
  // Every step of a picture's review runs here and now, so the answer is in before this returns.
  Opened reviewed = EditorError::inConflict();
  // The callback writes to a local by reference, which is valid only because it runs before this
  // function returns. If it is never called, the answer stays inConflict.
  openRecoveryReview(inspection, [&reviewed](Reviewed answer) { reviewed = std::move(answer); });
  return reviewed;
}

std::string savedAsMessage(const std::string& name) {
  return phrased("已另存為 " + name + "，兩邊的編輯都在那一份裡；這個擷取回到硬碟上的樣子，另一份的檔案沒有動。",
                 "Saved as " + name +
                     ", with both copies' edits in it; this capture is back to what its disk holds, and the other "
                     "copy's file is untouched.");
}

}  // namespace Vorell
