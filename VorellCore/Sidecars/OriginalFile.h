#pragma once

#include "VorellCore/Sidecars/CaptureItem.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Vorell {

// Whether a media file is the whole capture or what the user edited away is still in it:
// edits live beside the media, so a copy of the file alone is the original. Every doubt
// answers so that the user is told.
namespace OriginalFile {

enum class Difference { none, edited, unknownToThisVersion };

// Whether a media file's own sidecars hold edits, as the store of its kind reads them: false
// for no sidecar or one that changes nothing, none when they cannot be read.
using EditsReader = std::optional<bool> (*)(const std::filesystem::path& media);
// The marks store reads a picture's sidecars, the cuts store a video's.
struct EditsReaders {
  EditsReader picture;
  EditsReader video;
};

// The capture's sidecars read once each; `kind` none means by its name, a picture unless
// the name says video.
Difference difference(const std::filesystem::path& media, std::optional<CaptureItem::Kind> kind, bool isOpenWithEdits,
                      const EditsReaders& readers);

// Whether the folder may hold a capture with edits beside it: false only when it surely
// holds none (or there is no folder).
bool folderHasEdits(const std::filesystem::path& folder);

// The sidecar name endings looked for: for each product word, ".word.json" then
// ".word-video.json".
std::vector<std::string> sidecarSuffixes();

// The most entries a folder walk looks at; a folder with more counts as having edits.
inline constexpr long mostEntriesWalked = 20'000;

}  // namespace OriginalFile
}  // namespace Vorell
