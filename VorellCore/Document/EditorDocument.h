#pragma once

#include "VorellCore/Document/CaptureContentProof.h"
#include "VorellCore/Document/CaptureSourceState.h"
#include "VorellCore/Document/EditKeeping.h"
#include "VorellCore/Document/EditorError.h"
#include "VorellCore/Document/EditorNotice.h"
#include "VorellCore/Document/SameFile.h"
#include "VorellCore/Document/HeldCaptureFiles.h"
#include "VorellCore/Document/HeldThumbnail.h"
#include "VorellCore/Marks/AnnotationStorageFiles.h"
#include "VorellCore/Marks/HeldCapture.h"
#include "VorellCore/Marks/History.h"
#include "VorellCore/Marks/PictureEdit.h"
#include "VorellCore/Sidecars/CaptureDestination.h"
#include "VorellCore/Sidecars/FolderWait.h"
#include "VorellCore/Sidecars/SidecarTransaction.h"

#include <QImage>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Vorell {

// One open picture capture: the decoded picture, its marks and crop with their undo history,
// the files it was opened from, and what it needs to prove before every write that those files
// are still the ones it opened. A blank document of a given size has no files and is never
// written. Used on the main thread; its identity matters, so it lives behind a shared pointer.
class EditorDocument : public std::enable_shared_from_this<EditorDocument> {
public:
  using Opened = std::variant<std::shared_ptr<EditorDocument>, EditorError>;
  // How the picture is flattened with marks and crop: the annotation renderer's render.
  using Compose = std::function<QImage(const QImage& image, double scale, const std::vector<SharedAnnotation>& marks,
                                       const std::optional<PictureRect>& crop)>;

  // The most pixels a picture may have: 16,384 × 16,384.
  static constexpr double mostPixels = 268'435'456;

  // Seams for tests: a step between the first stamp and the decoding, and the content
  // proof's options.
  struct OpenHooks {
    std::function<void()> beforeDecoding;
    CaptureContentProof::Options proof;
  };

  // Opens the capture held by the files, with every check in its order; the first failure
  // ends the opening with its error and nothing is written.
  static Opened open(const HeldCaptureFiles& files, const OpenHooks& hooks = {});
  // A document with no files, for drawing on the screen.
  static std::shared_ptr<EditorDocument> blank(double width, double height);

  // In points.
  PictureSize size() const;
  // Where the media file is now, or where it was opened when the files cannot tell.
  std::filesystem::path currentURL() const;
  // The capture name whose sidecar names hold the edits.
  std::filesystem::path editsURL() const;
  // A new document opened from the files as they now are; this one is left as it was.
  Opened reopened() const;
  // The pixelated copy of the picture from which blur marks are drawn; made on first use.
  const QImage& obscured() const;

  // The answer of the check made before every change.
  enum class WriteDecision : std::uint8_t { write = 0, holdHere = 1, holdUnavailable = 2, refuse = 3 };

  // How the document stands against its files at one moment, with the state it was made in,
  // so that it is acted on only while the document is still in that state.
  struct Inspection {
    HeldCapture::Standing standing = HeldCapture::Standing::asHeld;
    bool hasUnkeptChanges = false;
    std::optional<bool> shared;
    std::optional<EditorError> refusal;
    const EditorDocument* owner = nullptr;
    PictureEdit edit;
    bool conflict = false;
    bool unverifiedWrite = false;
    bool reviewingRecovery = false;
    std::optional<HeldCaptureFiles::Inspection> files;
  };

  // Editing. Every accepted change is written to the marks sidecar at once and read back; a
  // change that may not be written now is held in memory with a notice; a refused one changes
  // nothing. A blank document records every change and never writes.
  WriteDecision mayWrite(const PictureEdit* proposed);
  void apply(const PictureEdit& edit);
  void setAnnotations(const std::vector<SharedAnnotation>& annotations);
  void setCrop(const std::optional<PictureRect>& crop);
  const std::optional<PictureRect>& crop() const { return history_.current.crop; }
  void undo();
  void redo();
  void keepCurrentEdit(WriteDecision decision);
  // Passes every state of the history, current, past and future, through the transform (steps
  // that then lead nowhere are dropped); the caller keeps the current edit afterwards.
  void rewriteHistory(const std::function<PictureEdit(const PictureEdit&)>& transform);
  // Adds marks back in memory without writing, after a reload.
  void addAnnotations(const std::vector<SharedAnnotation>& annotations);
  bool hasUnkeptChanges();
  void ensureContentProof();
  void confirmUnverifiedWrite();
  bool verifyReadBack(const PictureEdit& written);
  void recordUnverifiedWrite(const PictureEdit& edit, bool causeIsConflict);

  // Inspection and recovery.
  Inspection inspect();
  // The document to show after an inspection: this one, or one opened afresh.
  Opened afterInspection(const Inspection& inspection);
  bool isSharedNow();
  std::optional<std::string> makeAssociationNotice();
  // Both diverged copies' edits combined into a new document held for review.
  Opened openRecovering(const Inspection& inspection);
  bool returnToDisk();

  // Hand-outs, each checked against the files before and after it is made.
  std::optional<EditorError> throwRefusal();
  std::optional<CaptureSourceState> sourceState() const;
  std::optional<EditorError> verifyUnchanged(const PictureEdit& edit, const std::optional<CaptureSourceState>& state);
  std::variant<QImage, EditorError> composedImage();
  // Only the hiding marks, with the crop, so that hidden text stays unread.
  std::variant<QImage, EditorError> imageForReading();
  HeldThumbnail heldThumbnail();
  static bool stillAsHeld(const HeldCaptureFiles& files, const std::filesystem::path& media,
                          const std::filesystem::path& edits, const std::optional<FileIdentity>& identity,
                          const std::optional<CaptureSourceState>& mediaState,
                          const std::optional<SidecarFile::Snapshot>& keptSnapshot);
  static bool snapshotIsCurrent(const std::weak_ptr<EditorDocument>& document, std::uint64_t generation);

  // A seam for tests: runs after the check before a write and before the write itself.
  std::function<void()> afterWriteCheck;

  const std::optional<EditorError>& neverComparable() const { return neverComparable_; }
  const std::filesystem::path& url() const { return url_; }
  const QImage& image() const { return image_; }
  double scale() const { return scale_; }
  bool isFromLaterVersion() const { return isFromLaterVersion_; }
  const std::optional<std::string>& associationNotice() const { return associationNotice_; }
  const std::shared_ptr<const HeldHandle>& openedBookmark() const { return openedBookmark_; }
  const std::optional<FileIdentity>& openedIdentity() const { return openedIdentity_; }
  const std::optional<HeldCaptureFiles>& captureFiles() const { return captureFiles_; }
  const std::optional<CaptureSourceState>& openedMediaState() const { return openedMediaState_; }
  const std::optional<CaptureContentProof>& openedContentProof() const { return openedContentProof_; }
  bool isReviewingRecovery() const { return isReviewingRecovery_; }
  AnnotationStorage::Reader& marksReader() const { return *marksReader_; }
  const AnnotationStorage::Reading& keptReading() const { return keptReading_; }
  const std::optional<SidecarFile::Snapshot>& keptSnapshot() const { return keptSnapshot_; }
  bool holdsUnkept() const { return holdsUnkept_; }
  const std::optional<std::string>& savingFailure() const { return savingFailure_; }
  bool readbackConflict() const { return readbackConflict_; }
  bool unverifiedWrite() const { return unverifiedWrite_; }
  const std::optional<PictureEdit>& unverifiedEdit() const { return unverifiedEdit_; }
  std::uint64_t thumbnailGeneration() const { return thumbnailGeneration_; }
  const History<PictureEdit>& history() const { return history_; }
  const std::optional<PictureSize>& blankSize() const { return blankSize_; }
  const Compose& compose() const { return compose_; }

  // Called after every accepted or refused change, so that views refresh.
  std::function<void()> onChange;
  // Called when a write is refused because the files changed elsewhere, with the marks that
  // were about to be added.
  std::function<void(HeldCapture::Standing, const std::vector<SharedAnnotation>&)> onChangedElsewhere;
  // Where notices go; the application's notice shower when unset.
  std::function<void(const EditorNotice&)> onNotice;

private:
  EditorDocument();
  using WriteFailure = EditKeeping::WriteFailure;
  std::optional<WriteFailure> writeKept(const PictureEdit& edit);
  bool settleFailure(const PictureEdit& edit, const WriteFailure& failure, bool inApply);
  void record(const PictureEdit& edit);
  void stepThroughHistory(bool back);
  void holdFor(WriteDecision decision);
  void notify(const std::string& text, EditorNotice::Kind kind, double seconds);
  // Waits off the main thread while another program holds the folder's lock, then keeps the
  // edit on show.
  void waitForFolder();
  void keepAfterFolderWait();
  void changed();
  bool matchesDisk(const AnnotationStorage::Reading& reading, const PictureEdit& edit, bool readOnlyCounts) const;
  std::variant<QImage, EditorError> handOut(bool hidingOnly);
  static const QImage& blankImage();

  std::optional<EditorError> neverComparable_;
  std::filesystem::path url_;
  QImage image_;
  double scale_ = 1;
  bool isFromLaterVersion_ = false;
  std::optional<std::string> associationNotice_;
  std::shared_ptr<const HeldHandle> openedBookmark_;
  std::optional<FileIdentity> openedIdentity_;
  std::optional<HeldCaptureFiles> captureFiles_;
  std::optional<CaptureSourceState> openedMediaState_;
  std::optional<CaptureContentProof> openedContentProof_;
  bool isReviewingRecovery_ = false;
  std::unique_ptr<AnnotationStorage::Reader> marksReader_;
  AnnotationStorage::Reading keptReading_ = AnnotationStorage::NoFile{};
  std::optional<SidecarFile::Snapshot> keptSnapshot_;
  bool holdsUnkept_ = false;
  std::optional<std::string> savingFailure_;
  bool readbackConflict_ = false;
  bool unverifiedWrite_ = false;
  std::optional<PictureEdit> unverifiedEdit_;
  std::uint64_t thumbnailGeneration_ = 0;
  History<PictureEdit> history_{PictureEdit{}};
  std::optional<PictureSize> blankSize_;
  mutable std::optional<QImage> obscured_;
  Compose compose_;
  std::unique_ptr<SidecarFile::FolderWait> folderWait_;
};

// The edit with its marks passed through the transform and its crop kept.
PictureEdit mapAnnotations(
    const PictureEdit& edit,
    const std::function<std::vector<SharedAnnotation>(const std::vector<SharedAnnotation>&)>& transform);

// The message after a reviewed recovery was saved as a copy.
std::string savedAsMessage(const std::string& name);

// Any error met while keeping, saving or exporting a capture, picture or video.
using KeepingError = std::variant<SidecarFile::UnverifiedChange, CaptureDestination::Refusal,
                                  CaptureSidecars::ScanFailure, EditorError, std::string>;
// The text shown for it, in the interface language.
std::string failureText(const KeepingError& error);
// The text of a refused destination for an edited copy.
std::string saveRefusalMessage(const CaptureDestination::Refusal& refusal);

}  // namespace Vorell
