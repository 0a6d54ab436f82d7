/*
 * Opens a held video capture and reads its tracks, adding them to the cuts that HeldCuts keeps.
 * open() builds a session and reads its files; a load then runs readTracks, which works without
 * the session, and hands the result to store(), which fills the members the accessors return.
 * loadTracks splits these between a worker and the main thread, while loadTracksHere runs both in
 * place. For recovery reviews, reopen() and takeOverFrom() supply the base class with sessions of
 * this type.
 */
#include "VorellPlatform/Media/VideoSession.h"

#include "VorellPlatform/Media/VideoSessionWork.h"

#include <cmath>

namespace VorellPlatform {

using Vorell::CaptureSourceState;
using Vorell::EditorError;
using Vorell::HeldCaptureFiles;
using Vorell::MediaFailure;

// What a worker read of the tracks, stored on the session's own thread.
struct VideoSession::Loaded {
  MediaAsset asset;
};

VideoSession::VideoSession(const HeldCaptureFiles& files, Hooks hooks) : HeldCuts(files, std::move(hooks)) {}

VideoSession::Opened VideoSession::open(const HeldCaptureFiles& files, Hooks hooks) {
  std::shared_ptr<VideoSession> session(new VideoSession(files, std::move(hooks)));
  if (auto error = session->readFiles()) return *error;
  return session;
}

Vorell::HeldCuts::Opened VideoSession::reopen(const HeldCaptureFiles& files) const {
  auto opened = open(files, hooks_);
  if (auto* error = std::get_if<EditorError>(&opened)) return *error;
  return std::get<std::shared_ptr<VideoSession>>(std::move(opened));
}

void VideoSession::takeOverFrom(const Vorell::HeldCuts& reviewed) {
  HeldCuts::takeOverFrom(reviewed);
  // A review is opened only by a session of its own kind.
  const auto& session = static_cast<const VideoSession&>(reviewed);
  asset_ = session.asset_;
  transform_ = session.transform_;
  frameTime_ = session.frameTime_;
  aspect_ = session.aspect_;
}

// Works only once a shared_ptr owns the session, which open() sees to right after construction; in
// the constructor shared_from_this would throw.
std::weak_ptr<VideoSession> VideoSession::weak_from_this() {
  return std::static_pointer_cast<VideoSession>(shared_from_this());
}

void VideoSession::openRecoveryReview(const Inspection& inspection, std::function<void(Reviewed)> done) {
  HeldCuts::openRecoveryReview(inspection, [done = std::move(done)](HeldCuts::Reviewed reviewed) {
    if (auto* error = std::get_if<EditorError>(&reviewed)) {
      done(*error);
      return;
    }
    done(std::static_pointer_cast<VideoSession>(std::get<std::shared_ptr<HeldCuts>>(std::move(reviewed))));
  });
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
  // Asked before the failure is looked at, so a stopped load reports cancellation whatever opening
  // gave.
  if (stop.stop_requested()) return MediaFailure::cancelled();
  if (const auto* failure = std::get_if<MediaFailure>(&asset)) {
    // Turned into the session's own failure, so a file that is not a video and one without a
    // picture look the same to the caller.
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
  // At 25 frames a second the frame time becomes 0.04; a rate of 0 leaves the value held before,
  // at first 1/30.
  if (asset.picture() && asset.picture()->frameRate > 0) frameTime_ = 1 / asset.picture()->frameRate;
  const QSizeF shown = asset.displayedSize();
  if (shown.height() != 0) aspect_ = std::abs(shown.width() / shown.height());
  // Moved last, because the reference read above points into the same object.
  asset_ = std::move(loaded.asset);
}

std::optional<VideoSession::Error> VideoSession::loadTracksHere(std::stop_token stop) {
  if (stop.stop_requested()) return MediaFailure::cancelled();
  // Dropped before reading, so a failed load leaves no tracks and hasPicture() says false.
  asset_.reset();
  auto loaded = readTracks(mediaURL(), openedMediaState_, captureFiles(), hooks_, stop);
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
  // The worker gets copies and a weak pointer, so it neither reads members from another thread nor
  // keeps a closed session alive.
  SessionWork::onWorker([self, media = mediaURL(), opened = openedMediaState_, files = captureFiles(), hooks = hooks_,
                         stop, done = std::move(done)]() mutable {
    auto loaded = std::make_shared<std::variant<Loaded, Error>>(readTracks(media, opened, files, hooks, stop));
    SessionWork::onMain([self, loaded, stop, done = std::move(done)] {
      const auto session = self.lock();
      // Checked again on the main thread: a stop or the session's end after the read drops the
      // result, and done still hears of it as a cancellation.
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

}  // namespace VorellPlatform
