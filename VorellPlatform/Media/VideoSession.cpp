#include "VorellPlatform/Media/VideoSession.h"

#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellPlatform/Media/VideoSessionWork.h"

#include <QCoreApplication>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace VorellPlatform {

using Vorell::CaptureContentProof;
using Vorell::CaptureSourceState;
using Vorell::EditorError;
using Vorell::HeldCaptureFiles;
using Vorell::MediaFailure;
using Vorell::VideoEdit;
namespace VideoEditStore = Vorell::VideoEditStore;
using Standing = Vorell::HeldCapture::Standing;

// What a worker read of the tracks, stored on the session's own thread.
struct VideoSession::Loaded {
  MediaAsset asset;
};

// The one content proof under way. Everything but `stop` is touched on the main thread only.
struct VideoSession::ProofWork {
  std::uint64_t id = 0;
  std::filesystem::path media;
  CaptureSourceState state;
  std::stop_source stop;
  bool finished = false;
  bool cancelled = false;
  std::optional<CaptureContentProof> proof;
  std::vector<std::function<void()>> waiters;
};

namespace {

constexpr int proofNiceness = 10;

std::uint64_t nextProofId() {
  static std::atomic<std::uint64_t> next = 1;
  return next++;
}

}  // namespace

bool SessionWork::onMainThread() {
  return Vorell::EditKeeping::onMainThread();
}

void SessionWork::onMain(std::function<void()> body) {
  // Without an application (it is gone at exit) nothing may run as the main thread.
  if (auto* application = QCoreApplication::instance()) {
    QMetaObject::invokeMethod(application, std::move(body), Qt::QueuedConnection);
  }
}

void SessionWork::onWorker(std::function<void()> body) {
  // Detached: a proof nobody waits for any more finishes unobserved, and no pool of the program
  // waits for it at exit.
  std::thread(std::move(body)).detach();
}

std::string VideoSession::failureText(Failure failure) {
  switch (failure) {
    case Failure::notAVideo:
      return Vorell::phrased("這個檔案裡沒有影片", "There is no video in this file");
    case Failure::cannotExport:
      return Vorell::phrased("這段影片無法儲存", "This video cannot be saved");
  }
  return {};
}

std::string VideoSession::errorText(const Error& error) {
  if (const auto* editor = std::get_if<EditorError>(&error)) return editor->errorDescription();
  if (const auto* own = std::get_if<Failure>(&error)) return failureText(*own);
  return std::get<MediaFailure>(error).text();
}

bool VideoSession::isCancellation(const Error& error) {
  const auto* media = std::get_if<MediaFailure>(&error);
  return media && media->kind() == MediaFailure::Case::cancelled;
}

VideoSession::VideoSession(const HeldCaptureFiles& files, Hooks hooks)
    : captureFiles_(files), hooks_(std::move(hooks)) {}

std::filesystem::path VideoSession::mediaURL() const {
  return captureFiles_.currentURL().value_or(captureFiles_.opened());
}

std::filesystem::path VideoSession::editsURL() const {
  const auto located = captureFiles_.locate();
  return located ? located->edits : captureFiles_.opened();
}

// Opening

VideoSession::Opened VideoSession::open(const HeldCaptureFiles& files, Hooks hooks) {
  std::shared_ptr<VideoSession> session(new VideoSession(files, std::move(hooks)));
  const auto& calls = *files.access().files;
  session->openedMediaState_ = CaptureSourceState::read(session->mediaURL(), {}, 0, calls);

  auto resolved = files.resolution();
  if (const auto* error = std::get_if<EditorError>(&resolved)) return *error;
  const auto& resolution = std::get<HeldCaptureFiles::Resolution>(resolved);
  // Every other name this capture's cuts may be under must hold none or the same.
  const auto base = VideoEditStore::read(resolution.edits);
  for (const auto& candidate : resolution.candidates) {
    if (Vorell::isSamePlace(candidate, resolution.edits)) continue;
    const auto other = VideoEditStore::read(candidate);
    if (other.kind() != VideoEditStore::Reading::Case::noFile && other != base) return EditorError::uncertainEdits();
  }

  session->url_ = files.opened();
  session->openedIdentity_ = files.identity();
  session->openedBookmark_ = files.bookmark();

  const auto edits = session->editsURL();
  const auto fileName = VideoEditStore::existingSidecarURL(edits).filename().string();
  auto [reading, snapshot] = VideoEditStore::readingAndSnapshot(edits);
  using Case = VideoEditStore::Reading::Case;
  switch (reading.kind()) {
    case Case::read:
      session->history_ = Vorell::History<VideoEdit>(reading.edit());
      break;
    case Case::readOnly:
      session->history_ = Vorell::History<VideoEdit>(reading.edit());
      session->isFromLaterVersion_ = true;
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
  session->keptReading_ = std::move(reading);
  session->keptSnapshot_ = std::move(snapshot);
  return session;
}

// Loading the tracks

std::variant<VideoSession::Loaded, VideoSession::Error> VideoSession::readTracks(
    const std::filesystem::path& media, const std::optional<CaptureSourceState>& opened, const HeldCaptureFiles& files,
    const Hooks& hooks, std::stop_token stop) {
  const auto& calls = *files.access().files;
  if (!opened) return EditorError::sourceUnavailable();
  if (CaptureSourceState::read(media, {}, 0, calls) != opened) return EditorError::mediaChanged();
  if (hooks.whileLoading) hooks.whileLoading();
  auto asset = MediaAsset::open(media);
  if (stop.stop_requested()) return MediaFailure::cancelled();
  if (const auto* failure = std::get_if<MediaFailure>(&asset)) {
    if (failure->kind() == MediaFailure::Case::notAVideo) return Failure::notAVideo;
    return *failure;
  }
  if (!std::get<MediaAsset>(asset).picture()) return Failure::notAVideo;
  // The file read must be the file opened, before and after, where it was and where it is now.
  const auto now = files.currentURL().value_or(files.opened());
  if (CaptureSourceState::read(media, {}, 0, calls) != opened ||
      CaptureSourceState::read(now, {}, 0, calls) != opened) {
    return EditorError::mediaChanged();
  }
  return Loaded{std::get<MediaAsset>(std::move(asset))};
}

void VideoSession::store(Loaded loaded) {
  const MediaAsset& asset = loaded.asset;
  duration_ = asset.durationSeconds();
  transform_ = asset.transform();
  if (asset.picture() && asset.picture()->frameRate > 0) frameTime_ = 1 / asset.picture()->frameRate;
  const QSizeF shown = asset.displayedSize();
  if (shown.height() != 0) aspect_ = std::abs(shown.width() / shown.height());
  asset_ = std::move(loaded.asset);
}

std::optional<VideoSession::Error> VideoSession::loadTracksHere(std::stop_token stop) {
  if (stop.stop_requested()) return MediaFailure::cancelled();
  asset_.reset();
  auto loaded = readTracks(mediaURL(), openedMediaState_, captureFiles_, hooks_, stop);
  if (auto* error = std::get_if<Error>(&loaded)) return *error;
  store(std::get<Loaded>(std::move(loaded)));
  return std::nullopt;
}

void VideoSession::loadTracks(Done done, std::stop_token stop) {
  if (stop.stop_requested()) {
    done(MediaFailure::cancelled());
    return;
  }
  asset_.reset();
  std::weak_ptr<VideoSession> self = weak_from_this();
  SessionWork::onWorker([self, media = mediaURL(), opened = openedMediaState_, files = captureFiles_, hooks = hooks_,
                         stop, done = std::move(done)]() mutable {
    auto loaded = std::make_shared<std::variant<Loaded, Error>>(readTracks(media, opened, files, hooks, stop));
    SessionWork::onMain([self, loaded, stop, done = std::move(done)] {
      const auto session = self.lock();
      if (!session || stop.stop_requested()) {
        done(MediaFailure::cancelled());
        return;
      }
      if (auto* error = std::get_if<Error>(loaded.get())) {
        done(*error);
        return;
      }
      session->store(std::get<Loaded>(std::move(*loaded)));
      done(std::nullopt);
    });
  });
}

// The content proof

bool VideoSession::sharedAtOpenKnown() const {
  const auto& sharing = captureFiles_.sharingAtOpen();
  if (!sharing) return false;
  std::lock_guard hold(sharing->lock);
  return sharing->lastKnown == true && !sharing->unavailable;
}

bool VideoSession::isStillChecking() const {
  if (isFromLaterVersion_ || sharedAtOpenKnown()) return false;
  return !openedContentProof_;
}

void VideoSession::proveIfNeeded(Done done, std::stop_token stop) {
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
  if (!proofWork_ || proofWork_->media != media || proofWork_->state != *openedMediaState_ ||
      proofWork_->stop.stop_requested()) {
    startProof(media, *openedMediaState_);
  }
  awaitProof(proofWork_, 0, std::move(done), std::move(stop));
}

void VideoSession::startProof(const std::filesystem::path& media, const CaptureSourceState& state) {
  auto work = std::make_shared<ProofWork>();
  work->id = nextProofId();
  work->media = media;
  work->state = state;
  proofWork_ = work;
  ++proofsStarted_;
  auto options = hooks_.proof;
  options.stop = work->stop.get_token();
  SessionWork::onWorker([work, options] {
    // Utility work: the digest yields the processors to what the user does meanwhile. The
    // readers it starts inherit this thread's niceness.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), proofNiceness);
    auto proof = CaptureContentProof::make(work->media, work->state, options);
    const bool cancelled = work->stop.stop_requested();
    SessionWork::onMain([work, proof, cancelled] {
      work->finished = true;
      work->cancelled = cancelled;
      work->proof = proof;
      auto waiters = std::move(work->waiters);
      for (auto& waiter : waiters) waiter();
    });
  });
}

void VideoSession::awaitProof(std::shared_ptr<ProofWork> work, int restarts, Done done, std::stop_token stop) {
  // The requester's cancellation cancels the digest it waits for.
  auto relay = std::make_shared<std::stop_callback<std::function<void()>>>(
      stop, std::function<void()>([source = work->stop]() mutable { source.request_stop(); }));
  std::weak_ptr<VideoSession> self = weak_from_this();
  auto finish = [self, work, restarts, done = std::move(done), stop, relay]() mutable {
    relay.reset();
    const auto session = self.lock();
    if (!session) return;
    if (session->proofWork_ && session->proofWork_->id == work->id) session->proofWork_.reset();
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
      if (!session->proofWork_ || session->proofWork_->media != work->media ||
          session->proofWork_->state != work->state) {
        session->startProof(work->media, work->state);
      }
      session->awaitProof(session->proofWork_, restarts + 1, std::move(done), stop);
      return;
    }
    const auto& calls = *session->captureFiles_.access().files;
    if (CaptureSourceState::read(work->media, {}, 0, calls) != work->state) {
      done(EditorError::mediaChanged());
      return;
    }
    if (!work->proof) {
      done(EditorError::sourceUnavailable());
      return;
    }
    if (!session->openedContentProof_) session->openedContentProof_ = work->proof;
    done(std::nullopt);
  };
  if (work->finished) {
    SessionWork::onMain(std::move(finish));
  } else {
    work->waiters.push_back(std::move(finish));
  }
}

void VideoSession::cancelProofWork() {
  if (proofWork_) proofWork_->stop.request_stop();
}

// Inspection

bool VideoSession::keptReadingMatches(const VideoEdit& edit, bool readOnlyCounts) const {
  using Case = VideoEditStore::Reading::Case;
  if (keptReading_.kind() == Case::read || (readOnlyCounts && keptReading_.kind() == Case::readOnly)) {
    return keptReading_.edit() == edit;
  }
  return keptReading_.kind() == Case::noFile && edit.isOriginal();
}

bool VideoSession::sidecarHolds(const VideoEdit& edit) const {
  const auto reading = VideoEditStore::read(editsURL());
  if (reading.kind() == VideoEditStore::Reading::Case::read) return reading.edit() == edit;
  return reading.kind() == VideoEditStore::Reading::Case::noFile && edit.isOriginal();
}

void VideoSession::settleUnverifiedWrite() {
  if (!unverifiedWrite_ || readbackConflict_ || !unverifiedEdit_) return;
  if (std::holds_alternative<EditorError>(captureFiles_.resolution())) return;
  if (!openedIdentity_ || Vorell::fileIdentity(mediaURL()) != openedIdentity_) return;
  auto [reading, snapshot] = VideoEditStore::readingAndSnapshot(editsURL());
  using Case = VideoEditStore::Reading::Case;
  const bool holds = (reading.kind() == Case::read && reading.edit() == *unverifiedEdit_) ||
                     (reading.kind() == Case::noFile && unverifiedEdit_->isOriginal());
  if (!holds) return;
  keptReading_ = std::move(reading);
  keptSnapshot_ = std::move(snapshot);
  unverifiedWrite_ = false;
  if (history_.current == *unverifiedEdit_) holdsUnkept_ = false;
  unverifiedEdit_.reset();
}

VideoSession::Inspection VideoSession::inspect() {
  const bool mainThread = SessionWork::onMainThread();
  if (mainThread) settleUnverifiedWrite();
  bool unkept = false;
  if (holdsUnkept_) {
    if (readbackConflict_) {
      unkept = true;
    } else if (!unverifiedWrite_ && keptReadingMatches(history_.current, false)) {
      holdsUnkept_ = false;
    } else {
      unkept = true;
    }
  }
  const auto media = mediaURL();
  const bool sameMedia =
      openedMediaState_ && CaptureSourceState::read(media, {}, 0, *captureFiles_.access().files) == openedMediaState_;
  auto files = captureFiles_.inspectVideo(unkept, readbackConflict_, sameMedia, keptSnapshot_);
  if (mainThread) {
    neverComparable_.reset();
    if (files.refusal && files.refusal->kind() == EditorError::Case::nameCannotBeCompared) {
      neverComparable_ = files.refusal;
    }
  }
  if (unkept && !files.refusal && openedIdentity_ && Vorell::fileIdentity(media) == openedIdentity_ &&
      sidecarHolds(history_.current)) {
    if (!unverifiedWrite_) holdsUnkept_ = false;
    unkept = false;
  }
  Inspection inspection;
  inspection.standing = files.standing;
  if (!unkept && inspection.standing == Standing::inConflict && !readbackConflict_) {
    inspection.standing = Standing::changedElsewhere;
  }
  inspection.hasUnkeptChanges = unkept;
  inspection.shared = files.shared;
  inspection.refusal = files.refusal;
  inspection.owner = this;
  inspection.edit = history_.current;
  inspection.conflict = readbackConflict_;
  inspection.unverifiedWrite = unverifiedWrite_;
  inspection.reviewingRecovery = isReviewingRecovery_;
  inspection.files = std::move(files);
  return inspection;
}

bool VideoSession::inspectionIsCurrent(const Inspection& inspection) const {
  return inspection.owner == this && inspection.edit == history_.current && inspection.conflict == readbackConflict_ &&
         inspection.unverifiedWrite == unverifiedWrite_ && inspection.reviewingRecovery == isReviewingRecovery_;
}

bool VideoSession::hasUnkeptChanges() {
  if (SessionWork::onMainThread()) settleUnverifiedWrite();
  if (!holdsUnkept_) return false;
  if (!readbackConflict_ && !unverifiedWrite_ && keptReadingMatches(history_.current, false)) {
    holdsUnkept_ = false;
    return false;
  }
  if (std::holds_alternative<EditorError>(captureFiles_.resolution()) || !openedIdentity_ ||
      Vorell::fileIdentity(mediaURL()) != openedIdentity_) {
    return true;
  }
  if (sidecarHolds(history_.current)) {
    if (!unverifiedWrite_) holdsUnkept_ = false;
    return false;
  }
  return true;
}

std::optional<CaptureSourceState> VideoSession::currentSourceState() const {
  const auto edits = editsURL();
  std::vector<std::filesystem::path> sidecars{VideoEditStore::sidecarURL(edits)};
  for (auto& earlier : VideoEditStore::earlierSidecarURLs(edits)) sidecars.push_back(std::move(earlier));
  return CaptureSourceState::read(mediaURL(), sidecars, VideoEditStore::largestSidecar, *captureFiles_.access().files);
}

}  // namespace VorellPlatform
