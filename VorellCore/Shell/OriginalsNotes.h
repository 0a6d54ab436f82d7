#pragma once

#include <QString>

#include <filesystem>
#include <optional>

namespace Vorell {

// What to tell a user who is shown captures in the file manager: there the media files are as
// captured, without the edits kept beside them or held by open windows. Texts are in the
// current interface language.

// The note for one capture file, or none when the file shows what the user edited.
std::optional<QString> finderOriginalsNote(const std::filesystem::path& capture);
// The note for a folder that holds, or may hold, captures with edits; none otherwise.
std::optional<QString> finderFolderNote(const std::filesystem::path& folder);

// The failure notice's text when a folder cannot be shown.
QString folderNotOpenedText();

}  // namespace Vorell
