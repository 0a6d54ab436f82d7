#pragma once

#include "VorellCore/Sidecars/SidecarFile.h"
#include "VorellCore/Sidecars/SidecarOwner.h"
#include "VorellCore/Sidecars/SidecarTransaction.h"
#include "VorellCore/Video/VideoEdit.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace Vorell {

// Names, reads and writes the sidecar that keeps a video's cuts. It keeps no state; a write
// goes through a sidecar transaction and never replaces what it did not read.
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
// Compact, keys sorted, numbers in their shortest form; nothing for an edit no reader would
// take back (a cut not finite, starting below 0 or not before its end, or too many cuts).
std::optional<std::string> encode(const VideoEdit& edit);

// Every candidate name, the current one first, each read whole up to `largestSidecar` bytes.
SidecarFile::Snapshot snapshot(const std::filesystem::path& video);
Reading reading(const SidecarFile::Snapshot& snapshot);
Reading read(const std::filesystem::path& video);
// The reading and the snapshot it came from, the baseline of the next write.
std::pair<Reading, SidecarFile::Snapshot> readingAndSnapshot(const std::filesystem::path& video);
// The edit when the sidecar reads as `read` (a read-only one gives nothing).
std::optional<VideoEdit> readableEdit(const std::filesystem::path& video);
// The first candidate name that holds a file, else the current name.
std::filesystem::path existingSidecarURL(const std::filesystem::path& video);
bool hasSidecar(const std::filesystem::path& video);

// Why a write was refused: the sidecar now differs under two names or cannot be read, or a
// later version wrote it. Callers word it.
enum class Refusal { unreadable, laterVersion };
using WriteFailure = std::variant<Refusal, SidecarFile::Failure>;

// Writes the edit as the video's sidecar, or removes every sidecar name for the original edit,
// while the names read as `baseline` (when given) and the video is `owner`'s. A removal that
// still finds cuts under a name afterwards fails with EEXIST.
std::optional<WriteFailure> write(const VideoEdit& edit, const std::filesystem::path& video,
                                  const SidecarFile::Snapshot* baseline = nullptr,
                                  const std::optional<SidecarFile::Owner>& owner = std::nullopt,
                                  const TransactionCalls& calls = TransactionCalls::system());

// Whether the video's cuts sidecar changes the video: false when there is none, nothing when it
// cannot be read.
std::optional<bool> holdsEdits(const std::filesystem::path& video);

}  // namespace VideoEditStore
}  // namespace Vorell
