/*
 * Runs the welcome window for the application and keeps the floating bar out of sight until the
 * welcome is done. Two flags carry the state between calls: whether the bar is being held back,
 * and whether this is the welcome decided on at launch. The bar returns by one of two paths,
 * through the landing that welcomeLanding() prepares or directly in welcomeClosed(), and whichever
 * comes first clears the held-back flag so the other does not repeat it. A trial capture started
 * from the welcome is tracked separately and can end it early.
 */
#include "VorellApp/Shell/AppWelcome.h"

#include "VorellApp/Interface/HoverTip.h"
#include "VorellApp/Shell/AppDelegate.h"
#include "VorellApp/Shell/LauncherBar.h"
#include "VorellApp/Shell/MainMenu.h"
#include "VorellApp/Welcome/WelcomeWindowController.h"

#include <QPointer>
#include <QWidget>

#include <utility>

namespace Vorell {

AppWelcome::AppWelcome(AppDelegate& delegate) : delegate_(delegate) {}

AppWelcome::~AppWelcome() {
  // Its closing would tell an owner that is going.
  if (welcome_) welcome_->onClosed = nullptr;
}

WelcomeWindowController& AppWelcome::welcome() {
  if (welcome_) return *welcome_;
  welcome_ = std::make_unique<WelcomeWindowController>(delegate_.settings());
  QPointer<AppDelegate> delegate(&delegate_);
  QPointer<AppWelcome> self(this);
  // The callbacks live in the controller and reach both this object and the delegate, so each
  // checks its guarded pointers before use.
  welcome_->onTryCapture = [self, delegate] {
    if (!self || !delegate) return;
    delegate->runImageCapture(false);
    // Only a capture that really started counts.
    self->welcomeTrial_.underWay = delegate->parts().commandState().captureBusy;
  };
  welcome_->landing = [self]() -> std::optional<WelcomeLanding> {
    if (!self) return std::nullopt;
    return self->welcomeLanding();
  };
  welcome_->onClosed = [self] {
    if (self) self->welcomeClosed();
  };
  welcome_->onLanguageChosen = [delegate] {
    if (delegate) delegate->rebuildInterface();
  };
  welcome_->onWindowMade = [delegate](QWidget& window) {
    if (delegate) installMenuKeys(&window, delegate->settings(), delegate->mainMenuActions());
  };
  return *welcome_;
}

void AppWelcome::showWelcome(Welcome::Page page) {
  // A welcome opened on request is not the first one, but if the launch's window is still open it
  // keeps its standing.
  if (!welcome_ || !welcome_->window()) welcomeIsTheFirst_ = false;
  LauncherBar* launcher = delegate_.launcherIfMade();
  if (launcher && launcher->isShown()) {
    HoverTip::shared().hide();
    launcher->setShown(false);
    // Set only when a visible bar was really hidden here, so that closing the welcome does not
    // bring up a bar the user had put away.
    launcherAwayForWelcome_ = true;
  }
  welcome().show(page);
}

std::optional<WelcomeLanding> AppWelcome::welcomeLanding() {
  SettingsStore& settings = delegate_.settings();
  if (settings.showsLauncher()) {
    // Folding is stored before prepareArrival(), so the handle it returns belongs to the bar as it
    // will appear.
    if (welcomeIsTheFirst_ && launcherAwayForWelcome_) settings.setLauncherIsFolded(true);
    // Cleared because the arrival now brings the bar back; welcomeClosed() then takes its short
    // path and leaves the bar's folding and showing alone.
    launcherAwayForWelcome_ = false;
    const auto [handle, compact] = delegate_.launcher().prepareArrival();
    QPointer<AppDelegate> delegate(&delegate_);
    return WelcomeLanding{handle, compact, [delegate] {
                            if (LauncherBar* launcher = delegate ? delegate->launcherIfMade() : nullptr) {
                              launcher->finishArrival();
                            }
                          }};
  }
  // The tray is tried only when the bar is turned off in the settings. Both the callback and the
  // place it returns may be absent.
  if (const auto place = delegate_.trayIconPlace ? delegate_.trayIconPlace() : std::nullopt) {
    return WelcomeLanding{*place, false, [] {}};
  }
  return std::nullopt;
}

void AppWelcome::welcomeClosed() {
  // Reads the flag and clears it in one step. False means the bar was never held back, has already
  // been brought back by the landing, or was released by forgetLauncherAway().
  if (!std::exchange(launcherAwayForWelcome_, false)) {
    welcomeIsTheFirst_ = false;
    delegate_.showBarAsTheWayIn();
    return;
  }
  SettingsStore& settings = delegate_.settings();
  if (settings.showsLauncher()) {
    if (welcomeIsTheFirst_) settings.setLauncherIsFolded(true);
    const CommandState state = delegate_.parts().commandState();
    // A bar appearing now would get into a running capture or recording, so it is only marked as
    // aside.
    if (state.captureBusy || !state.recordingIdle()) {
      delegate_.setLauncherIsAside(true);
    } else {
      delegate_.launcher().setShown(true);
    }
  }
  welcomeIsTheFirst_ = false;
  delegate_.showBarAsTheWayIn();
}

bool AppWelcome::isWelcoming() const {
  return welcome_ && welcome_->window() != nullptr;
}

void AppWelcome::decideAtLaunch(std::optional<Welcome::Page> page, bool showsLauncher) {
  welcomeAtLaunch_ = page;
  // With a page and a bar that would show, both flags become true; with a page and no bar only
  // this one does; without a page both are false.
  welcomeIsTheFirst_ = page.has_value();
  launcherAwayForWelcome_ = page.has_value() && showsLauncher;
}

void AppWelcome::captureMade() {
  // Captures that do not end the welcome's trial leave the welcome and its stored progress
  // untouched.
  if (!welcomeTrial_.end()) return;
  delegate_.settings().setWelcomeReached(Welcome::finished);
  if (welcome_ && welcome_->window()) welcome_->closeQuietly();
}

void AppWelcome::applyInterfaceLanguage() {
  if (welcome_) welcome_->applyInterfaceLanguage();
}

void AppWelcome::willTerminate() {
  if (welcome_) welcome_->aboutToQuit();
}

}  // namespace Vorell
