#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace Vorell::Trash {

// Moves one file (or link) to the freedesktop Trash: the user's Trash under the data folder
// for a file on that disk, else the Trash at the top of the file's own disk. Its information
// file names the original path percent-encoded, so that a file manager restores it under its
// own name. The reason when it cannot; the file is then where it was.
std::optional<std::string> moveToTrash(const std::filesystem::path& file);

// Whether a file lies in the files folder of a Trash: the user's under the data folder, or a
// disk's own (".Trash-<uid>" or ".Trash/<uid>" at its top).
bool isInTrash(const std::filesystem::path& file);

// A path's bytes as the Path key of an information file holds them: every byte but an
// unreserved one and "/" percent-encoded.
std::string encodedPath(const std::string& path);

}  // namespace Vorell::Trash
