#pragma once

#include "VorellCore/Sidecars/SidecarFile.h"
#include "VorellCore/Video/VideoEdit.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vorell {

// Names and reads the sidecar that keeps a video's cuts.
namespace VideoEditStore {

inline constexpr std::int64_t largestSidecar = SidecarFile::videoCutsCap;

// The outcome of reading a video's cuts sidecar.
class Reading {
public:
  enum class Case { read, readOnly, differsUnderTwoNames, noFile, beyondThisVersion, unreadable };

  static Reading read(VideoEdit edit) { return Reading(Case::read, std::move(edit), {}, {}); }
  static Reading readOnly(VideoEdit edit) { return Reading(Case::readOnly, std::move(edit), {}, {}); }
  static Reading differsUnderTwoNames(std::string first, std::string second) {
    return Reading(Case::differsUnderTwoNames, {}, std::move(first), std::move(second));
  }
  static Reading noFile() { return Reading(Case::noFile, {}, {}, {}); }
  static Reading beyondThisVersion() { return Reading(Case::beyondThisVersion, {}, {}, {}); }
  static Reading unreadable() { return Reading(Case::unreadable, {}, {}, {}); }

  Case kind() const { return case_; }
  // The edit of `read` and `readOnly`.
  const VideoEdit& edit() const { return edit_; }
  // The two file names of `differsUnderTwoNames`.
  const std::string& firstName() const { return first_; }
  const std::string& secondName() const { return second_; }

  bool operator==(const Reading&) const = default;

private:
  Reading(Case value, VideoEdit edit, std::string first, std::string second)
      : case_(value), edit_(std::move(edit)), first_(std::move(first)), second_(std::move(second)) {}
  Case case_;
  VideoEdit edit_;
  std::string first_;
  std::string second_;
};

// The current cuts sidecar: the video's stored stem, a dot and "vorell-video.json".
std::filesystem::path sidecarURL(const std::filesystem::path& video);
// The further names, one pair (current word, earlier word) per stem after the current name.
std::vector<std::filesystem::path> earlierSidecarURLs(const std::filesystem::path& video);

// What a snapshot of those names holds, decided two names per stem.
Reading readingOf(const std::vector<std::filesystem::path>& urls, const std::vector<SidecarFile::Reading>& readings,
                  std::int64_t largest);

// The cuts document; nothing when it is not one this version reads.
std::optional<VideoEdit> decode(std::string_view bytes);

// Whether the video's cuts sidecar changes the video: false when there is none, nothing when it
// cannot be read.
std::optional<bool> holdsEdits(const std::filesystem::path& video);

}  // namespace VideoEditStore
}  // namespace Vorell
