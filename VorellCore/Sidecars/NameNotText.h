#pragma once

#include "VorellCore/Phrases/InterfaceLanguage.h"

#include <filesystem>
#include <optional>
#include <string>

namespace Vorell::CaptureSidecars {

// Marks are never kept for a capture whose name is not text (its sidecar names could not be
// compared with other captures'); this says so and tells the user to rename the file. None
// for a name that is text.
std::optional<std::string> nameNotTextMarksText(const std::filesystem::path& media, InterfaceLanguage language);

}  // namespace Vorell::CaptureSidecars
