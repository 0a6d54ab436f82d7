/*
 * Turns command line arguments into developer runs: startToolMode starts the one mode asked for,
 * offerChecks every check asked for. Both take a snapshot of the settings and go through runEntry,
 * which defers the work to the event loop and hands its status to endHarnessRun. The tables keep
 * the order of their option lists, because the rows found in the arguments are used as indexes
 * into them.
 */
#include "VorellApp/Developer/ToolModes.h"

#include "VorellApp/Developer/HarnessEnd.h"
#include "VorellApp/Developer/PermissionCheck.h"
#include "VorellApp/Developer/ProductImage.h"
#include "VorellApp/OwnWindows/SettingMirrors.h"
#include "VorellApp/Shell/AppDelegate.h"
#include "VorellCore/Defaults/Defaults.h"
#include "VorellCore/Developer/HarnessOptions.h"
#include "VorellCore/Developer/StaleRunDefaults.h"
#include "VorellCore/Log/Log.h"
#include "VorellCore/Settings/DeveloperOptions.h"

#include <QPointer>
#include <QTimer>

#include <cstdio>

namespace Vorell {
namespace {

// A row whose work is not in this build: it says so rather than seeming to have done it.
HarnessEntry notBuilt(const char* option) {
  // Keeps the pointer, not a copy, so the option's text must outlive the entry.
  return [option](const std::filesystem::path&, std::function<void(int)> done) {
    std::fprintf(stderr, "vorell: %s is not in this build yet\n", option);
    logError(std::string("developer: ") + option + " is not in this build yet");
    done(notBuiltStatus);
  };
}

std::vector<HarnessRow> rowsOf(const auto& options, const std::function<HarnessEntry(const char*)>& entryFor) {
  std::vector<HarnessRow> rows;
  for (const char* option : options) rows.push_back({option, entryFor(option)});
  return rows;
}

// Starts the entry once the event loop turns, and ends the run when it is done.
void runEntry(AppDelegate& delegate, const HarnessRow& row, const std::filesystem::path& folder,
              const SettingsSnapshot& snapshot) {
  // An entry may report many seconds later; if the delegate is gone by then, the report is
  // dropped.
  QPointer<AppDelegate> guarded(&delegate);
  log(std::string("developer: ") + row.option + " starts, writing into " + folder.string());
  // Everything is captured by value, since the row and the folder belong to a caller that has
  // returned by the time this runs.
  QTimer::singleShot(0, &delegate, [guarded, entry = row.entry, folder, snapshot] {
    entry(folder, [guarded, snapshot](int status) {
      if (guarded) endHarnessRun(*guarded, snapshot, status);
    });
  });
}

}  // namespace

std::vector<HarnessRow> toolModes(AppDelegate& delegate) {
  (void)delegate;
  return rowsOf(toolModeOptions, [](const char* option) -> HarnessEntry {
    // Compared as a std::string, because two char pointers would compare by address.
    if (std::string(option) == "--check-permission") return checkPermission;
    if (std::string(option) == "--make-product-image") return makeProductImage;
    return notBuilt(option);
  });
}

// False means that no mode was named, and nothing has been changed by then.
bool startToolMode(AppDelegate& delegate, const std::vector<std::string>& arguments) {
  const auto row = toolModeRow(arguments);
  if (!row) return false;
  const HarnessRow mode = toolModes(delegate)[*row];
  const auto folder = folderForOption(mode.option, arguments);
  // Comes before the snapshot, so that settings left by earlier runs are not recorded in it and
  // put back at the end.
  removeStaleRunDefaults();
  // Our own windows show in the pictures and takes a tool mode makes.
  concealsCapturingFlag.store(false);
  runEntry(delegate, mode, *folder, snapshotSettings(*Defaults::standard()));
  return true;
}

std::vector<HarnessRow> developerChecks(AppDelegate& delegate) {
  (void)delegate;
  return rowsOf(checkOptions, [](const char* option) { return notBuilt(option); });
}

void offerChecks(AppDelegate& delegate, const std::vector<std::string>& arguments) {
  const auto rows = checkRows(arguments);
  if (rows.empty()) return;
  const auto checks = developerChecks(delegate);
  // Taken once before any check starts, so each one ends with the settings as they were before all
  // of them.
  const SettingsSnapshot snapshot = snapshotSettings(*Defaults::standard());
  for (const std::size_t row : rows) {
    // Each check is queued as its own event. With two of them, the first to report decides the
    // status, because endHarnessRun ignores later ends.
    runEntry(delegate, checks[row], *folderForOption(checks[row].option, arguments), snapshot);
  }
}

}  // namespace Vorell
