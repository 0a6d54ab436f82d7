#pragma once

#include "VorellCore/Marks/AnnotationStorage.h"
#include "VorellCore/Sidecars/SidecarFile.h"
#include "VorellCore/Sidecars/SidecarOwner.h"
#include "VorellCore/Sidecars/SidecarTransaction.h"

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// Reading and writing a picture's marks sidecar on disk, never over edits made elsewhere.
namespace Vorell::AnnotationStorage {

// The current sidecar name, the further names in reading order, and the two together.
std::filesystem::path sidecarURL(const std::filesystem::path& media);
std::vector<std::filesystem::path> candidateURLs(const std::filesystem::path& media);
std::vector<std::filesystem::path> allSidecarURLs(const std::filesystem::path& media);
// The first name of the full list that exists, else the current name.
std::filesystem::path existingSidecarURL(const std::filesystem::path& media);

// Why a write was refused; callers word it.
enum class Refusal { unreadable, tooMany };
// A number of the document has no JSON form (not finite); nothing was written.
struct NotEncodable {
  bool operator==(const NotEncodable&) const = default;
};
using WriteFailure = std::variant<Refusal, NotEncodable, SidecarFile::Failure>;

SidecarFile::Snapshot snapshot(const std::filesystem::path& media);

// Remembers the last document decoded or written, so that re-reads of unchanged bytes do
// not decode them again.
class Reader {
public:
  Reading reading(const std::filesystem::path& media);
  std::pair<Reading, SidecarFile::Snapshot> readingAndSnapshot(const std::filesystem::path& media);
  // The decoded bytes, from the cache when they are the bytes last seen.
  Found found(const std::string& bytes);
  std::optional<WriteFailure> writeEntry(const std::vector<SharedAnnotation>& annotations,
                                         const std::optional<PictureRect>& crop, const std::filesystem::path& media,
                                         const SidecarFile::Snapshot* baseline = nullptr,
                                         const std::optional<SidecarFile::Owner>& owner = std::nullopt);
  // Replaces the cached pair after a write.
  void remember(std::string bytes, Found found);
  // How many times this reader has decoded bytes.
  std::size_t decodeCount() const;

private:
  mutable std::mutex lock_;
  std::optional<std::pair<std::string, Found>> cached_;
  std::size_t decodes_ = 0;
};

Reading reading(const std::filesystem::path& media);
std::pair<Reading, SidecarFile::Snapshot> readingAndSnapshot(const std::filesystem::path& media);
PictureEdit edit(const std::filesystem::path& media);
std::vector<SharedAnnotation> annotations(const std::filesystem::path& media);
std::optional<PictureRect> crop(const std::filesystem::path& media);
bool isFromLaterVersion(const std::filesystem::path& media);
// Whether the sidecar holds marks or a crop: false when there is none, nothing when it cannot be
// read.
std::optional<bool> holdsEdits(const std::filesystem::path& media);

// Every mark within its limits and the list within its totals.
bool canStore(const std::vector<SharedAnnotation>& annotations);
inline bool isStorable(const std::vector<SharedAnnotation>& annotations) {
  return canStore(annotations);
}

// Writes the marks and crop as the picture's sidecar, or removes it when nothing is left to
// keep; only while the names read as in `baseline` (when given) and the picture is `owner`'s.
std::optional<WriteFailure> write(const std::vector<SharedAnnotation>& annotations,
                                  const std::optional<PictureRect>& crop, const std::filesystem::path& media,
                                  Reader* reader = nullptr, const SidecarFile::Snapshot* baseline = nullptr,
                                  const std::optional<SidecarFile::Owner>& owner = std::nullopt,
                                  const TransactionCalls& calls = TransactionCalls::system());

}  // namespace Vorell::AnnotationStorage
