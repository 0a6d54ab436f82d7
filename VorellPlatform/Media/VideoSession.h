#pragma once

#include "VorellCore/Document/EditorError.h"
#include "VorellCore/Document/HeldCaptureFiles.h"
#include "VorellCore/Files/TransactionCalls.h"
#include "VorellCore/Video/HeldCuts.h"
#include "VorellCore/Video/VideoEdit.h"
#include "VorellPlatform/Media/Composition.h"
#include "VorellPlatform/Media/MediaAsset.h"

#include <QTransform>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <variant>

namespace VorellPlatform {

// One opened video capture with its tracks: the held cuts, with what needs FFmpeg beside them
// (reading the tracks, the edited video made from them, its export).
class VideoSession : public Vorell::HeldCuts {
public:
  using Opened = std::variant<std::shared_ptr<VideoSession>, Vorell::EditorError>;

  // Opens the capture the files hold; writes nothing.
  static Opened open(const Vorell::HeldCaptureFiles& files, Hooks hooks = {});

  // Tracks. `loadTracks` reads them on a worker and stores them on the main thread, where
  // `done` is called; `loadTracksHere` does both on the calling thread.
  void loadTracks(Done done, std::stop_token stop = {});
  std::optional<Error> loadTracksHere(std::stop_token stop = {});
  bool hasPicture() const { return asset_ && asset_->picture().has_value(); }
  bool hasSound() const { return asset_ && !asset_->sounds().empty(); }

  using Reviewed = std::variant<std::shared_ptr<VideoSession>, Vorell::EditorError>;
  void openRecoveryReview(const Inspection& inspection, std::function<void(Reviewed)> done);

  // The edited video, made anew from the loaded tracks; empty before loading.
  Composition composition() const;
  // Writes the edited video to `destination` on a worker, checked before and after; a change
  // found after writing removes the destination. `done` is called on the main thread; the calls
  // must last until then.
  void exportTo(const std::filesystem::path& destination, Done done,
                const Vorell::TransactionCalls& calls = Vorell::TransactionCalls::system());

  const std::optional<MediaAsset>& asset() const { return asset_; }
  const QTransform& transform() const { return transform_; }
  double frameTime() const { return frameTime_; }
  double aspect() const { return aspect_; }

  // Where the playhead and the chosen stretch were when the session was last put away; the
  // workbench's to keep.
  struct Resume {
    double position = 0;
    std::optional<Vorell::VideoEdit::Stretch> selection;
  };
  std::optional<Resume> resume;

private:
  struct Loaded;

  VideoSession(const Vorell::HeldCaptureFiles& files, Hooks hooks);
  Vorell::HeldCuts::Opened reopen(const Vorell::HeldCaptureFiles& files) const override;
  void takeOverFrom(const Vorell::HeldCuts& reviewed) override;
  // The session itself, as the workers that load and export hold it.
  std::weak_ptr<VideoSession> weak_from_this();
  static std::variant<Loaded, Error> readTracks(const std::filesystem::path& media,
                                                const std::optional<Vorell::CaptureSourceState>& opened,
                                                const Vorell::HeldCaptureFiles& files, const Hooks& hooks,
                                                std::stop_token stop);
  void store(Loaded loaded);

  std::optional<MediaAsset> asset_;
  QTransform transform_;
  double frameTime_ = 1.0 / 30;
  double aspect_ = 16.0 / 9;
};

}  // namespace VorellPlatform
