#pragma once

#include "VorellCore/Defaults/DefaultsValue.h"

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Vorell {

// How settings, window state and the captures folder of the product's earlier name
// are taken over, without ever overwriting what the current name already holds.
namespace Carryover {

inline constexpr const char* markerKey = "carriedOverFromEarlierName";

// (earlier key, current key), in the order they are carried.
inline constexpr std::array<std::pair<const char*, const char*>, 4> windowStatePairs{{
    {"OrbekEditorHistoryHidden", "VorellEditorHistoryHidden"},
    {"OrbekEditorHistoryWidth", "VorellEditorHistoryWidth"},
    {"NSWindow Frame OrbekEditorWindow", "NSWindow Frame VorellEditorWindow"},
    {"NSWindow Frame OrbekLibraryWindow", "NSWindow Frame VorellLibraryWindow"},
}};
// Earlier window state that means nothing to this version.
inline constexpr std::array<const char*, 2> droppedWindowKeys{"OrbekSettingsPane",
                                                              "NSSplitView Subview Frames OrbekEditorHistory"};

// The earlier entries whose keys the current domain does not hold, unchanged.
Vorell::DefaultsDictionary carryOver(const Vorell::DefaultsDictionary& earlier,
                                     const Vorell::DefaultsDictionary& current);

// The earlier default folder, when no folder is configured, it exists and the current
// default folder does not; otherwise none.
std::optional<std::filesystem::path> earlierCapturesFolder(
    const std::optional<std::filesystem::path>& configured, const std::filesystem::path& earlierDefault,
    const std::filesystem::path& currentDefault, const std::function<bool(const std::filesystem::path&)>& exists);

struct WindowStateChange {
  Vorell::DefaultsDictionary valuesToSet;
  // The dropped keys first, then the earlier keys of the pairs.
  std::vector<std::string> keysToRemove;
  bool operator==(const WindowStateChange&) const = default;
};

WindowStateChange carriedWindowState(const Vorell::DefaultsDictionary& domain);

}  // namespace Carryover
}  // namespace Vorell
