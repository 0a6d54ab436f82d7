/*
 * Opens a video capture together with its cuts and proves, in the background, what its media file
 * contains. open makes the object and readFiles fills it: it stamps the media file, settles which
 * sidecar name holds the cuts and starts the undo history from them. proveIfNeeded then stores a
 * content proof, which editing waits for unless the sidecar is from a later version or the capture
 * is already known to be shared. Requests for the same file and state share one ProofWork: they
 * queue as its waiters, a worker makes the digest, and the outcome goes back through the main
 * thread.
 */
#include "VorellCore/Video/HeldCuts.h"

#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Video/VideoWork.h"

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>

namespace Vorell {

using Standing = HeldCapture::Standing;

// The one content proof under way. Everything but `stop` is touched on the main thread only.
struct HeldCuts::ProofWork {
  // Lets a waiter that runs late tell this work from a newer one in proofWork_, which it must not
  // clear.
  std::uint64_t id = 0;
  std::filesystem::path media;
  CaptureSourceState state;
  std::stop_source stop;
  bool finished = false;
  // Read once the digest has returned, so a stop that comes after that does not undo the result.
  bool cancelled = false;
  std::optional<CaptureContentProof> proof;
  // Taken out and run once, when `finished` turns true; nothing may be added after that.
  std::vector<std::function<void()>> waiters;
};

namespace {

// Above the default of 0, so threads at normal niceness are favoured; raising it needs no
// privilege.
constexpr int proofNiceness = 10;

std::uint64_t nextProofId() {
  static std::atomic<std::uint64_t> next = 1;
  return next++;
}

}  // namespace

std::string HeldCuts::failureText(Failure failure) {
  switch (failure) {
    case Failure::notAVideo:
      return phrased("這個檔案裡沒有影片", "There is no video in this file");
    case Failure::cannotExport:
      return phrased("這段影片無法儲存", "This video cannot be saved");
  }
  return {};
}

// Each alternative of Error needs its own branch: the last line would throw for one that is not a
// MediaFailure.
std::string HeldCuts::errorText(const Error& error) {
  if (const auto* editor = std::get_if<EditorError>(&error)) return editor->errorDescription();
  if (const auto* own = std::get_if<Failure>(&error)) return failureText(*own);
  return std::get<MediaFailure>(error).text();
}

bool HeldCuts::isCancellation(const Error& error) {
  const auto* media = std::get_if<MediaFailure>(&error);
  return media && media->kind() == MediaFailure::Case::cancelled;
}

template class HeldEdits<HeldCuts, VideoEdit, VideoEditStore::Reading>;

HeldCuts::HeldCuts(const HeldCaptureFiles& files, Hooks hooks)
    : HeldEdits(VideoEdit::original(), VideoEditStore::Reading::noFile()), hooks_(std::move(hooks)) {
  captureFiles_ = files;
  // An empty snapshot until readFiles sets the real one, so keptSnapshot() can be dereferenced
  // from the start.
  keptSnapshot_.emplace();
}

// Opening

HeldCuts::Opened HeldCuts::open(const HeldCaptureFiles& files, Hooks hooks) {
  // The constructor is protected, so make_shared cannot be used. A shared_ptr must own the object
  // before awaitProof calls weak_from_this.
  std::shared_ptr<HeldCuts> video(new HeldCuts(files, std::move(hooks)));
  if (auto error = video->readFiles()) return *error;
  return video;
}

HeldCuts::Opened HeldCuts::reopen(const HeldCaptureFiles& files) const {
  return open(files, hooks_);
}

// readFiles does not read the tracks, so without this a reopened capture would merge cuts with a
// duration of 0.
void HeldCuts::takeOverFrom(const HeldCuts& reviewed) {
  duration_ = reviewed.duration_;
}

std::optional<EditorError> HeldCuts::readFiles() {
  const auto& files = *captureFiles_;
  const auto& calls = *files.access().files;
  // Covers the media file alone, as does the state awaitProof compares it with. A failed stamp
  // does not stop the opening; proveIfNeeded reports it later.
  openedMediaState_ = CaptureSourceState::read(mediaURL(), {}, 0, calls);

  auto resolved = files.resolution();
  if (const auto* error = std::get_if<EditorError>(&resolved)) return *error;
  const auto& resolution = std::get<HeldCaptureFiles::Resolution>(resolved);
  // Every other name this capture's cuts may be under must hold none or the same.
  const auto base = VideoEditStore::read(resolution.edits);
  // If resolution.edits holds cuts A, another name may hold A or nothing. One that holds B ends
  // the opening, because picking either would hide the other.
  for (const auto& candidate : resolution.candidates) {
    if (isSamePlace(candidate, resolution.edits)) continue;
    const auto other = VideoEditStore::read(candidate);
    if (other.kind() != VideoEditStore::Reading::Case::noFile && other != base) return EditorError::uncertainEdits();
  }

  url_ = files.opened();
  openedIdentity_ = files.identity();
  openedBookmark_ = files.bookmark();

  const auto edits = editsURL();
  const auto fileName = VideoEditStore::existingSidecarURL(edits).filename().string();
  auto [reading, snapshot] = VideoEditStore::readingAndSnapshot(edits);
  using Case = VideoEditStore::Reading::Case;
  switch (reading.kind()) {
    case Case::read:
      history_ = History<VideoEdit>(reading.edit());
      break;
    // The cuts show and can be changed in memory, but keepCuts never writes them back.
    case Case::readOnly:
      history_ = History<VideoEdit>(reading.edit());
      isFromLaterVersion_ = true;
      break;
    case Case::noFile:
      break;
    case Case::differsUnderTwoNames:
      return EditorError::keptUnderTwoNames(reading.firstName(), reading.secondName());
    case Case::unreadable:
      return EditorError::unreadableEdits(fileName);
    case Case::beyondThisVersion:
      return EditorError::editsBeyondThisVersion(fileName);
  }
  // Reached only when the sidecar can be used. An early return leaves the object half filled, and
  // open drops it.
  keptReading_ = std::move(reading);
  keptSnapshot_ = std::move(snapshot);
  return std::nullopt;
}

// The content proof

bool HeldCuts::sharedAtOpenKnown() const {
  // Needs a definite yes: no sharing record, an empty lastKnown or an unavailable answer all count
  // as not known, and the content proof is then still asked for.
  const auto& sharing = captureFiles_->sharingAtOpen();
  if (!sharing) return false;
  std::lock_guard hold(sharing->lock);
  return sharing->lastKnown == true && !sharing->unavailable;
}

// True also before a proof was requested and after one failed: it tells that the proof is missing,
// not that a worker is busy.
bool HeldCuts::isStillChecking() const {
  if (isFromLaterVersion_ || sharedAtOpenKnown()) return false;
  return !openedContentProof_;
}

// The early answers call `done` before this returns, so a caller must be ready for that; the
// others come through awaitProof.
void HeldCuts::proveIfNeeded(Done done, std::stop_token stop) {
  if (isFromLaterVersion_ || sharedAtOpenKnown() || openedContentProof_) {
    done(std::nullopt);
    return;
  }
  if (!openedMediaState_) {
    done(EditorError::sourceUnavailable());
    return;
  }
  if (stop.stop_requested()) {
    done(MediaFailure::cancelled());
    return;
  }
  const auto media = mediaURL();
  // A running proof is joined only when it is for this path and state and nobody has stopped it. A
  // second request then adds a waiter instead of reading the file again.
  if (!proofWork_ || proofWork_->media != media || proofWork_->state != *openedMediaState_ ||
      proofWork_->stop.stop_requested()) {
    startProof(media, *openedMediaState_);
  }
  awaitProof(proofWork_, 0, std::move(done), std::move(stop));
}

void HeldCuts::startProof(const std::filesystem::path& media, const CaptureSourceState& state) {
  auto work = std::make_shared<ProofWork>();
  work->id = nextProofId();
  work->media = media;
  work->state = state;
  proofWork_ = work;
  ++proofsStarted_;
  // Replaces any token in the hooks, so that cancelProofWork and the requesters can reach this
  // digest.
  auto options = hooks_.proof;
  options.stop = work->stop.get_token();
  // Captures the work and a copy of the options but not `this`, so the video may be closed while
  // the digest runs.
  VideoWork::onWorker([work, options] {
    // Utility work: the digest yields the processors to what the user does meanwhile. The
    // readers it starts inherit this thread's niceness.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), proofNiceness);
    auto proof = CaptureContentProof::make(work->media, work->state, options);
    const bool cancelled = work->stop.stop_requested();
    VideoWork::onMain([work, proof, cancelled] {
      work->finished = true;
      work->cancelled = cancelled;
      work->proof = proof;
      // The work holds its waiters and each waiter holds the work; moving the list out breaks that
      // circle.
      auto waiters = std::move(work->waiters);
      for (auto& waiter : waiters) waiter();
    });
  });
}

// `restarts` is 0 on a request's first wait and 1 after someone else cancelled its proof; a second
// such cancellation ends the request as cancelled.
void HeldCuts::awaitProof(std::shared_ptr<ProofWork> work, int restarts, Done done, std::stop_token stop) {
  // The requester's cancellation cancels the digest it waits for.
  auto relay = std::make_shared<std::stop_callback<std::function<void()>>>(
      stop, std::function<void()>([source = work->stop]() mutable { source.request_stop(); }));
  // Weak, so that waiting does not keep a closed video alive; once it is gone, `done` is not
  // called.
  std::weak_ptr<HeldCuts> self = weak_from_this();
  auto finish = [self, work, restarts, done = std::move(done), stop, relay]() mutable {
    relay.reset();
    const auto video = self.lock();
    if (!video) return;
    if (video->proofWork_ && video->proofWork_->id == work->id) video->proofWork_.reset();
    // Comes before work->cancelled, which the requester's own stop also sets; otherwise that stop
    // would start the proof again.
    if (stop.stop_requested()) {
      done(MediaFailure::cancelled());
      return;
    }
    if (work->cancelled) {
      // Cancelled by someone else: tried once more, then given up.
      if (restarts > 0) {
        done(MediaFailure::cancelled());
        return;
      }
      // The first waiter to get here starts the new proof and the others find it and join, so one
      // restart serves them all.
      if (!video->proofWork_ || video->proofWork_->media != work->media || video->proofWork_->state != work->state) {
        video->startProof(work->media, work->state);
      }
      video->awaitProof(video->proofWork_, restarts + 1, std::move(done), stop);
      return;
    }
    const auto& calls = *video->captureFiles_->access().files;
    // The file may have changed while it was digested; a proof of the earlier state must not be
    // stored.
    if (CaptureSourceState::read(work->media, {}, 0, calls) != work->state) {
      done(EditorError::mediaChanged());
      return;
    }
    if (!work->proof) {
      done(EditorError::sourceUnavailable());
      return;
    }
    if (!video->openedContentProof_) video->openedContentProof_ = work->proof;
    done(std::nullopt);
  };
  // A finished work has already run its waiters, so one added now would never be called.
  if (work->finished) {
    VideoWork::onMain(std::move(finish));
  } else {
    work->waiters.push_back(std::move(finish));
  }
}

// proofWork_ stays set. Its waiters still run and may each try once more, while a new request sees
// the stop and starts afresh.
void HeldCuts::cancelProofWork() {
  if (proofWork_) proofWork_->stop.request_stop();
}

// Inspection

bool HeldCuts::holds(const VideoEditStore::Reading& reading, const VideoEdit& edit, bool readOnlyCounts) {
  using Case = VideoEditStore::Reading::Case;
  if (reading.kind() == Case::read || (readOnlyCounts && reading.kind() == Case::readOnly)) {
    return reading.edit() == edit;
  }
  // No sidecar means uncut: it holds the original edit and no other.
  return reading.kind() == Case::noFile && edit.isOriginal();
}

VideoEditStore::Reading HeldCuts::reading(const std::filesystem::path& edits) {
  return VideoEditStore::read(edits);
}

std::pair<VideoEditStore::Reading, SidecarFile::Snapshot> HeldCuts::readingAndSnapshot(
    const std::filesystem::path& edits) {
  return VideoEditStore::readingAndSnapshot(edits);
}

// None for every other kind of reading, so that a sidecar which cannot be used is not mistaken for
// an uncut video.
std::optional<VideoEdit> HeldCuts::editOf(const VideoEditStore::Reading& reading) {
  if (reading.kind() == VideoEditStore::Reading::Case::read) return reading.edit();
  if (reading.kind() == VideoEditStore::Reading::Case::noFile) return VideoEdit::original();
  return std::nullopt;
}

HeldCaptureFiles::Inspection HeldCuts::inspectFiles(bool unkept, bool unchangedSinceOpen) {
  return captureFiles_->inspectKept(unkept, readbackConflict_, unchangedSinceOpen, keptSnapshot_, sidecarSnapshot,
                                    [](const std::filesystem::path& capture) {
                                      return VideoEditStore::read(capture).kind() ==
                                             VideoEditStore::Reading::Case::noFile;
                                    });
}

SidecarFile::Snapshot HeldCuts::sidecarSnapshot(const std::filesystem::path& capture) {
  return VideoEditStore::snapshot(capture);
}

// Takes in the sidecar under its present and earlier names, so a change to the cuts shows too. It
// is not comparable with openedMediaState_, which leaves the sidecars out.
std::optional<CaptureSourceState> HeldCuts::currentSourceState() const {
  const auto edits = editsURL();
  std::vector<std::filesystem::path> sidecars{VideoEditStore::sidecarURL(edits)};
  for (auto& earlier : VideoEditStore::earlierSidecarURLs(edits)) sidecars.push_back(std::move(earlier));
  return CaptureSourceState::read(mediaURL(), sidecars, VideoEditStore::largestSidecar, *captureFiles_->access().files);
}

}  // namespace Vorell
