/*
 * Builds the edited video from the loaded tracks and writes it to a file. exportTo() notes the
 * edit and the source's state on the calling thread, writes on a worker, then compares both again
 * on the main thread before reporting success. An unedited capture is copied as it is, while an
 * edited one goes through MovieExport. done receives an error, or nothing on success.
 */
#include "VorellCore/Files/StagedFile.h"
#include "VorellPlatform/Media/MovieExport.h"
#include "VorellPlatform/Media/VideoSession.h"
#include "VorellPlatform/Media/VideoSessionWork.h"

#include <system_error>
#include <variant>

namespace VorellPlatform {

using Vorell::CaptureSourceState;
using Vorell::EditorError;
using Vorell::MediaFailure;
using Vorell::VideoEdit;

Composition VideoSession::composition() const {
  if (!asset_) return {};
  Composition made = Composition::make(*asset_, history_.current);
  // Read from where the capture is now: a capture renamed or moved while on show keeps playing,
  // and a file put under its old name is never read in its place.
  made.source = mediaURL();
  return made;
}

void VideoSession::exportTo(const std::filesystem::path& destination, Done done,
                            const Vorell::TransactionCalls& calls) {
  if (auto refused = ensureAsHeld()) {
    done(*refused);
    return;
  }
  const VideoEdit edit = history_.current;
  const auto state = currentSourceState();
  if (!state) {
    done(EditorError::changedElsewhere());
    return;
  }
  std::optional<Composition> made;
  // Only an edit needs loaded tracks; an untouched capture can be exported before loading.
  if (!edit.isOriginal()) {
    if (!hasPicture()) {
      done(Failure::cannotExport);
      return;
    }
    made = composition();
  }
  std::weak_ptr<VideoSession> self = weak_from_this();
  SessionWork::onWorker([self, destination, edit, state, made = std::move(made), media = mediaURL(),
                         afterWriting = hooks_.afterWriting, calls = &calls, done = std::move(done)]() mutable {
    std::optional<Error> failed;
    if (!made) {
      // Nothing changes: the original, copied without decoding, on disk before it counts.
      auto created = Vorell::StagedFile::create(destination, *calls);
      int error = std::holds_alternative<int>(created) ? std::get<int>(created) : 0;
      if (auto* copy = std::get_if<Vorell::StagedFile>(&created)) {
        error = copy->copyFrom(media);
        if (error == 0) copy->leaveInPlace();
      }
      if (error != 0) failed = MediaFailure::cannotWrite(error);
    } else {
      MovieExport writer({*made, destination, MovieExport::defaultPreset, {}});
      const auto outcome = writer.run();
      if (const auto* failure = std::get_if<MediaFailure>(&outcome)) failed = *failure;
    }
    // Runs before the main thread's check, so a change to the capture made by the hook can still
    // be found.
    if (!failed && afterWriting) afterWriting();
    SessionWork::onMain([self, destination, edit, state, failed, done = std::move(done)] {
      // A failed write returns before the removal below, which is for finished files only.
      if (failed) {
        done(*failed);
        return;
      }
      const auto session = self.lock();
      std::optional<Error> changed;
      // Without the session nothing here can confirm that the capture stayed as it was, so this
      // counts as a change.
      if (!session) {
        changed = EditorError::changedElsewhere();
      } else if (auto refused = session->ensureAsHeld()) {
        changed = *refused;
      } else if (session->history_.current != edit || session->currentSourceState() != state) {
        changed = EditorError::changedElsewhere();
      }
      if (changed) {
        // A failed removal is ignored, so done gets the change that made the file unwanted rather
        // than a file-system error.
        std::error_code ignored;
        std::filesystem::remove(destination, ignored);
      }
      done(changed);
    });
  });
}

}  // namespace VorellPlatform
