#pragma once

#include <QImage>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace Vorell {

// What a place that holds a capture open offers the thumbnail service: a snapshot of the
// capture as the place shows it, or `blocked` when no picture of it may be made now.
struct HeldThumbnail {
  struct Snapshot {
    std::filesystem::path mediaURL;
    std::filesystem::path editsURL;
    // Two snapshots of one capture in the same state have equal keys.
    std::string key;
    // Whether the files still are what the snapshot was made from; may run on any thread.
    std::function<bool()> validateSource;
    // Whether the place still shows the capture in this state; asked on the main thread.
    std::function<bool()> isCurrent;
    // The media file's picture as the place decoded it, so that it need not be decoded again;
    // null when the place holds none.
    QImage picture;
  };

  std::optional<Snapshot> snapshot;  // none: blocked

  static HeldThumbnail ready(Snapshot snapshot) { return {std::move(snapshot)}; }
  static HeldThumbnail blocked() { return {std::nullopt}; }
  bool isBlocked() const { return !snapshot.has_value(); }
};

}  // namespace Vorell
