#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <variant>

namespace Vorell {

// What a place that holds a capture open tells the thumbnail service: a thumbnail may be
// made from the files now and belongs to the edit state of the snapshot, or the place
// holds edits its files do not show and no thumbnail may be made from them.
struct HeldThumbnail {
  struct Snapshot {
    std::filesystem::path mediaURL;
    std::filesystem::path editsURL;
    // Equal keys mean the same held edits.
    std::string key;
    // Whether the files are still where and as the place holds them; any thread.
    std::function<bool()> validateSource;
    // Whether the place still holds exactly this edit state; main thread only.
    std::function<bool()> isCurrent;
  };
  struct Blocked {};

  std::variant<Snapshot, Blocked> offer;

  static HeldThumbnail ready(Snapshot snapshot) { return {std::move(snapshot)}; }
  static HeldThumbnail blocked() { return {Blocked{}}; }
  const Snapshot* snapshot() const { return std::get_if<Snapshot>(&offer); }
};

}  // namespace Vorell
