#pragma once

#include "VorellApp/Editor/VideoParts.h"
#include "VorellCore/Document/EditorError.h"
#include "VorellCore/Document/HeldThumbnail.h"
#include "VorellCore/Document/OpenCaptures.h"
#include "VorellPlatform/Media/VideoSession.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace Vorell {

// The video sessions the workbench has shown, kept so that returning to a video finds its cuts,
// undo steps, playhead and chosen stretch as they were: which of them a file names, how many
// clean ones stay, and what the window, the library and the quit review ask of them. Sessions
// with unkept cuts are never let go here. Main thread only.
class VideoSessionShelf {
public:
  using VideoSession = VorellPlatform::VideoSession;
  using SessionOrError = std::variant<VideoSessionPointer, EditorError>;

  // Clean sessions kept for quick return; sessions with unkept cuts are never dropped.
  static constexpr std::size_t recentSessionLimit = 8;

  // Where the session's capture is now, else where it was opened.
  static std::filesystem::path currentPlace(const VideoSession& session);

  // The sessions in the order they were last shown, the one on show last.
  const std::vector<VideoSessionPointer>& recent() const { return recent_; }
  // The held session of the file, or a new one; a held session that no longer stands as held
  // is opened again when it has nothing unkept, and refused otherwise.
  SessionOrError sessionFor(const std::filesystem::path& url);
  // The session goes on show: it becomes the last, and the oldest clean sessions past the limit go.
  void putOnShow(const VideoSessionPointer& shown);
  // The session of a recovery review or of a reopening takes the place of the one it replaces.
  std::optional<EditorError> adoptRecovered(const VideoSessionPointer& replaced, const VideoSessionPointer& review);
  std::optional<EditorError> adoptReopened(const VideoSessionPointer& replaced, const VideoSessionPointer& reopened);

  // The thumbnail the held session of the file gives, the one on show asked first; blocked when
  // two sessions name it or the session cannot give one.
  std::optional<HeldThumbnail> heldThumbnail(const std::filesystem::path& url, const VideoSessionPointer& onShow) const;
  std::vector<OpenCapture> openCaptures() const;
  // The sessions with unkept cuts, the one on show first.
  std::vector<VideoSessionPointer> heldSessions(const VideoSessionPointer& onShow) const;
  void addRecentSessions(const std::vector<VideoSessionPointer>& sessions);
  // Drops the sessions (videos the user chose to leave, or moved to the Trash).
  void forget(const std::vector<const VideoSession*>& sessions);
  void clear() { recent_.clear(); }

private:
  bool matches(const VideoSession& session, const std::filesystem::path& url) const;

  std::vector<VideoSessionPointer> recent_;
};

}  // namespace Vorell
