#pragma once

#include "VorellCore/Document/CaptureContentProof.h"
#include "VorellCore/Document/CaptureSourceState.h"
#include "VorellCore/Document/EditKeeping.h"
#include "VorellCore/Document/EditorError.h"
#include "VorellCore/Document/EditorNotice.h"
#include "VorellCore/Document/SameFile.h"
#include "VorellCore/Document/HeldCaptureFiles.h"
#include "VorellCore/Document/HeldThumbnail.h"
#include "VorellCore/Files/Trash.h"
#include "VorellCore/Marks/HeldCapture.h"
#include "VorellCore/Marks/History.h"
#include "VorellCore/Marks/PictureEdit.h"
#include "VorellCore/Sidecars/CaptureItem.h"
#include "VorellCore/Sidecars/CaptureSidecars.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <variant>

namespace Vorell {

// What an open capture holds of its edits against the files it was opened from: the undo
// history, what the sidecar held when last read, whether what shows is kept, and the recovery
// review of two diverged copies. Pictures and videos keep the same rules; each `Document` says
// only how its sidecar reads, how two copies' edits combine and how it words its notices.
//
// A document supplies, for this type alone (it befriends it):
//   Reading reading(path) const; std::pair<Reading, SidecarFile::Snapshot> readingAndSnapshot(path) const;
//   bool holds(const Reading&, const Edit&, bool readOnlyCounts) const;
//   bool holdsAsWritten(const Reading&, const Edit&) const;   // a write read back
//   std::optional<Edit> editOf(const Reading&) const;         // what a review returns to
//   HeldCaptureFiles::Inspection inspectFiles(bool unkept, bool unchangedSinceOpen);
//   static SidecarFile::Snapshot sidecarSnapshot(path);
//   bool keepsNoSidecar(path) const; path existingSidecarURL(path) const; path sidecarURL(path) const;
//   std::string movedNotice(kept, folder) const; std::string renamedNotice(kept, wanted) const;
//   Opened reopen(const HeldCaptureFiles&) const; bool sameShape(const Document&) const;
//   EditorError beyondThisVersion(const std::string& name) const;
//   void proveContent(const std::shared_ptr<Document>& other, std::function<void(std::optional<CaptureContentProof>)>);
//   std::variant<Edit, HidingRecoveryRefusal> combined(const Document& other) const;
//   void takeOverFrom(const Document& reviewed); void changed(); void stepThroughHistory(bool back);
//   static constexpr CaptureItem::Kind kind; static constexpr const char* thumbnailKind;
template <typename Document, typename Edit, typename Reading>
class HeldEdits {
public:
  // How the document stands against its files at one moment, with the state it was made in,
  // so that it is acted on only while the document is still in that state.
  struct Inspection {
    HeldCapture::Standing standing = HeldCapture::Standing::asHeld;
    bool hasUnkeptChanges = false;
    std::optional<bool> shared;
    std::optional<EditorError> refusal;
    const HeldEdits* owner = nullptr;
    Edit edit;
    bool conflict = false;
    bool unverifiedWrite = false;
    bool reviewingRecovery = false;
    std::optional<HeldCaptureFiles::Inspection> files;
  };
  using Reviewed = std::variant<std::shared_ptr<Document>, EditorError>;

  virtual ~HeldEdits() = default;

  // Inspection; off the main thread its two settling steps are skipped.
  Inspection inspect();
  bool inspectionIsCurrent(const Inspection& inspection) const;
  bool hasUnkeptChanges();
  // A write that could not be read back, found on the disk as written after all.
  void settleUnverifiedWrite();
  // Why nothing may be handed out now: the media is gone or the files are not as held.
  std::optional<EditorError> ensureAsHeld();

  void undo() { document().stepThroughHistory(true); }
  void redo() { document().stepThroughHistory(false); }

  // The recovery review: a new document from what the disk holds now, carrying both diverged
  // copies' edits, for an inspection that found this one in conflict. `done` gets the review or
  // why there is none; where the media must be proven again that may be later, on the main
  // thread.
  void openRecoveryReview(const Inspection& inspection, std::function<void(Reviewed)> done);
  // Whether the review still shows what it was opened with, for the document it replaces.
  bool reviewStillFits(const HeldEdits& replaced) const;
  // Leaves the review for what the disk holds; false when that cannot be told now.
  bool returnToDisk();

  // Once for each pair of places: where the edits are kept under a name the capture no longer
  // finds them by, how to copy them so that they are found.
  std::optional<std::string> associationNoticeText();

  // The snapshot a held thumbnail is made of while the edit on show is the kept one.
  std::optional<HeldThumbnail::Snapshot> thumbnailSnapshot();
  static bool stillAsHeld(const HeldCaptureFiles& files, const std::filesystem::path& media,
                          const std::filesystem::path& edits, const std::optional<FileIdentity>& identity,
                          const std::optional<CaptureSourceState>& mediaState,
                          const std::optional<SidecarFile::Snapshot>& keptSnapshot);
  static bool thumbnailIsCurrent(const std::weak_ptr<Document>& held, std::uint64_t generation);

  // Where the media file is now, or where it was opened when the files cannot tell.
  std::filesystem::path currentURL() const;
  // The capture name whose sidecar names hold the edits.
  std::filesystem::path editsURL() const;

  const std::filesystem::path& url() const { return url_; }
  const History<Edit>& history() const { return history_; }
  const Edit& currentEdit() const { return history_.current; }
  std::uint64_t thumbnailGeneration() const { return thumbnailGeneration_; }
  bool isFromLaterVersion() const { return isFromLaterVersion_; }
  const std::optional<EditorError>& neverComparable() const { return neverComparable_; }
  const std::optional<std::string>& associationNotice() const { return associationNotice_; }
  const std::shared_ptr<const HeldHandle>& openedBookmark() const { return openedBookmark_; }
  const std::optional<FileIdentity>& openedIdentity() const { return openedIdentity_; }
  const std::optional<CaptureSourceState>& openedMediaState() const { return openedMediaState_; }
  const std::optional<CaptureContentProof>& openedContentProof() const { return openedContentProof_; }
  bool isReviewingRecovery() const { return isReviewingRecovery_; }
  const Reading& keptReading() const { return keptReading_; }
  bool holdsUnkept() const { return holdsUnkept_; }
  const std::optional<std::string>& savingFailure() const { return savingFailure_; }
  bool readbackConflict() const { return readbackConflict_; }
  bool unverifiedWrite() const { return unverifiedWrite_; }
  const std::optional<Edit>& unverifiedEdit() const { return unverifiedEdit_; }

  // Where notices go; the application's notice shower when unset.
  std::function<void(const EditorNotice&)> onNotice;

protected:
  HeldEdits(Edit initial, Reading noFile) : history_(std::move(initial)), keptReading_(std::move(noFile)) {}

  void notify(const std::string& text, EditorNotice::Kind kind, double seconds) {
    EditorNotice::show(EditorNotice{text, kind, seconds}, onNotice);
  }
  // Whether the sidecar now holds the edit.
  bool diskHolds(const Edit& edit) const { return document().holds(document().reading(editsURL()), edit, false); }
  // Reads the sidecar back after a write: kept when it holds what was written; in conflict
  // otherwise.
  bool readBack(const Edit& written);
  void noteUnverifiedWrite(const Edit& edit, bool causeIsConflict);
  // A review ends when a new edit finds the files as held; until then every change is held.
  bool leaveReviewFor(bool isNewEdit);

  std::optional<EditorError> neverComparable_;
  std::filesystem::path url_;
  bool isFromLaterVersion_ = false;
  std::optional<std::string> associationNotice_;
  std::shared_ptr<const HeldHandle> openedBookmark_;
  std::optional<FileIdentity> openedIdentity_;
  std::optional<HeldCaptureFiles> captureFiles_;
  std::optional<CaptureSourceState> openedMediaState_;
  std::optional<CaptureContentProof> openedContentProof_;
  bool isReviewingRecovery_ = false;
  History<Edit> history_;
  std::uint64_t thumbnailGeneration_ = 0;
  Reading keptReading_;
  std::optional<SidecarFile::Snapshot> keptSnapshot_;
  bool holdsUnkept_ = false;
  std::optional<std::string> savingFailure_;
  bool readbackConflict_ = false;
  bool unverifiedWrite_ = false;
  std::optional<Edit> unverifiedEdit_;

private:
  Document& document() { return static_cast<Document&>(*this); }
  const Document& document() const { return static_cast<const Document&>(*this); }
  void finishReview(const Inspection& inspection, std::shared_ptr<Document> other, std::function<void(Reviewed)> done);

  struct Replacement {
    Inspection source;
    Edit recovered;
  };
  std::optional<Replacement> reviewedReplacement_;
};

template <typename Document, typename Edit, typename Reading>
std::filesystem::path HeldEdits<Document, Edit, Reading>::currentURL() const {
  if (!captureFiles_) return url_;
  return captureFiles_->currentURL().value_or(captureFiles_->opened());
}

template <typename Document, typename Edit, typename Reading>
std::filesystem::path HeldEdits<Document, Edit, Reading>::editsURL() const {
  if (!captureFiles_) return url_;
  const auto located = captureFiles_->locate();
  return located ? located->edits : captureFiles_->opened();
}

template <typename Document, typename Edit, typename Reading>
typename HeldEdits<Document, Edit, Reading>::Inspection HeldEdits<Document, Edit, Reading>::inspect() {
  const bool mainThread = EditKeeping::onMainThread();
  if (mainThread) settleUnverifiedWrite();
  bool unkept = false;
  if (holdsUnkept_) {
    if (readbackConflict_ || unverifiedWrite_) {
      unkept = true;
    } else if (document().holds(keptReading_, history_.current, false)) {
      holdsUnkept_ = false;
    } else {
      unkept = true;
    }
  }
  Inspection inspection;
  inspection.owner = this;
  inspection.edit = history_.current;
  inspection.conflict = readbackConflict_;
  inspection.unverifiedWrite = unverifiedWrite_;
  inspection.reviewingRecovery = isReviewingRecovery_;
  if (!captureFiles_) {
    inspection.hasUnkeptChanges = unkept;
    inspection.shared = false;
    return inspection;
  }
  const bool sameMedia =
      openedMediaState_ &&
      CaptureSourceState::read(currentURL(), {}, 0, *captureFiles_->access().files) == openedMediaState_;
  auto files = document().inspectFiles(unkept, sameMedia);
  if (mainThread) {
    neverComparable_.reset();
    if (files.refusal && files.refusal->kind() == EditorError::Case::nameCannotBeCompared) {
      neverComparable_ = files.refusal;
    }
  }
  if (unkept && !files.refusal && openedIdentity_ && fileIdentity(currentURL()) == openedIdentity_ &&
      diskHolds(history_.current)) {
    unkept = false;
    if (!unverifiedWrite_) holdsUnkept_ = false;
  }
  inspection.standing = files.standing;
  if (!unkept && inspection.standing == HeldCapture::Standing::inConflict) {
    inspection.standing =
        readbackConflict_ ? HeldCapture::Standing::inConflict : HeldCapture::Standing::changedElsewhere;
  }
  inspection.hasUnkeptChanges = unkept;
  inspection.shared = files.shared;
  inspection.refusal = files.refusal;
  inspection.files = std::move(files);
  return inspection;
}

template <typename Document, typename Edit, typename Reading>
bool HeldEdits<Document, Edit, Reading>::inspectionIsCurrent(const Inspection& inspection) const {
  return inspection.owner == this && inspection.edit == history_.current && inspection.conflict == readbackConflict_ &&
         inspection.unverifiedWrite == unverifiedWrite_ && inspection.reviewingRecovery == isReviewingRecovery_;
}

template <typename Document, typename Edit, typename Reading>
bool HeldEdits<Document, Edit, Reading>::hasUnkeptChanges() {
  if (EditKeeping::onMainThread()) settleUnverifiedWrite();
  if (!holdsUnkept_) return false;
  if (!readbackConflict_ && !unverifiedWrite_ && document().holds(keptReading_, history_.current, false)) {
    holdsUnkept_ = false;
    return false;
  }
  if (!captureFiles_ || !openedIdentity_ || std::holds_alternative<EditorError>(captureFiles_->resolution()) ||
      fileIdentity(currentURL()) != openedIdentity_) {
    return true;
  }
  if (diskHolds(history_.current)) {
    if (!unverifiedWrite_) holdsUnkept_ = false;
    return false;
  }
  return true;
}

template <typename Document, typename Edit, typename Reading>
void HeldEdits<Document, Edit, Reading>::settleUnverifiedWrite() {
  if (!unverifiedWrite_ || readbackConflict_ || !unverifiedEdit_ || !captureFiles_ || !openedIdentity_) return;
  if (std::holds_alternative<EditorError>(captureFiles_->resolution())) return;
  if (fileIdentity(currentURL()) != openedIdentity_) return;
  auto [reading, snapshot] = document().readingAndSnapshot(editsURL());
  if (!document().holds(reading, *unverifiedEdit_, false)) return;
  keptReading_ = std::move(reading);
  keptSnapshot_ = std::move(snapshot);
  unverifiedWrite_ = false;
  if (history_.current == *unverifiedEdit_) {
    holdsUnkept_ = false;
    savingFailure_.reset();
  }
  unverifiedEdit_.reset();
}

template <typename Document, typename Edit, typename Reading>
std::optional<EditorError> HeldEdits<Document, Edit, Reading>::ensureAsHeld() {
  const auto inspection = inspect();
  return EditKeeping::refusalFor(inspection.standing, inspection.refusal);
}

template <typename Document, typename Edit, typename Reading>
bool HeldEdits<Document, Edit, Reading>::readBack(const Edit& written) {
  auto [reading, snapshot] = document().readingAndSnapshot(editsURL());
  if (!document().holdsAsWritten(reading, written)) {
    holdsUnkept_ = true;
    readbackConflict_ = true;
    return false;
  }
  keptReading_ = std::move(reading);
  keptSnapshot_ = std::move(snapshot);
  savingFailure_.reset();
  holdsUnkept_ = false;
  readbackConflict_ = false;
  unverifiedWrite_ = false;
  unverifiedEdit_.reset();
  return true;
}

template <typename Document, typename Edit, typename Reading>
void HeldEdits<Document, Edit, Reading>::noteUnverifiedWrite(const Edit& edit, bool causeIsConflict) {
  holdsUnkept_ = true;
  unverifiedWrite_ = true;
  unverifiedEdit_ = edit;
  if (causeIsConflict) readbackConflict_ = true;
  savingFailure_ = EditorError::unverifiedWrite(currentURL().filename().string()).errorDescription();
  notify(*savingFailure_, EditorNotice::Kind::warning, 6);
}

template <typename Document, typename Edit, typename Reading>
bool HeldEdits<Document, Edit, Reading>::leaveReviewFor(bool isNewEdit) {
  if (!isReviewingRecovery_) return true;
  const auto review = inspect();
  if (isNewEdit && review.standing == HeldCapture::Standing::asHeld && !review.hasUnkeptChanges && !review.refusal) {
    isReviewingRecovery_ = false;
    history_.past.clear();
    history_.future.clear();
    ++thumbnailGeneration_;
    return true;
  }
  notify(EditorError::unkeptChanges().errorDescription(), EditorNotice::Kind::warning, 5);
  return false;
}

template <typename Document, typename Edit, typename Reading>
void HeldEdits<Document, Edit, Reading>::openRecoveryReview(const Inspection& inspection,
                                                            std::function<void(Reviewed)> done) {
  if (!inspectionIsCurrent(inspection) || !inspection.hasUnkeptChanges ||
      inspection.standing != HeldCapture::Standing::inConflict) {
    done(inspection.refusal.value_or(EditorError::inConflict()));
    return;
  }
  if (inspection.refusal) {
    done(*inspection.refusal);
    return;
  }
  if (inspection.shared != false) {
    done(EditorError::sharedEdits());
    return;
  }
  if (!captureFiles_ || !inspection.files || !openedIdentity_ || !openedMediaState_) {
    done(EditorError::sourceUnavailable());
    return;
  }
  auto toOpen = captureFiles_->filesToOpen(*inspection.files);
  if (const auto* error = std::get_if<EditorError>(&toOpen)) {
    done(*error);
    return;
  }
  auto opened = document().reopen(std::get<HeldCaptureFiles>(toOpen));
  if (const auto* error = std::get_if<EditorError>(&opened)) {
    done(*error);
    return;
  }
  auto other = std::get<std::shared_ptr<Document>>(std::move(opened));
  if (other->isFromLaterVersion_) {
    done(document().beyondThisVersion(document().existingSidecarURL(other->editsURL()).filename().string()));
    return;
  }
  if (other->openedIdentity_ != openedIdentity_ || !document().sameShape(*other)) {
    done(EditorError::mediaChanged());
    return;
  }
  if (other->openedMediaState_ == openedMediaState_) {
    finishReview(inspection, std::move(other), std::move(done));
    return;
  }
  if (!openedContentProof_ || !other->openedMediaState_) {
    done(EditorError::mediaChanged());
    return;
  }
  // The media file has a new stamp: only the same content lets the two copies be combined.
  std::weak_ptr<Document> self = document().weak_from_this();
  document().proveContent(
      other, [self, other, inspection, done = std::move(done)](std::optional<CaptureContentProof> proof) mutable {
        const auto held = self.lock();
        if (!held) return;
        if (!proof || proof != held->openedContentProof_) {
          done(EditorError::mediaChanged());
          return;
        }
        held->finishReview(inspection, std::move(other), std::move(done));
      });
}

template <typename Document, typename Edit, typename Reading>
void HeldEdits<Document, Edit, Reading>::finishReview(const Inspection& inspection, std::shared_ptr<Document> other,
                                                      std::function<void(Reviewed)> done) {
  // A proof on a worker may have let this document take another edit meanwhile.
  if (!inspectionIsCurrent(inspection)) {
    done(inspection.refusal.value_or(EditorError::inConflict()));
    return;
  }
  const auto otherInspection = other->inspect();
  if (otherInspection.standing != HeldCapture::Standing::asHeld || otherInspection.shared != false ||
      CaptureSourceState::read(other->currentURL(), {}, 0, *other->captureFiles_->access().files) !=
          other->openedMediaState_) {
    done(otherInspection.refusal.value_or(EditorError::inConflict()));
    return;
  }
  auto combined = document().combined(*other);
  if (const auto* refusal = std::get_if<HidingRecoveryRefusal>(&combined)) {
    done(EditorError::recoveryRefused(*refusal, Document::kind == CaptureItem::Kind::video));
    return;
  }
  const auto& edit = std::get<Edit>(combined);
  other->takeOverFrom(document());
  other->openedContentProof_ = openedContentProof_;
  other->isReviewingRecovery_ = true;
  if (edit != other->history_.current) {
    other->history_.record(edit);
    ++other->thumbnailGeneration_;
    other->holdsUnkept_ = true;
  }
  other->reviewedReplacement_ = Replacement{inspection, edit};
  done(std::move(other));
}

template <typename Document, typename Edit, typename Reading>
bool HeldEdits<Document, Edit, Reading>::reviewStillFits(const HeldEdits& replaced) const {
  return isReviewingRecovery_ && reviewedReplacement_ && history_.current == reviewedReplacement_->recovered &&
         replaced.inspectionIsCurrent(reviewedReplacement_->source);
}

template <typename Document, typename Edit, typename Reading>
bool HeldEdits<Document, Edit, Reading>::returnToDisk() {
  if (!isReviewingRecovery_ || !captureFiles_) return false;
  auto disk = document().editOf(keptReading_);
  if (!disk) return false;
  const auto inspection = inspect();
  if (inspection.refusal || inspection.standing != HeldCapture::Standing::asHeld || inspection.shared != false) {
    return false;
  }
  history_ = History<Edit>(std::move(*disk));
  ++thumbnailGeneration_;
  holdsUnkept_ = false;
  readbackConflict_ = false;
  isReviewingRecovery_ = false;
  document().changed();
  return true;
}

template <typename Document, typename Edit, typename Reading>
std::optional<std::string> HeldEdits<Document, Edit, Reading>::associationNoticeText() {
  if (!captureFiles_) return std::nullopt;
  const auto edits = editsURL();
  const auto current = currentURL();
  if (document().keepsNoSidecar(edits)) return std::nullopt;
  // A capture put in the Trash keeps its edits where it was, and finds them again when restored.
  if (Trash::isInTrash(current)) return std::nullopt;
  const auto shares = CaptureSidecars::shareSidecars(edits, current);
  if (const auto* same = std::get_if<int>(&shares); same && *same == 1) return std::nullopt;
  const std::string key = edits.string() + "|" + current.string();
  if (associationNotice_ == key) return std::nullopt;
  associationNotice_ = key;
  const auto kept = document().existingSidecarURL(edits).filename().string();
  const auto wanted = document().sidecarURL(current).filename().string();
  // Moved to another folder under its name: the copy needs no other name, only that folder.
  if (kept == wanted) return document().movedNotice(kept, current.parent_path().filename().string());
  return document().renamedNotice(kept, wanted);
}

template <typename Document, typename Edit, typename Reading>
std::optional<HeldThumbnail::Snapshot> HeldEdits<Document, Edit, Reading>::thumbnailSnapshot() {
  if (!captureFiles_ || !keptSnapshot_ || !openedMediaState_) return std::nullopt;
  if (hasUnkeptChanges() || readbackConflict_) return std::nullopt;
  const auto media = currentURL();
  const auto edits = editsURL();
  const auto same = CaptureSidecars::shareSidecars(edits, media);
  if (const auto* answer = std::get_if<int>(&same); !answer || *answer != 1) return std::nullopt;
  if (!document().holds(keptReading_, history_.current, true)) return std::nullopt;

  std::ostringstream key;
  key << Document::thumbnailKind << "|" << static_cast<const void*>(this) << "|" << thumbnailGeneration_ << "|"
      << media.string() << "|" << edits.string();
  const HeldCaptureFiles files = *captureFiles_;
  const auto identity = openedIdentity_;
  const auto mediaState = openedMediaState_;
  const auto snapshot = keptSnapshot_;
  const std::weak_ptr<Document> held = document().weak_from_this();
  const auto generation = thumbnailGeneration_;
  return HeldThumbnail::Snapshot{media,
                                 edits,
                                 key.str(),
                                 [=] { return stillAsHeld(files, media, edits, identity, mediaState, snapshot); },
                                 [=] { return thumbnailIsCurrent(held, generation); },
                                 {}};
}

template <typename Document, typename Edit, typename Reading>
bool HeldEdits<Document, Edit, Reading>::stillAsHeld(const HeldCaptureFiles& files, const std::filesystem::path& media,
                                                     const std::filesystem::path& edits,
                                                     const std::optional<FileIdentity>& identity,
                                                     const std::optional<CaptureSourceState>& mediaState,
                                                     const std::optional<SidecarFile::Snapshot>& keptSnapshot) {
  if (files.currentURL().value_or(files.opened()).lexically_normal() != media.lexically_normal()) return false;
  const auto located = files.locate();
  if ((located ? located->edits : files.opened()).lexically_normal() != edits.lexically_normal()) return false;
  if (identity && fileIdentity(media) != identity) return false;
  if (CaptureSourceState::read(media, {}, 0) != mediaState) return false;
  if (!keptSnapshot) return false;
  return files.recheck(false, false, *keptSnapshot, &Document::sidecarSnapshot).standing ==
         HeldCapture::Standing::asHeld;
}

template <typename Document, typename Edit, typename Reading>
bool HeldEdits<Document, Edit, Reading>::thumbnailIsCurrent(const std::weak_ptr<Document>& held,
                                                            std::uint64_t generation) {
  const auto alive = held.lock();
  return alive && alive->thumbnailGeneration_ == generation && !alive->holdsUnkept_ && !alive->readbackConflict_;
}

}  // namespace Vorell
