#pragma once

#include "VorellCore/Sidecars/CaptureItem.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The editor's strip of recent captures: which capture is next to the one on show, and how
// wide the strip is.
namespace Vorell::RecentCaptures {

// How many of the most recent captures the strip lists.
inline constexpr std::size_t listed = 60;
inline constexpr int columns = 2;

inline constexpr double narrowest = 164;
inline constexpr double widest = 340;
inline constexpr double defaultWidth = 176;
inline constexpr const char* widthKey = "VorellEditorHistoryWidth";
inline constexpr const char* hiddenKey = "VorellEditorHistoryHidden";

// The path with "." and ".." parts and a trailing separator taken away; links stay.
std::string standardisedPath(const std::filesystem::path& url);

// The item `offset` places from the shown capture in the list, found by standardised path;
// none when the shown capture is not listed or the place lies outside the list.
std::optional<CaptureItem> neighbour(const std::vector<CaptureItem>& items,
                                     const std::optional<std::filesystem::path>& shown, int offset);

// What to show after the shown capture went to the Trash, in the order to try: the next
// item, then the previous one, as far as they exist.
std::vector<CaptureItem> candidatesAfterRemoval(const std::vector<CaptureItem>& items,
                                                const std::optional<std::filesystem::path>& shown);

// The strip's width from the stored value: above 0 is limited to 164 … 340, else 176.
double storedWidth(std::optional<double> stored);
// The width after the strip's edge was dragged by dx (leftwards widens), within the limits.
double draggedWidth(double width, double dx);
// How far the picture area's trailing edge stays from the window's, in points.
double workspaceTrailing(bool stripHidden, double width);

}  // namespace Vorell::RecentCaptures
