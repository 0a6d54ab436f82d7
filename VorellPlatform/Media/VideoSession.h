#pragma once

#include "VorellCore/Document/CaptureContentProof.h"
#include "VorellCore/Document/CaptureSourceState.h"
#include "VorellCore/Document/EditKeeping.h"
#include "VorellCore/Document/EditorError.h"
#include "VorellCore/Document/EditorNotice.h"
#include "VorellCore/Document/FileIdentity.h"
#include "VorellCore/Document/HeldCaptureFiles.h"
#include "VorellCore/Document/HeldThumbnail.h"
#include "VorellCore/Files/TransactionCalls.h"
#include "VorellCore/Marks/HeldCapture.h"
#include "VorellCore/Marks/History.h"
#include "VorellCore/Video/MediaFailure.h"
#include "VorellCore/Video/VideoEdit.h"
#include "VorellCore/Video/VideoEditStore.h"
#include "VorellPlatform/Media/Composition.h"
#include "VorellPlatform/Media/MediaAsset.h"

#include <QTransform>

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

namespace VorellPlatform {

// One opened video capture: the media file as it was found, its tracks once loaded, the undo
// history of its cuts, the files it holds and what its cuts sidecar held when last read. The
// session never changes the media file; it writes only the cuts sidecar, and only after checking
// that the files are still the ones it opened. It lives on the thread that made it (the main
// thread, or a worker that owns it alone); the slow work (loading, the content proof, the
// export) runs on workers and reports back on the main thread.
class VideoSession : public std::enable_shared_from_this<VideoSession> {
public:
  // The session's own failures.
  enum class Failure { notAVideo, cannotExport };
  static std::string failureText(Failure failure);

  // What an operation of the session may fail with; a cancellation is MediaFailure::cancelled.
  using Error = std::variant<Vorell::EditorError, Failure, Vorell::MediaFailure>;
  static std::string errorText(const Error& error);
  static bool isCancellation(const Error& error);
  using Done = std::function<void(std::optional<Error>)>;

  using Opened = std::variant<std::shared_ptr<VideoSession>, Vorell::EditorError>;

  // How a session stands against its files at one moment and what it may do.
  struct Inspection {
    Vorell::HeldCapture::Standing standing = Vorell::HeldCapture::Standing::asHeld;
    bool hasUnkeptChanges = false;
    std::optional<bool> shared;
    std::optional<Vorell::EditorError> refusal;
    const VideoSession* owner = nullptr;
    Vorell::VideoEdit edit;
    bool conflict = false;
    bool unverifiedWrite = false;
    bool reviewingRecovery = false;
    Vorell::HeldCaptureFiles::Inspection files;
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
    std::function<std::optional<Vorell::VideoEditStore::WriteFailure>(const Vorell::VideoEdit&)> writeCuts;
    // Options of every content proof; the stop token is the session's own.
    Vorell::CaptureContentProof::Options proof;
  };

  // Opens the capture the files hold; writes nothing.
  static Opened open(const Vorell::HeldCaptureFiles& files, Hooks hooks = {});

  // Tracks. `loadTracks` reads them on a worker and stores them on the main thread, where
  // `done` is called; `loadTracksHere` does both on the calling thread.
  void loadTracks(Done done, std::stop_token stop = {});
  std::optional<Error> loadTracksHere(std::stop_token stop = {});
  bool hasPicture() const { return asset_ && asset_->picture().has_value(); }
  bool hasSound() const { return asset_ && !asset_->sounds().empty(); }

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
  std::optional<Vorell::CaptureSourceState> currentSourceState() const;
  bool sidecarHolds(const Vorell::VideoEdit& edit) const;
  void settleUnverifiedWrite();

  // Edits and keeping cuts.
  EditAnswer refusalForEditing(bool isNewEdit);
  void commit(const Vorell::VideoEdit& edit);
  void undo();
  void redo();
  bool keepCuts(const Vorell::VideoEdit& edit);
  std::optional<Vorell::EditorError> verifyKept(const Vorell::VideoEdit& edit);
  void noteUnverifiedWrite(bool causeIsConflict, const Vorell::VideoEdit& edit);
  std::optional<Vorell::EditorError> ensureAsHeld();
  std::optional<Vorell::EditorError> requireUnchanged(const Vorell::VideoEdit& edit,
                                                      const std::optional<Vorell::CaptureSourceState>& state);
  bool keepAfterSaving();

  // The recovery review: a new session from what the disk holds carrying both copies' cuts.
  // The media is proven on a worker while a working notice shows; `done` gets the review or
  // why there is none, on the main thread.
  using Reviewed = std::variant<std::shared_ptr<VideoSession>, Vorell::EditorError>;
  void openRecoveryReview(const Inspection& inspection, std::function<void(Reviewed)> done);
  bool reviewStillFits(const VideoSession& replaced) const;
  std::optional<std::string> associationNoticeText();
  std::optional<Vorell::HeldThumbnail::Snapshot> heldThumbnail();
  static bool validateThumbnailSource(const Vorell::HeldCaptureFiles& files, const std::filesystem::path& media,
                                      const std::filesystem::path& edits,
                                      const std::optional<Vorell::FileIdentity>& identity,
                                      const std::optional<Vorell::CaptureSourceState>& mediaState,
                                      const Vorell::SidecarFile::Snapshot& keptSnapshot);
  static bool thumbnailIsCurrent(const std::weak_ptr<VideoSession>& session, std::uint64_t generation);

  // The edited video, made anew from the loaded tracks; empty before loading.
  Composition composition() const;
  // Writes the edited video to `destination` on a worker, checked before and after; a change
  // found after writing removes the destination. `done` is called on the main thread; the calls
  // must last until then.
  void exportTo(const std::filesystem::path& destination, Done done,
                const Vorell::TransactionCalls& calls = Vorell::TransactionCalls::system());

  // The media file (where it is now) and the capture whose sidecar names hold the cuts.
  std::filesystem::path mediaURL() const;
  std::filesystem::path editsURL() const;

  const std::filesystem::path& url() const { return url_; }
  const std::optional<MediaAsset>& asset() const { return asset_; }
  const QTransform& transform() const { return transform_; }
  double duration() const { return duration_; }
  double frameTime() const { return frameTime_; }
  double aspect() const { return aspect_; }
  std::uint64_t thumbnailGeneration() const { return thumbnailGeneration_; }
  const Vorell::History<Vorell::VideoEdit>& history() const { return history_; }
  const Vorell::VideoEdit& currentEdit() const { return history_.current; }
  bool isFromLaterVersion() const { return isFromLaterVersion_; }
  const std::optional<Vorell::EditorError>& neverComparable() const { return neverComparable_; }
  const std::optional<Vorell::FileIdentity>& openedIdentity() const { return openedIdentity_; }
  const Vorell::HeldCaptureFiles& captureFiles() const { return captureFiles_; }
  const std::optional<Vorell::CaptureSourceState>& openedMediaState() const { return openedMediaState_; }
  const std::optional<Vorell::CaptureContentProof>& openedContentProof() const { return openedContentProof_; }
  bool isReviewingRecovery() const { return isReviewingRecovery_; }
  const Vorell::VideoEditStore::Reading& keptReading() const { return keptReading_; }
  const Vorell::SidecarFile::Snapshot& keptSnapshot() const { return keptSnapshot_; }
  bool holdsUnkept() const { return holdsUnkept_; }
  bool readbackConflict() const { return readbackConflict_; }
  bool unverifiedWrite() const { return unverifiedWrite_; }
  const std::optional<Vorell::VideoEdit>& unverifiedEdit() const { return unverifiedEdit_; }
  // How many content proofs this session started; for tests.
  int proofsStarted() const { return proofsStarted_; }

  // Where the playhead and the chosen stretch were when the session was last put away; the
  // workbench's to keep.
  struct Resume {
    double position = 0;
    std::optional<Vorell::VideoEdit::Stretch> selection;
  };
  std::optional<Resume> resume;

  // Called instead of a notice when an edit is tried while the files were changed elsewhere.
  std::function<void(Vorell::HeldCapture::Standing)> onChangedElsewhere;
  // Where notices go; the application's notice shower when unset.
  std::function<void(const Vorell::EditorNotice&)> onNotice;

private:
  struct ProofWork;
  struct Loaded;
  using WriteFailure = Vorell::EditKeeping::WriteFailure;

  VideoSession(const Vorell::HeldCaptureFiles& files, Hooks hooks);
  static std::variant<Loaded, Error> readTracks(const std::filesystem::path& media,
                                                const std::optional<Vorell::CaptureSourceState>& opened,
                                                const Vorell::HeldCaptureFiles& files, const Hooks& hooks,
                                                std::stop_token stop);
  void store(Loaded loaded);
  void startProof(const std::filesystem::path& media, const Vorell::CaptureSourceState& state);
  void awaitProof(std::shared_ptr<ProofWork> work, int restarts, Done done, std::stop_token stop);
  std::optional<WriteFailure> write(const Vorell::VideoEdit& edit);
  bool settle(const Vorell::VideoEdit& edit, const WriteFailure& failure);
  void stepThroughHistory(bool back);
  bool keptReadingMatches(const Vorell::VideoEdit& edit, bool readOnlyCounts) const;
  bool sharedAtOpenKnown() const;
  void notify(const std::string& text, Vorell::EditorNotice::Kind kind, double seconds);
  void finishReview(const Inspection& inspection, std::shared_ptr<VideoSession> other,
                    std::function<void(Reviewed)> done);

  std::optional<Vorell::EditorError> neverComparable_;
  std::filesystem::path url_;
  std::optional<MediaAsset> asset_;
  QTransform transform_;
  std::uint64_t thumbnailGeneration_ = 0;
  Vorell::History<Vorell::VideoEdit> history_{Vorell::VideoEdit::original()};
  double duration_ = 0;
  double frameTime_ = 1.0 / 30;
  double aspect_ = 16.0 / 9;
  bool isFromLaterVersion_ = false;
  std::optional<std::string> associationNotice_;
  std::shared_ptr<const Vorell::HeldHandle> openedBookmark_;
  std::optional<Vorell::FileIdentity> openedIdentity_;
  Vorell::HeldCaptureFiles captureFiles_;
  std::optional<Vorell::CaptureSourceState> openedMediaState_;
  std::optional<Vorell::CaptureContentProof> openedContentProof_;
  std::shared_ptr<ProofWork> proofWork_;
  bool isReviewingRecovery_ = false;
  struct Replacement {
    Inspection source;
    Vorell::VideoEdit recovered;
  };
  std::optional<Replacement> reviewedReplacement_;
  Vorell::VideoEditStore::Reading keptReading_ = Vorell::VideoEditStore::Reading::noFile();
  Vorell::SidecarFile::Snapshot keptSnapshot_;
  bool holdsUnkept_ = false;
  bool readbackConflict_ = false;
  bool unverifiedWrite_ = false;
  std::optional<Vorell::VideoEdit> unverifiedEdit_;
  Hooks hooks_;
  int proofsStarted_ = 0;
};

}  // namespace VorellPlatform
