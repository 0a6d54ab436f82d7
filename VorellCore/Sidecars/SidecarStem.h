#pragma once

#include "VorellCore/Sidecars/CaptureItem.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vorell {

// The bytes of the last component of a path: trailing "/" skipped, the bytes after the last
// remaining "/"; empty for an empty path or one of only slashes.
std::string lastPathComponentBytes(const std::filesystem::path& path);

// How sidecar files are named after their media file. Names are handled as the bytes the
// file system stores; nothing here touches the disk.
namespace SidecarStem {

// One name as a folder listing gave it.
struct ListedName {
  std::string bytes;
  bool operator==(const ListedName&) const = default;
};

inline constexpr std::size_t candidateCacheLimit = 50'000;

// The product words, current first: "vorell", then the earlier ones.
const std::vector<std::string>& productWords();
// Sidecar suffixes of a kind in the order of the product words, without the leading dot:
// "vorell.json", "orbek.json" or "vorell-video.json", "orbek-video.json".
const std::vector<std::string>& suffixes(CaptureItem::Kind kind);

// Length of the stored stem: the name up to its last dot when what follows is a valid
// extension, else the whole name.
std::size_t stemEnd(std::string_view nameBytes);
std::string stem(std::string_view nameBytes);
// The name from its stem's end: the extension with its dot, or nothing.
std::string tail(std::string_view nameBytes);

// Further stems other naming rules make of the name (and of its canonical forms), in the
// order found, never the stored stem. A name that is not valid UTF-8 has none.
std::vector<std::string> candidateStems(std::string_view name, bool withNormalForms);
std::vector<std::string> candidateStemsOfURL(const std::filesystem::path& media, bool withNormalForms);

// The media file's folder, then the stem, a dot and the suffix, all in stored bytes.
std::filesystem::path sidecarURL(const std::filesystem::path& media, std::string_view stemBytes,
                                 std::string_view suffix);
std::filesystem::path sidecarURL(const std::filesystem::path& media, std::string_view suffix);

// Every name a media file's sidecars may have, one group of `suffixes.size()` per stem: the
// stored stem first, then each candidate stem.
std::vector<std::filesystem::path> candidateSidecarURLs(const std::filesystem::path& media,
                                                        const std::vector<std::string>& suffixes);

// Candidate stems of listed names, from the process-wide cache where possible; nothing for a
// name that is not valid UTF-8.
std::vector<std::optional<std::vector<std::string>>> cachedCandidateStems(const std::vector<ListedName>& names);
std::size_t candidateCacheCount();
bool candidateCacheHolds(const ListedName& name);
void emptyCandidateCache();

}  // namespace SidecarStem
}  // namespace Vorell

template <>
struct std::hash<Vorell::SidecarStem::ListedName> {
  std::size_t operator()(const Vorell::SidecarStem::ListedName& name) const noexcept {
    return std::hash<std::string>()(name.bytes);
  }
};
