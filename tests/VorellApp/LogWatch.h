#pragma once

#include "VorellCore/Log/Log.h"
#include "tests/Support/Eventually.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace VorellTest {

// The lines logged since it last looked, without their time. The log keeps a ring of
// recent lines whose oldest fall out once it is full, so new lines are found after the
// part of the old ring that is still there, not by counting.
class LogWatch {
public:
  std::vector<std::string> newLines() {
    std::vector<std::string> now = Vorell::recentLogLines();
    std::size_t kept = seen_.size();
    for (std::size_t dropped = 0; dropped <= seen_.size(); ++dropped) {
      kept = seen_.size() - dropped;
      if (kept <= now.size() &&
          std::equal(seen_.begin() + static_cast<std::ptrdiff_t>(dropped), seen_.end(), now.begin())) {
        break;
      }
    }
    std::vector<std::string> added;
    for (auto line = now.begin() + static_cast<std::ptrdiff_t>(kept); line != now.end(); ++line) {
      added.push_back(line->substr(std::min<std::size_t>(8, line->size())));
    }
    seen_ = std::move(now);
    return added;
  }

private:
  std::vector<std::string> seen_ = Vorell::recentLogLines();
};

// Waits until an ask for a permission has come to its end: after a moment it looks for a
// question of the system's and, finding none, says where the way lies. Accessibility switched on
// at once ends it there: the later look finds it allowed and says nothing.
inline bool askHasEnded(LogWatch& log) {
  std::vector<std::string> said;
  return eventually([&] {
    for (std::string& line : log.newLines()) said.push_back(std::move(line));
    return std::any_of(said.begin(), said.end(), [](const std::string& line) {
      return line.find("permission: system settings have no page for") != std::string::npos ||
             line.find("permission: accessibility switched on for this session") != std::string::npos;
    });
  });
}

}  // namespace VorellTest
