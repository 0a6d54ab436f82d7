#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Vorell {

// Settings made for one run ("vorell-" a kind in lower-case letters and hyphens, "-" and a
// UUID in either case, ".json") and the preview run's diagnostics settings; names the user's
// own domains never have.
bool isStaleRunDefaultsName(const std::string& name);

// Removes every such file from the folder (by default the settings folder); a folder that
// cannot be listed or a file that cannot be removed stops nothing. Gives the names removed.
std::vector<std::string> removeStaleRunDefaults(const std::filesystem::path& folder);
std::vector<std::string> removeStaleRunDefaults();

}  // namespace Vorell
