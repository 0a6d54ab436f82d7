/*
 * Works out what to bring over from earlier settings without writing anything: the results are for
 * the caller to apply. In each case a value or folder already current wins over the earlier one.
 */
#include "VorellCore/Settings/Carryover.h"

namespace Vorell::Carryover {

using Vorell::DefaultsDictionary;

DefaultsDictionary carryOver(const DefaultsDictionary& earlier, const DefaultsDictionary& current) {
  DefaultsDictionary carried;
  for (const auto& [key, value] : earlier) {
    if (!current.contains(key)) carried.emplace(key, value);
  }
  return carried;
}

std::optional<std::filesystem::path> earlierCapturesFolder(
    const std::optional<std::filesystem::path>& configured, const std::filesystem::path& earlierDefault,
    const std::filesystem::path& currentDefault, const std::function<bool(const std::filesystem::path&)>& exists) {
  if (configured) return std::nullopt;
  // A current default folder that exists wins, even if the earlier one exists too.
  if (!exists(earlierDefault) || exists(currentDefault)) return std::nullopt;
  return earlierDefault;
}

WindowStateChange carriedWindowState(const DefaultsDictionary& domain) {
  WindowStateChange change;
  for (const char* key : droppedWindowKeys) {
    if (domain.contains(key)) change.keysToRemove.emplace_back(key);
  }
  for (const auto& [earlierKey, currentKey] : windowStatePairs) {
    auto earlier = domain.find(earlierKey);
    if (earlier == domain.end()) continue;
    // The earlier key is removed below whether or not its value is used. As domain itself does not
    // change, two earlier keys sharing a current one would leave the later pair's value.
    if (!domain.contains(currentKey)) change.valuesToSet.insert_or_assign(currentKey, earlier->second);
    change.keysToRemove.emplace_back(earlierKey);
  }
  return change;
}

}  // namespace Vorell::Carryover
