#pragma once

#include "VorellCore/Document/CaptureContentProof.h"
#include "VorellCore/Document/CaptureSourceState.h"
#include "VorellCore/Document/EditKeeping.h"
#include "VorellCore/Document/EditorError.h"
#include "VorellCore/Document/EditorNotice.h"
#include "VorellCore/Document/SameFile.h"
#include "VorellCore/Document/HeldCaptureFiles.h"
#include "VorellCore/Document/HeldEdits.h"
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
#include <utility>
#include <variant>
#include <vector>

namespace Vorell {

// One open picture capture: the decoded picture with its marks and crop held as the held-edit
// rules hold them (the history, the files it was opened from, and what it needs to prove before
// every write that those files are still the ones it opened). A blank document of a given size has no files and is
// never written. Used on the main thread; its identity matters, so it lives behind a shared pointer.
class EditorDocument : public HeldEdits<EditorDocument, PictureEdit, AnnotationStorage::Reading>,
                       public std::enable_shared_from_this<EditorDocument> {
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
  // A new document opened from the files as they now are; this one is left as it was.
  Opened reopened() const;
  // The pixelated copy of the picture from which blur marks are drawn; made on first use.
  const QImage& obscured() const;

  // The answer of the check made before every change.
  enum class WriteDecision : std::uint8_t { write = 0, holdHere = 1, holdUnavailable = 2, refuse = 3 };

  // Editing. Every accepted change is written to the marks sidecar at once and read back; a
  // change that may not be written now is held in memory with a notice; a refused one changes
  // nothing. A blank document records every change and never writes.
  WriteDecision mayWrite(const PictureEdit* proposed);
  void apply(const PictureEdit& edit);
  void setAnnotations(const std::vector<SharedAnnotation>& annotations);
  void setCrop(const std::optional<PictureRect>& crop);
  const std::optional<PictureRect>& crop() const { return history_.current.crop; }
  void keepCurrentEdit(WriteDecision decision);
  // Passes every state of the history, current, past and future, through the transform (steps
  // that then lead nowhere are dropped); the caller keeps the current edit afterwards.
  void rewriteHistory(const std::function<PictureEdit(const PictureEdit&)>& transform);
  // Adds marks back in memory without writing, after a reload.
  void addAnnotations(const std::vector<SharedAnnotation>& annotations);
  void ensureContentProof();

  // Inspection and recovery.
  // The document to show after an inspection: this one, or one opened afresh.
  Opened afterInspection(const Inspection& inspection);
  bool isSharedNow();
  // Both diverged copies' edits combined into a new document held for review.
  Opened openRecovering(const Inspection& inspection);

  // Hand-outs, each checked against the files before and after it is made.
  std::optional<CaptureSourceState> sourceState() const;
  std::optional<EditorError> verifyUnchanged(const PictureEdit& edit, const std::optional<CaptureSourceState>& state);
  std::variant<QImage, EditorError> composedImage();
  // Only the hiding marks, with the crop, so that hidden text stays unread.
  std::variant<QImage, EditorError> imageForReading();
  HeldThumbnail heldThumbnail();

  // A seam for tests: runs after the check before a write and before the write itself.
  std::function<void()> afterWriteCheck;

  const QImage& image() const { return image_; }
  double scale() const { return scale_; }
  const std::optional<HeldCaptureFiles>& captureFiles() const { return captureFiles_; }
  AnnotationStorage::Reader& marksReader() const { return *marksReader_; }
  const std::optional<SidecarFile::Snapshot>& keptSnapshot() const { return keptSnapshot_; }
  const std::optional<PictureSize>& blankSize() const { return blankSize_; }
  const Compose& compose() const { return compose_; }

  // Called after every accepted or refused change, so that views refresh.
  std::function<void()> onChange;
  // Called when a write is refused because the files changed elsewhere, with the marks that
  // were about to be added.
  std::function<void(HeldCapture::Standing, const std::vector<SharedAnnotation>&)> onChangedElsewhere;

private:
  friend class HeldEdits<EditorDocument, PictureEdit, AnnotationStorage::Reading>;
  static constexpr CaptureItem::Kind kind = CaptureItem::Kind::image;
  static constexpr const char* thumbnailKind = "picture";

  EditorDocument();
  using WriteFailure = EditKeeping::WriteFailure;
  std::optional<WriteFailure> writeKept(const PictureEdit& edit);
  bool settleFailure(const PictureEdit& edit, const WriteFailure& failure, bool inApply);
  void record(const PictureEdit& edit);
  void stepThroughHistory(bool back);
  void holdFor(WriteDecision decision);
  // Waits off the main thread while another program holds the folder's lock, then keeps the
  // edit on show.
  void waitForFolder();
  void keepAfterFolderWait();
  void changed();
  std::variant<QImage, EditorError> handOut(bool hidingOnly);
  static const QImage& blankImage();

  // What the held edits ask of a picture: its marks sidecar, read through the document's
  // reader, with a crop kept beyond the picture clamped to it.
  AnnotationStorage::Reading reading(const std::filesystem::path& edits) const;
  std::pair<AnnotationStorage::Reading, SidecarFile::Snapshot> readingAndSnapshot(
      const std::filesystem::path& edits) const;
  bool holds(const AnnotationStorage::Reading& reading, const PictureEdit& edit, bool readOnlyCounts) const;
  bool holdsAsWritten(const AnnotationStorage::Reading& reading, const PictureEdit& written) const;
  std::optional<PictureEdit> editOf(const AnnotationStorage::Reading& reading) const;
  HeldCaptureFiles::Inspection inspectFiles(bool unkept, bool unchangedSinceOpen);
  static SidecarFile::Snapshot sidecarSnapshot(const std::filesystem::path& capture);
  bool keepsNoSidecar(const std::filesystem::path& edits) const;
  static std::filesystem::path existingSidecarURL(const std::filesystem::path& edits);
  static std::filesystem::path sidecarURL(const std::filesystem::path& media);
  static std::string movedNotice(const std::string& kept, const std::string& folder);
  static std::string renamedNotice(const std::string& kept, const std::string& wanted);
  static Opened reopen(const HeldCaptureFiles& files);
  bool sameShape(const EditorDocument& other) const { return other.size() == size(); }
  static EditorError beyondThisVersion(const std::string& name);
  void proveContent(const std::shared_ptr<EditorDocument>& other,
                    const std::function<void(std::optional<CaptureContentProof>)>& then) const;
  std::variant<PictureEdit, HidingRecoveryRefusal> combined(const EditorDocument& other) const;
  // A picture has nothing beyond its files to take over from the document under review.
  void takeOverFrom(const EditorDocument&) {}

  QImage image_;
  double scale_ = 1;
  std::unique_ptr<AnnotationStorage::Reader> marksReader_;
  std::optional<PictureSize> blankSize_;
  mutable std::optional<QImage> obscured_;
  Compose compose_;
  std::unique_ptr<SidecarFile::FolderWait> folderWait_;
};

extern template class HeldEdits<EditorDocument, PictureEdit, AnnotationStorage::Reading>;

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
