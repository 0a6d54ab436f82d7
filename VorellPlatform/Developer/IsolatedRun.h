#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace VorellPlatform {

// A harness run (a tool mode or a check) in a home of its own: the program runs again as a
// child whose HOME and XDG folders lie in a fresh private tree holding a copy of the user's
// settings, so that whatever the run changes, and wherever it stops, the user's own settings,
// captures, log and lock stay as they were.
struct IsolatedRun {
  std::string program;
  // The child's arguments, its own name first.
  std::vector<std::string> arguments;
  // The user's settings folder, whose settings files the tree starts with.
  std::filesystem::path settingsFolder;
  // Where the tree is made.
  std::filesystem::path treeParent;
  // Keeps the tree after a run that ended well, too.
  bool keepTree = false;
};

// The variable that tells a child it already runs in its own home.
inline constexpr const char* isolatedRunVariable = "VORELL_ISOLATED_RUN";

// Runs the child, waits for it, and gives its exit status (128 plus the signal when one ended
// it); -1 when it could not be started. The tree goes after a status of 0 unless it is kept;
// otherwise its place is said on standard error.
int runIsolated(const IsolatedRun& run);

// Before anything else of the program: when the arguments start a harness run and this process
// is not already such a child, runs this program again isolated and gives its status, which
// the process ends with. VORELL_CHECK_HOME set keeps the tree.
std::optional<int> runAgainIsolatedWhenAsked(const std::vector<std::string>& arguments);

}  // namespace VorellPlatform
