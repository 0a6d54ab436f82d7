#pragma once

#include "VorellCore/Document/CaptureContentProof.h"
#include "VorellCore/Document/CaptureSourceState.h"
#include "VorellCore/Document/EditKeeping.h"
#include "VorellCore/Document/EditorError.h"
#include "VorellCore/Document/EditorNotice.h"
#include "VorellCore/Document/SameFile.h"
#include "VorellCore/Document/HeldCaptureFiles.h"
#include "VorellCore/Document/HeldThumbnail.h"
#include "VorellCore/Marks/HeldCapture.h"
#include "VorellCore/Marks/History.h"
#include "VorellCore/Video/MediaFailure.h"
#include "VorellCore/Video/VideoEdit.h"
#include "VorellCore/Video/VideoEditStore.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace Vorell {

// One opened video capture as its cuts are held: the media file as it was found, the undo
// history of its cuts, the files it holds and what its cuts sidecar held when last read. It
// never changes the media file; it writes only the cuts sidecar, and only after checking that
// the files are still the ones it opened. It lives on the thread that made it (the main thread,
// or a worker that owns it alone); the slow work (the content proof) runs on workers and reports
// back on the main thread. Reading the tracks is the platform's session's.
class HeldCuts : public std::enable_shared_from_this<HeldCuts> {
public:
  // The video's own failures.
  enum class Failure { notAVideo, cannotExport };
  static std::string failureText(Failure failure);

  // What an operation may fail with; a cancellation is MediaFailure::cancelled.
  using Error = std::variant<EditorError, Failure, MediaFailure>;
  static std::string errorText(const Error& error);
  static bool isCancellation(const Error& error);
  using Done = std::function<void(std::optional<Error>)>;

  using Opened = std::variant<std::shared_ptr<HeldCuts>, EditorError>;

  // How the video stands against its files at one moment and what it may do.
  struct Inspection {
    HeldCapture::Standing standing = HeldCapture::Standing::asHeld;
    bool hasUnkeptChanges = false;
    std::optional<bool> shared;
    std::optional<EditorError> refusal;
    const HeldCuts* owner = nullptr;
    VideoEdit edit;
    bool conflict = false;
    bool unverifiedWrite = false;
    bool reviewingRecovery = false;
    HeldCaptureFiles::Inspection files;
  };

  enum class EditAnswer { keep, hold, refuse };

  // Seams for tests.
  struct Hooks {
    // Runs on the loading thread between the first stamp and the reading of the tracks.
    std::function<void()> whileLoading;
    // Runs on the export's thread after the file is written and before the checks after it.
    std::function<void()> afterWriting;
    // Runs after an edit was allowed and before the sidecar is checked and written.
    std::function<void()> beforeWrite;
    // Stands in for the cuts sidecar's write, so that a test can make it refuse.
    std::function<std::optional<VideoEditStore::WriteFailure>(const VideoEdit&)> writeCuts;
    // Options of every content proof; the stop token is the video's own.
    CaptureContentProof::Options proof;
  };

  // Opens the capture the files hold; writes nothing.
  static Opened open(const HeldCaptureFiles& files, Hooks hooks = {});
  virtual ~HeldCuts() = default;

  // The content proof, made once on a worker and shared by every request for the same file and
  // state; `done` is called on the main thread.
  bool isProven() const { return openedContentProof_.has_value(); }
  bool isStillChecking() const;
  void proveIfNeeded(Done done, std::stop_token stop = {});
  // Stops the proof under way as someone other than its requesters would.
  void cancelProofWork();

  // Inspection; off the owning thread its two settling steps are skipped.
  Inspection inspect();
  bool inspectionIsCurrent(const Inspection& inspection) const;
  bool hasUnkeptChanges();
  std::optional<CaptureSourceState> currentSourceState() const;
  bool sidecarHolds(const VideoEdit& edit) const;
  void settleUnverifiedWrite();

  // Edits and keeping cuts.
  EditAnswer refusalForEditing(bool isNewEdit);
  void commit(const VideoEdit& edit);
  void undo();
  void redo();
  bool keepCuts(const VideoEdit& edit);
  std::optional<EditorError> verifyKept(const VideoEdit& edit);
  void noteUnverifiedWrite(bool causeIsConflict, const VideoEdit& edit);
  std::optional<EditorError> ensureAsHeld();
  std::optional<EditorError> requireUnchanged(const VideoEdit& edit, const std::optional<CaptureSourceState>& state);
  bool keepAfterSaving();

  // The recovery review: a new video from what the disk holds carrying both copies' cuts. The
  // media is proven on a worker while a working notice shows; `done` gets the review or why
  // there is none, on the main thread.
  using Reviewed = std::variant<std::shared_ptr<HeldCuts>, EditorError>;
  void openRecoveryReview(const Inspection& inspection, std::function<void(Reviewed)> done);
  bool reviewStillFits(const HeldCuts& replaced) const;
  std::optional<std::string> associationNoticeText();
  std::optional<HeldThumbnail::Snapshot> heldThumbnail();
  static bool validateThumbnailSource(const HeldCaptureFiles& files, const std::filesystem::path& media,
                                      const std::filesystem::path& edits, const std::optional<FileIdentity>& identity,
                                      const std::optional<CaptureSourceState>& mediaState,
                                      const SidecarFile::Snapshot& keptSnapshot);
  static bool thumbnailIsCurrent(const std::weak_ptr<HeldCuts>& video, std::uint64_t generation);

  // The media file (where it is now) and the capture whose sidecar names hold the cuts.
  std::filesystem::path mediaURL() const;
  std::filesystem::path editsURL() const;

  const std::filesystem::path& url() const { return url_; }
  // In seconds, once the tracks are read; the merge of two copies' cuts needs it.
  double duration() const { return duration_; }
  std::uint64_t thumbnailGeneration() const { return thumbnailGeneration_; }
  const History<VideoEdit>& history() const { return history_; }
  const VideoEdit& currentEdit() const { return history_.current; }
  bool isFromLaterVersion() const { return isFromLaterVersion_; }
  const std::optional<EditorError>& neverComparable() const { return neverComparable_; }
  const std::optional<FileIdentity>& openedIdentity() const { return openedIdentity_; }
  const HeldCaptureFiles& captureFiles() const { return captureFiles_; }
  const std::optional<CaptureSourceState>& openedMediaState() const { return openedMediaState_; }
  const std::optional<CaptureContentProof>& openedContentProof() const { return openedContentProof_; }
  bool isReviewingRecovery() const { return isReviewingRecovery_; }
  const VideoEditStore::Reading& keptReading() const { return keptReading_; }
  const SidecarFile::Snapshot& keptSnapshot() const { return keptSnapshot_; }
  bool holdsUnkept() const { return holdsUnkept_; }
  bool readbackConflict() const { return readbackConflict_; }
  bool unverifiedWrite() const { return unverifiedWrite_; }
  const std::optional<VideoEdit>& unverifiedEdit() const { return unverifiedEdit_; }
  // How many content proofs this video started; for tests.
  int proofsStarted() const { return proofsStarted_; }

  // Called instead of a notice when an edit is tried while the files were changed elsewhere.
  std::function<void(HeldCapture::Standing)> onChangedElsewhere;
  // Where notices go; the application's notice shower when unset.
  std::function<void(const EditorNotice&)> onNotice;

protected:
  HeldCuts(const HeldCaptureFiles& files, Hooks hooks);
  // Reads what the files hold as they are now, or why the capture cannot be opened.
  std::optional<EditorError> readFiles();
  // The same capture opened again from the files, as the kind of video this one is.
  virtual Opened reopen(const HeldCaptureFiles& files) const;
  // Takes over what was read of the tracks from the video under review.
  virtual void adoptTracks(const HeldCuts& reviewed);

  std::uint64_t thumbnailGeneration_ = 0;
  History<VideoEdit> history_{VideoEdit::original()};
  double duration_ = 0;
  std::optional<CaptureSourceState> openedMediaState_;
  Hooks hooks_;

private:
  struct ProofWork;
  using WriteFailure = EditKeeping::WriteFailure;

  void startProof(const std::filesystem::path& media, const CaptureSourceState& state);
  void awaitProof(std::shared_ptr<ProofWork> work, int restarts, Done done, std::stop_token stop);
  std::optional<WriteFailure> write(const VideoEdit& edit);
  bool settle(const VideoEdit& edit, const WriteFailure& failure);
  void stepThroughHistory(bool back);
  bool keptReadingMatches(const VideoEdit& edit, bool readOnlyCounts) const;
  bool sharedAtOpenKnown() const;
  void notify(const std::string& text, EditorNotice::Kind kind, double seconds);
  void finishReview(const Inspection& inspection, std::shared_ptr<HeldCuts> other, std::function<void(Reviewed)> done);

  std::optional<EditorError> neverComparable_;
  std::filesystem::path url_;
  bool isFromLaterVersion_ = false;
  std::optional<std::string> associationNotice_;
  std::shared_ptr<const HeldHandle> openedBookmark_;
  std::optional<FileIdentity> openedIdentity_;
  HeldCaptureFiles captureFiles_;
  std::optional<CaptureContentProof> openedContentProof_;
  std::shared_ptr<ProofWork> proofWork_;
  bool isReviewingRecovery_ = false;
  struct Replacement {
    Inspection source;
    VideoEdit recovered;
  };
  std::optional<Replacement> reviewedReplacement_;
  VideoEditStore::Reading keptReading_ = VideoEditStore::Reading::noFile();
  SidecarFile::Snapshot keptSnapshot_;
  bool holdsUnkept_ = false;
  bool readbackConflict_ = false;
  bool unverifiedWrite_ = false;
  std::optional<VideoEdit> unverifiedEdit_;
  int proofsStarted_ = 0;
};

}  // namespace Vorell
