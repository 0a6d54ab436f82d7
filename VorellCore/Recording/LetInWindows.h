#pragma once

#include "VorellCore/Capture/WindowSnapshot.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

namespace Vorell::LetInWindows {

// How long a recording's start waits for the windows to be let into the video: the first
// listing and at most this many more, this far apart.
inline constexpr int furtherListings = 40;
inline constexpr int listingPauseMilliseconds = 50;
// Open menus stand at this layer; the application's windows from there up are never let in.
inline constexpr int popUpMenuLayer = 101;

// The listed windows whose numbers are among the wanted ones, in the listing's order.
std::vector<WindowSnapshot> windowsToLetIn(const std::vector<WindowSnapshot>& listed,
                                           const std::vector<std::int64_t>& wanted);

// The application's own windows that may be let in: those of the process, but not its floating
// panels and nothing at or above the pop-up menu layer.
std::vector<WindowSnapshot> ownWindowsToLetIn(std::int32_t processID, const std::vector<WindowSnapshot>& listed,
                                              const std::set<quint64>& panelNumbers);

// Writes the lines about the windows wanted in the video once the wait is over: an error line
// when some were not found, else how many were found and, when it took more than one listing,
// how many; nothing when none were wanted.
void logWaitOutcome(std::size_t wanted, std::size_t found, int listings);

}  // namespace Vorell::LetInWindows
