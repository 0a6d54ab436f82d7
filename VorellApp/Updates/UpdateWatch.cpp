/*
 * Answers the updater's questions and keeps the known version in step with what its checks report,
 * calling changed() when the record says so. Setting looksAnewWhenTheCycleEnds makes
 * cycleFinished() start one more check, and lookAnewUnderWay marks that check until it finds
 * something, is refused or ends.
 */
#include "VorellApp/Updates/UpdateWatch.h"

#include "VorellCore/Log/Log.h"
#include "VorellCore/Updates/UpdatePolicy.h"

namespace Vorell {

using VorellPlatform::UpdateError;

// The lambda holds this object's address and reads host at each call, so a copy of the object
// would still ask the original.
UpdateWatch::UpdateWatch(UpdateBundle bundle) : host(std::move(bundle)) {
  running = [this] { return host.runningVersion; };
}

std::optional<QString> UpdateWatch::feedURLString() {
  return host.feedAddress;
}

std::optional<UpdateError> UpdateWatch::mayCheck(VorellPlatform::Updater& updater, VorellPlatform::CheckKind kind) {
  if (kind == VorellPlatform::CheckKind::background && !updater.automaticallyChecksForUpdates()) {
    lookAnewUnderWay = false;
    return UpdateError{UpdateError::userCancelled, {}};
  }
  return std::nullopt;
}

void UpdateWatch::downloadBegan(const VorellPlatform::FoundUpdate& update) {
  log(("An update began to download: " + update.displayVersion + " (" + update.version + ")").toStdString());
}

void UpdateWatch::foundUpdate(const VorellPlatform::FoundUpdate& update) {
  lookAnewUnderWay = false;
  if (known.record(update.displayVersion, update.version, running())) changed();
}

void UpdateWatch::nothingFound() {
  if (known.forget()) changed();
}

void UpdateWatch::cycleFinished(VorellPlatform::Updater& updater, VorellPlatform::CheckKind,
                                const std::optional<UpdateError>& error) {
  const bool endedCleanly = !error.has_value();
  const bool nothingFound = error && error->code == UpdateError::noUpdateFound;
  const bool automatic = updater.automaticallyChecksForUpdates();
  // Read before the reset, as the decision at the end needs the old value.
  const bool wasUnderWay = lookAnewUnderWay;
  lookAnewUnderWay = false;

  if (looksAnewWhenTheCycleEnds) {
    looksAnewWhenTheCycleEnds = false;
    if (automatic) {
      // Set before the call, so that a refusal by mayCheck() during it can clear the flag again.
      lookAnewUnderWay = true;
      lookAnew(updater);
    }
    return;
  }
  if (UpdatePolicy::shouldLookAgain(wasUnderWay, automatic, endedCleanly, nothingFound)) lookAnewFailed();
}

void UpdateWatch::choiceMade(VorellPlatform::UpdateChoice choice, const VorellPlatform::FoundUpdate& update) {
  // Dismissing or installing keeps the known version; only skipping forgets it.
  if (choice != VorellPlatform::UpdateChoice::skip) return;
  if (known.forgetIfSame(update.displayVersion, update.version, running())) changed();
}

}  // namespace Vorell
