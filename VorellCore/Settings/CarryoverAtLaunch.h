#pragma once

#include "VorellCore/Defaults/Defaults.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Vorell {

// Once per user: copies the settings of the earlier name's domain that the current
// domain lacks, and keeps the earlier captures folder when it is the one in use.
// The marker is set before anything is copied, so a failure half-way is not retried.
void carryOverFromEarlierName(const std::shared_ptr<Vorell::Defaults>& defaults,
                              const std::optional<std::string>& bundleIdentifier,
                              const std::vector<std::string>& earlierIdentifiers,
                              const std::filesystem::path& earlierFolder, const std::filesystem::path& defaultFolder,
                              const std::function<bool(const std::filesystem::path&)>& fileExists);

// At every launch: moves the earlier name's window state to the current keys.
void carryOverWindowState(const std::shared_ptr<Vorell::Defaults>& defaults,
                          const std::optional<std::string>& bundleIdentifier);

// Whether something is at the path, links followed.
bool fileExistsAtPath(const std::filesystem::path& path);

}  // namespace Vorell
