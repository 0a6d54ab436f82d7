/*
 * Clears leftover settings files out of a folder, judging them by name without opening them.
 */
#include "VorellCore/Developer/StaleRunDefaults.h"

#include "VorellCore/Defaults/Defaults.h"

#include <regex>

namespace Vorell {

bool isStaleRunDefaultsName(const std::string& name) {
  // Static, so the pattern is compiled once. The kind may itself hold hyphens, as in
  // "vorell-full-screen-" before the UUID.
  static const std::regex perRun("^vorell-[a-z-]+-[0-9A-Fa-f]{8}(-[0-9A-Fa-f]{4}){3}-[0-9A-Fa-f]{12}\\.json$");
  return name == "vorell-preview-diagnostics.json" || std::regex_match(name, perRun);
}

std::vector<std::string> removeStaleRunDefaults(const std::filesystem::path& folder) {
  std::vector<std::string> removed;
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return removed;
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (!isStaleRunDefaultsName(name)) continue;
    std::error_code ignored;
    // A file already gone gives false without an error, so the list holds only names this call
    // removed.
    if (std::filesystem::remove(entry.path(), ignored)) removed.push_back(name);
  }
  return removed;
}

std::vector<std::string> removeStaleRunDefaults() {
  return removeStaleRunDefaults(Defaults::settingsFolder());
}

}  // namespace Vorell
