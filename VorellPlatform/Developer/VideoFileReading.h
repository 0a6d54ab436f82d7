#pragma once

#include "VorellCore/Developer/VideoFileDescription.h"

#include <filesystem>

namespace VorellPlatform {

// The report's line about a video file, read from its header without decoding; never fails:
// a file that cannot be read says why in the text.
Vorell::VideoFileDescription describeVideoFile(const std::filesystem::path& path);

}  // namespace VorellPlatform
