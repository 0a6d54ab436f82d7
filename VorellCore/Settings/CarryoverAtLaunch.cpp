/*
 * Reads a defaults domain as a whole, lets the Carryover functions decide what should change, and
 * writes the result back through the same Defaults object. The settings are taken over once,
 * behind a stored marker, while the window state is looked at on every call. Both functions change
 * nothing when there is no bundle identifier.
 */
#include "VorellCore/Settings/CarryoverAtLaunch.h"

#include "VorellCore/Log/Log.h"
#include "VorellCore/Settings/Carryover.h"
#include "VorellCore/Base/Product.h"
#include "VorellCore/Settings/SettingsStore.h"

#include <algorithm>
#include <memory>

namespace Vorell {
namespace {

std::string lastPathComponent(const std::filesystem::path& path) {
  // "/home/me/Shots/" gives "Shots": with the slash left on, filename() would be empty. The log
  // line gets this name and not the whole path.
  std::string text = path.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return std::filesystem::path(text).filename().string();
}

}  // namespace

void carryOverFromEarlierName(const std::shared_ptr<Vorell::Defaults>& defaults,
                              const std::optional<std::string>& bundleIdentifier,
                              const std::vector<std::string>& earlierIdentifiers,
                              const std::filesystem::path& earlierFolder, const std::filesystem::path& defaultFolder,
                              const std::function<bool(const std::filesystem::path&)>& fileExists) {
  if (!bundleIdentifier) return;
  // Still running under an earlier identity: there is nothing to take over.
  if (std::find(earlierIdentifiers.begin(), earlierIdentifiers.end(), *bundleIdentifier) != earlierIdentifiers.end()) {
    return;
  }
  if (defaults->boolForKey(Carryover::markerKey)) return;
  defaults->setBool(Carryover::markerKey, true);

  for (const auto& earlierIdentifier : earlierIdentifiers) {
    auto earlier = defaults->persistentDomain(earlierIdentifier);
    // A missing or empty domain passes the turn to the next identifier. The first one with entries
    // is the only one used, because the loop returns after it.
    if (!earlier || earlier->empty()) continue;
    auto current = defaults->persistentDomain(*bundleIdentifier).value_or(Vorell::DefaultsDictionary{});

    auto carried = Carryover::carryOver(*earlier, current);
    for (const auto& [key, value] : carried) defaults->setObject(key, value);

    // The store is read after the carried values are written, so a captures folder that was just
    // carried over already counts as configured.
    SettingsStore settings(defaults);
    if (auto folder =
            Carryover::earlierCapturesFolder(settings.capturesFolder(), earlierFolder, defaultFolder, fileExists)) {
      settings.setCapturesFolder(*folder);
    }
    log("carried over " + std::to_string(carried.size()) + " setting(s) from " + Product::earlierName +
        "; captures in " + lastPathComponent(settings.capturesFolder().value_or(defaultFolder)));
    return;
  }
}

void carryOverWindowState(const std::shared_ptr<Vorell::Defaults>& defaults,
                          const std::optional<std::string>& bundleIdentifier) {
  if (!bundleIdentifier) return;
  auto domain = defaults->persistentDomain(*bundleIdentifier);
  if (!domain) return;
  auto change = Carryover::carriedWindowState(*domain);
  // Setting comes before removing, so a stop in between leaves the earlier keys in place for the
  // next launch.
  for (const auto& [key, value] : change.valuesToSet) defaults->setObject(key, value);
  for (const auto& key : change.keysToRemove) defaults->remove(key);
}

bool fileExistsAtPath(const std::filesystem::path& path) {
  // With an error code, exists() answers false instead of throwing when the path cannot be
  // examined.
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

}  // namespace Vorell
