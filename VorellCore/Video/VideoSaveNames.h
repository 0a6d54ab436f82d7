#pragma once

#include "VorellCore/Sidecars/CaptureDestination.h"
#include "VorellCore/Sidecars/CaptureStore.h"
#include "VorellCore/Sidecars/FolderAccess.h"
#include "VorellCore/Video/VideoEdit.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The names of an edited video's saved copies and the texts that tell how a save went, over
// plain values: where the video is now and its current edit. Texts are in the interface
// language chosen now.
namespace Vorell::VideoSaveNames {

// The video's name without its extension, followed by " edited", or " copy" when the edit is
// the original.
std::string suggestedName(const std::filesystem::path& video, const VideoEdit& edit);

// A free "mp4" name beside the video for `suggestedName`, with " (2)" and upward when the name
// or one of its sidecar names is taken. The video's folder must exist and be a folder.
CaptureStore::Result<std::filesystem::path> besideOriginalURL(const std::filesystem::path& video,
                                                              const VideoEdit& edit);

// Why the destination may not take the saved video of `original` (whose other places are
// `further`): a destination that is one of them, through a link or not, shares its edits at
// once; otherwise the last refusal the candidates give, or none.
std::optional<CaptureDestination::Refusal> destinationRefusal(const std::filesystem::path& destination,
                                                              const std::filesystem::path& original,
                                                              const std::vector<std::filesystem::path>& further,
                                                              const FolderAccess& access = FolderAccess::system());

// The reason a save gives when the video's edits are kept nowhere but in the open session.
std::string heldOnlyHereReason();
// "Saved as a new video: " with the file's name and the reason.
std::string savedNote(const std::filesystem::path& saved, const std::string& reason);
// "2.0 s chosen of 12.5 s".
std::string chosenLengthText(double chosen, double length);

}  // namespace Vorell::VideoSaveNames
