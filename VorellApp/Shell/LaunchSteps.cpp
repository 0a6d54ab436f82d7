#include "VorellApp/Shell/LaunchSteps.h"

#include "VorellApp/OwnWindows/SettingMirrors.h"
#include "VorellApp/Shell/AppDelegate.h"
#include "VorellApp/Shell/BarPlacement.h"
#include "VorellApp/Shell/LauncherBar.h"
#include "VorellApp/Shell/MainMenu.h"
#include "VorellApp/Shell/StatusMenuController.h"
#include "VorellApp/Shell/WindowMenuKeys.h"
#include "VorellApp/Welcome/WelcomeWindowController.h"
#include "VorellCore/Log/Log.h"
#include "VorellCore/Settings/DeveloperOptions.h"
#include "VorellCore/Shell/StartupLine.h"
#include "VorellCore/Sidecars/KeptListing.h"
#include "VorellCore/Sidecars/StagedLeftovers.h"
#include "VorellPlatform/Sound/CaptureSound.h"

#include <QGuiApplication>
#include <QPointer>
#include <QSysInfo>
#include <QThreadPool>
#include <QTimer>

#include <filesystem>
#include <string>

namespace Vorell {

void LaunchSteps::run() {
  // A tool mode takes the launch's place: nothing of the normal launch is set up.
  if (delegate_.startToolMode && delegate_.startToolMode()) return;
  logStart();
  readSettingFlags();
  sweepLeftovers();
  makeMenus();
  openBar();
  delegate_.globalShortcuts().registerAll();
  delegate_.updates().center();
  openWelcome();
  prepareEditorAhead();
  if (delegate_.offerChecks) delegate_.offerChecks();
}

void LaunchSteps::logStart() {
  log(startupLine(appVersionText(), QSysInfo::prettyProductName().toStdString(),
                  static_cast<int>(QGuiApplication::screens().size())));
}

void LaunchSteps::readSettingFlags() {
  // Read where asking the settings each time would be too slow.
  const SettingsStore& settings = delegate_.settings();
  concealsCapturingFlag.store(settings.concealsCapturing());
  capturesOwnWindowsFlag.store(settings.capturesOwnWindows());
  VorellPlatform::playsSoundsFlag.store(settings.playsSounds());
  setLogsDetailsFlag(settings.logsDetails());
}

void LaunchSteps::sweepLeftovers() {
  // Files a killed writer left in the captures folder go at start, away from the main thread.
  // Its listing is kept from then on, so that naming a capture lists nothing.
  const std::filesystem::path capturesFolder = delegate_.settings().capturesFolderInUse();
  QThreadPool::globalInstance()->start([capturesFolder] {
    const auto removed = StagedLeftovers::sweep(capturesFolder);
    if (!removed.empty()) {
      log("captures: removed " + std::to_string(removed.size()) + " file(s) left by an interrupted write");
    }
    KeptListing::keep(capturesFolder);
  });
}

void LaunchSteps::makeMenus() {
  installMainMenu(delegate_.settings(), delegate_.mainMenuActions());

  QPointer<AppDelegate> delegate(&delegate_);
  new WindowMenuKeys(
      [delegate](QWidget& window) {
        if (delegate) installMenuKeys(&window, delegate->settings(), delegate->mainMenuActions());
      },
      &delegate_);
  delegate_.statusMenu_ = std::make_unique<StatusMenuController>(
      delegate_.parts().store(), delegate_.settings(), delegate_.hotkeys(),
      [delegate](Command command) {
        if (delegate) delegate->perform(command);
      },
      [delegate](const std::filesystem::path& file) {
        if (delegate) delegate->parts().openCapture(file);
      },
      [delegate] {
        if (delegate) delegate->quitting().requestQuit();
      });
}

void LaunchSteps::openBar() {
  QPointer<AppDelegate> delegate(&delegate_);
  LauncherBar& launcher = delegate_.launcher();
  launcher.onCommand = [delegate](Command command) {
    if (delegate) delegate->perform(command);
  };
  delegate_.barPlacement().watchWindows();
  launcher.onPutAway = [delegate] {
    if (delegate) delegate->toggleLauncher();
  };
  launcher.onLookChanged = [delegate] {
    if (delegate) delegate->parts().refreshSettingsPane();
  };
  // The welcome at opening, or else the bar as the user chose to open it. A developer run
  // changes neither, unless it rehearses the first run.
  SettingsStore& settings = delegate_.settings();
  const bool developerRun = anyDeveloperOption(delegate_.launchArguments);
  const bool rehearsal = hasDeveloperOption("--rehearse-first-run", delegate_.launchArguments);
  std::optional<Welcome::Page> page;
  if (!developerRun || rehearsal) page = Welcome::pageToShow(settings.welcomeReached());
  AppWelcome& welcoming = delegate_.welcoming();
  // The bar, if it shows at all, waits until the welcome closes.
  welcoming.decideAtLaunch(page, settings.showsLauncher());
  if (!page && !developerRun) {
    switch (settings.barOnOpening()) {
      case BarOnOpening::asLeft:
        break;
      case BarOnOpening::folded:
        settings.setShowsLauncher(true);
        settings.setLauncherIsFolded(true);
        break;
      case BarOnOpening::trayOnly:
        settings.setShowsLauncher(false);
        break;
    }
  }
  launcher.setShown(settings.showsLauncher() && !welcoming.launcherAwayForWelcome());
  if (page) return;
  delegate_.showBarAsTheWayIn();
}

void LaunchSteps::openWelcome() {
  const auto page = delegate_.welcoming().welcomeAtLaunch();
  if (!page) return;
  QPointer<AppDelegate> delegate(&delegate_);
  QTimer::singleShot(600, &delegate_, [delegate, page] {
    if (delegate) delegate->welcoming().welcome().show(*page);
  });
}

void LaunchSteps::prepareEditorAhead() {
  // The editor window is made ahead of its first use, so that it opens quickly.
  QPointer<AppDelegate> delegate(&delegate_);
  QTimer::singleShot(1500, &delegate_, [delegate] {
    if (delegate) delegate->parts().prepareEditor();
  });
}

}  // namespace Vorell
