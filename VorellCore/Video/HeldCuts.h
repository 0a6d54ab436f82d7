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
class HeldCuts : public HeldEdits<HeldCuts, VideoEdit, VideoEditStore::Reading>,
                 public std::enable_shared_from_this<HeldCuts> {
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

  std::optional<CaptureSourceState> currentSourceState() const;

  // Edits and keeping cuts.
  EditAnswer refusalForEditing(bool isNewEdit);
  void commit(const VideoEdit& edit);
  bool keepCuts(const VideoEdit& edit);
  std::optional<EditorError> requireUnchanged(const VideoEdit& edit, const std::optional<CaptureSourceState>& state);
  bool keepAfterSaving();

  std::optional<HeldThumbnail::Snapshot> heldThumbnail() { return thumbnailSnapshot(); }

  // The media file, where it is now.
  std::filesystem::path mediaURL() const { return currentURL(); }

  // In seconds, once the tracks are read; the merge of two copies' cuts needs it.
  double duration() const { return duration_; }
  const HeldCaptureFiles& captureFiles() const { return *captureFiles_; }
  const SidecarFile::Snapshot& keptSnapshot() const { return *keptSnapshot_; }
  // How many content proofs this video started; for tests.
  int proofsStarted() const { return proofsStarted_; }

  // Called instead of a notice when an edit is tried while the files were changed elsewhere.
  std::function<void(HeldCapture::Standing)> onChangedElsewhere;

protected:
  HeldCuts(const HeldCaptureFiles& files, Hooks hooks);
  // Reads what the files hold as they are now, or why the capture cannot be opened.
  std::optional<EditorError> readFiles();
  // The same capture opened again from the files, as the kind of video this one is.
  virtual Opened reopen(const HeldCaptureFiles& files) const;
  // Takes over what was read of the tracks from the video under review.
  virtual void takeOverFrom(const HeldCuts& reviewed);

  double duration_ = 0;
  Hooks hooks_;

private:
  friend class HeldEdits<HeldCuts, VideoEdit, VideoEditStore::Reading>;
  static constexpr CaptureItem::Kind kind = CaptureItem::Kind::video;
  static constexpr const char* thumbnailKind = "video";

  struct ProofWork;
  using WriteFailure = EditKeeping::WriteFailure;

  void startProof(const std::filesystem::path& media, const CaptureSourceState& state);
  void awaitProof(std::shared_ptr<ProofWork> work, int restarts, Done done, std::stop_token stop);
  std::optional<WriteFailure> write(const VideoEdit& edit);
  bool settle(const VideoEdit& edit, const WriteFailure& failure);
  void stepThroughHistory(bool back);
  bool sharedAtOpenKnown() const;
  // Nothing beyond the notices follows a video's changes.
  void changed() {}

  // What the held edits ask of a video: its cuts sidecar.
  static VideoEditStore::Reading reading(const std::filesystem::path& edits);
  static std::pair<VideoEditStore::Reading, SidecarFile::Snapshot> readingAndSnapshot(
      const std::filesystem::path& edits);
  static bool holds(const VideoEditStore::Reading& reading, const VideoEdit& edit, bool readOnlyCounts);
  static bool holdsAsWritten(const VideoEditStore::Reading& reading, const VideoEdit& written) {
    return holds(reading, written, false);
  }
  static std::optional<VideoEdit> editOf(const VideoEditStore::Reading& reading);
  HeldCaptureFiles::Inspection inspectFiles(bool unkept, bool unchangedSinceOpen);
  static SidecarFile::Snapshot sidecarSnapshot(const std::filesystem::path& capture);
  static bool keepsNoSidecar(const std::filesystem::path& edits);
  static std::filesystem::path existingSidecarURL(const std::filesystem::path& edits);
  static std::filesystem::path sidecarURL(const std::filesystem::path& media);
  static std::string movedNotice(const std::string& kept, const std::string& folder);
  static std::string renamedNotice(const std::string& kept, const std::string& wanted);
  static bool sameShape(const HeldCuts&) { return true; }
  static EditorError beyondThisVersion(const std::string& name);
  void proveContent(const std::shared_ptr<HeldCuts>& other,
                    std::function<void(std::optional<CaptureContentProof>)> then);
  std::variant<VideoEdit, HidingRecoveryRefusal> combined(const HeldCuts& other) const;

  std::shared_ptr<ProofWork> proofWork_;
  int proofsStarted_ = 0;
};

extern template class HeldEdits<HeldCuts, VideoEdit, VideoEditStore::Reading>;

}  // namespace Vorell
