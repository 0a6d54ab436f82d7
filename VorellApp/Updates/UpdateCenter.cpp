/*
 * Builds the updater together with its windows, watch and reminders, and joins them with closures.
 * A held update travels from the reminders to the updater through show, while one left open until
 * it is due is dismissed through putOff. A failed new look makes the watch call the reminders,
 * whose timer later asks the updater again. The centre owns the parts by shared pointers and the
 * closures hold weak ones, so each closure checks that its target still lives before acting.
 */
#include "VorellApp/Updates/UpdateCenter.h"

#include "VorellApp/Updates/UpdateFoundWindow.h"
#include "VorellCore/Log/LogFile.h"
#include "VorellPlatform/Updates/SignedUpdater.h"

#include <QCoreApplication>

#include "VorellCore/Base/Product.h"
#include "VorellCore/Log/Log.h"
#include "VorellCore/Updates/UpdatePolicy.h"
#include "VorellCore/Updates/UpdateSigningKey.h"

namespace Vorell {
namespace {

const std::map<QString, QString>& requestHeaders() {
  static const std::map<QString, QString> headers{{QStringLiteral("Accept-Language"), QStringLiteral("en")}};
  return headers;
}

bool putOffOpenUpdate(const std::weak_ptr<UpdateWindows>& weakWindows, const std::weak_ptr<UpdateWatch>& weakWatch) {
  const auto windows = weakWindows.lock();
  if (!windows || !windows->open) return false;
  // Taken out of the windows first, so nothing is recorded as open by the time the dismissal and
  // the answer run.
  const std::shared_ptr<UpdateWindows::Answer> answer = std::move(windows->open);
  windows->open = nullptr;
  windows->windows->dismissInstallation();
  answer->give(VorellPlatform::UpdateChoice::dismiss);
  if (const auto watch = weakWatch.lock()) watch->looksAnewWhenTheCycleEnds = true;
  return true;
}

void scheduleLookAgain(const std::weak_ptr<GentleReminders>& weakReminders) {
  const auto reminders = weakReminders.lock();
  // The reminders have one timer slot for both the due time and looking again. A held update or a
  // pending timer therefore keeps its place, and no second timer is started.
  if (!reminders || reminders->held.isHeld || reminders->callOff) return;
  const std::optional<double> wait = reminders->anew.nextWait();
  // No further wait means the retries are used up, until the reminders reset the count.
  if (!wait) return;
  reminders->callOff = reminders->after(*wait, [weakReminders] {
    if (const auto again = weakReminders.lock()) {
      // Emptied before the look, because a filled slot would stop the next failure from scheduling
      // another try.
      again->callOff = nullptr;
      again->lookAgain();
    }
  });
}

void lookAnew(const std::weak_ptr<VorellPlatform::Updater>& weakUpdater, const std::weak_ptr<UpdateWatch>& weakWatch) {
  const auto updater = weakUpdater.lock();
  const auto watch = weakWatch.lock();
  if (!updater || !watch) return;
  if (!UpdatePolicy::mayLookAnew(updater->automaticallyChecksForUpdates(), updater->sessionInProgress())) return;
  // Raised before the call, so the watch already knows what kind of look this is if the updater
  // reports back during it.
  watch->lookAnewUnderWay = true;
  watch->lookAnew(*updater);
}

}  // namespace

UpdateBundle UpdateCenter::builtBundle() {
  UpdateBundle bundle;
  // An empty key or feed leaves its field unset instead of holding an empty string, and make tests
  // for an unset key to decide that there is no updater.
  if (const std::string key = Product::updatePublicKey(); !key.empty()) bundle.publicKey = QString::fromStdString(key);
  if (const std::string feed = Product::updateFeed(); !feed.empty()) {
    bundle.feedAddress = QString::fromStdString(feed);
  }
  bundle.runningVersion = QString::fromStdString(Product::shortVersion());
  return bundle;
}

VorellPlatform::UpdaterMaking UpdateCenter::signedUpdaterMaking(
    std::function<void(const std::filesystem::path& program)> relaunch) {
  VorellPlatform::UpdaterMaking making;
  making.standardWindows = [](std::weak_ptr<VorellPlatform::StandardWindowsDelegate> delegate) {
    return std::make_shared<UpdateFoundWindow>(std::move(delegate));
  };
  making.updater = [relaunch = std::move(relaunch)](std::shared_ptr<VorellPlatform::UpdateUserDriver> driver,
                                                    std::weak_ptr<VorellPlatform::UpdaterDelegate> delegate) {
    VorellPlatform::SignedUpdater::Setup setup;
    setup.publicKey = QByteArray::fromBase64(QByteArray::fromStdString(Product::updatePublicKey()));
    setup.runningVersion = QString::fromStdString(Product::shortVersion());
    setup.runningBuild = QString::fromStdString(Product::buildNumber());
    setup.stateFolder = logFolderURL();
    setup.copy = VorellPlatform::UpdateInstaller::copyOf(QCoreApplication::applicationFilePath().toStdString());
    setup.releasePage = Product::website().toString();
    // Copied, not moved, because this function may be called more than once and each updater needs
    // its own.
    setup.relaunch = relaunch;
    return std::make_shared<VorellPlatform::SignedUpdater>(std::move(driver), std::move(delegate), std::move(setup));
  };
  return making;
}

std::unique_ptr<UpdateCenter> UpdateCenter::make(const std::optional<UpdateBundle>& bundle, Callbacks callbacks,
                                                 const VorellPlatform::UpdaterMaking& making) {
  // The constructor is private, so make_unique could not reach it.
  std::unique_ptr<UpdateCenter> center(new UpdateCenter);
  center->reminders = std::make_shared<GentleReminders>();
  center->sayLooking = std::move(callbacks.sayLooking);
  center->watch = std::make_shared<UpdateWatch>(bundle.value_or(UpdateBundle{}));
  // The reminders and the watch exist even on this early return, so callers may use both without a
  // null check, whereas the updater and the windows stay null.
  if (!bundle || !bundle->publicKey) return center;

  center->reminders->sayWaiting = std::move(callbacks.sayWaiting);
  center->reminders->isCapturing = std::move(callbacks.isCapturing);
  center->watch->changed = std::move(callbacks.changed);
  center->reminders->isWelcoming = std::move(callbacks.isWelcoming);

  // Only the key's presence decides whether there is an updater; but one whose key cannot check
  // a signature would refuse every update, so it is not started.
  if (const std::optional<QString> keyFault = UpdateSigningKey::fault(*bundle->publicKey)) {
    logError(("Updates could not be started: " + *keyFault).toStdString());
    return center;
  }
  if (!making.standardWindows || !making.updater) {
    logError("Updates could not be started: this build has no updater");
    return center;
  }
  // The windows come before the updater, which takes them as its driver. The reminders are passed
  // on as a weak pointer, so the windows do not keep them alive.
  center->windows = std::make_shared<UpdateWindows>(making.standardWindows(center->reminders));
  center->updater = making.updater(center->windows, center->watch);
  center->updater->setRequestHeaders(requestHeaders());
  // After a failed start the updater stays in place but started remains false, so isReady answers
  // no and checkNow does nothing.
  if (const std::optional<VorellPlatform::UpdateError> error = center->updater->start()) {
    logError(("Updates could not be started: " + error->description).toStdString());
  } else {
    center->started = true;
  }

  // These closures are stored inside the reminders and the watch. Strong pointers there could form
  // a cycle of ownership, or keep the updater alive after the centre is gone.
  const std::weak_ptr<VorellPlatform::Updater> weakUpdater = center->updater;
  const std::weak_ptr<UpdateWatch> weakWatch = center->watch;
  const std::weak_ptr<UpdateWindows> weakWindows = center->windows;
  const std::weak_ptr<GentleReminders> weakReminders = center->reminders;
  center->reminders->show = [weakUpdater] {
    if (const auto live = weakUpdater.lock()) live->checkForUpdates();
  };
  center->reminders->putOff = [weakWindows, weakWatch] { return putOffOpenUpdate(weakWindows, weakWatch); };
  center->watch->lookAnewFailed = [weakReminders] { scheduleLookAgain(weakReminders); };
  center->reminders->lookAgain = [weakUpdater, weakWatch] { lookAnew(weakUpdater, weakWatch); };
  return center;
}

void UpdateCenter::checkNow() {
  if (!isReady()) return;
  // A session that cannot take another check is left alone, and the user is only told that a look
  // is under way.
  if (updater->sessionInProgress() && !updater->canCheckForUpdates()) {
    sayLooking();
    return;
  }
  // The user's own check replaces the held reminder. Clearing the hold and stopping the watch
  // first keeps a later activation or the due timer from bringing the same update up again.
  reminders->held.clear();
  reminders->stopWatching();
  updater->checkForUpdates();
}

}  // namespace Vorell
