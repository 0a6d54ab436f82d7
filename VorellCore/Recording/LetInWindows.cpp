/*
 * Filters a window listing either by wanted number or by owning process, and logs how the wait for
 * the windows ended. Both filters copy matches into a new list and keep the listing's order.
 */
#include "VorellCore/Recording/LetInWindows.h"

#include "VorellCore/Log/Log.h"

#include <algorithm>
#include <string>

namespace Vorell::LetInWindows {

std::vector<WindowSnapshot> windowsToLetIn(const std::vector<WindowSnapshot>& listed,
                                           const std::vector<std::int64_t>& wanted) {
  std::vector<WindowSnapshot> found;
  for (const auto& window : listed) {
    // Searching the wanted numbers once for each listed window means a number given twice does not
    // add its window twice, and a number not listed just leaves the result shorter.
    if (std::find(wanted.begin(), wanted.end(), static_cast<std::int64_t>(window.id)) != wanted.end()) {
      found.push_back(window);
    }
  }
  return found;
}

std::vector<WindowSnapshot> ownWindowsToLetIn(std::int32_t processID, const std::vector<WindowSnapshot>& listed,
                                              const std::set<quint64>& panelNumbers) {
  std::vector<WindowSnapshot> own;
  for (const auto& window : listed) {
    // A window that names no process is never ours.
    if (window.ownerPID == 0 || window.ownerPID != processID) continue;
    // The limit itself is excluded: a window at layer 100 can pass, one at 101 cannot.
    if (panelNumbers.contains(window.id) || window.layer >= popUpMenuLayer) continue;
    own.push_back(window);
  }
  return own;
}

void logWaitOutcome(std::size_t wanted, std::size_t found, int listings) {
  // With 3 wanted and 1 found, the error names 2 missing. When both counts are zero, neither
  // branch writes a line.
  if (found < wanted) {
    logError("recording: " + std::to_string(wanted - found) +
             " window(s) to be let into the video were not found; what is drawn on the screen will not be in it");
  } else if (found > 0) {
    std::string line = "recording: " + std::to_string(found) + " window(s) of Vorell's let into the video";
    if (listings > 1) line += ", found after asking " + std::to_string(listings) + " times";
    log(line);
  }
}

}  // namespace Vorell::LetInWindows
