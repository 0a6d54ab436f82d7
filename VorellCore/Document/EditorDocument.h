#pragma once

#include "VorellCore/Document/CaptureContentProof.h"
#include "VorellCore/Document/CaptureSourceState.h"
#include "VorellCore/Document/EditorError.h"
#include "VorellCore/Document/EditorNotice.h"
#include "VorellCore/Document/FileIdentity.h"
#include "VorellCore/Document/HeldCaptureFiles.h"
#include "VorellCore/Marks/AnnotationStorageFiles.h"
#include "VorellCore/Marks/HeldCapture.h"
#include "VorellCore/Marks/History.h"
#include "VorellCore/Marks/PictureEdit.h"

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
};

}  // namespace Vorell
