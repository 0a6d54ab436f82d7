#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace Vorell {

class AppDelegate;

// A tool mode's or a check's work: it takes its folder (already made) and calls `done` once,
// with the status the run ends with, when it has written what it makes.
using HarnessEntry = std::function<void(const std::filesystem::path& folder, std::function<void(int status)> done)>;

struct HarnessRow {
  const char* option;
  HarnessEntry entry;
};

// The tool modes in table order, each with its entry; the rows whose work this build does not
// have say so and end the run with notBuiltStatus.
std::vector<HarnessRow> toolModes(AppDelegate& delegate);

// The launch's first step: starts the first tool mode of the table whose option has a folder,
// in place of the launch (true), or finds none (false). A started mode runs once the event loop
// turns, then ends the run through endHarnessRun.
bool startToolMode(AppDelegate& delegate, const std::vector<std::string>& arguments);

// The checks in the order the launch offers them, each with its entry.
std::vector<HarnessRow> developerChecks(AppDelegate& delegate);

// The launch's last step: starts every check whose option has a folder, in table order; the
// first to finish ends the run.
void offerChecks(AppDelegate& delegate, const std::vector<std::string>& arguments);

}  // namespace Vorell
