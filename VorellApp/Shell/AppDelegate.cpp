#include "VorellApp/Shell/AppDelegate.h"

#include "VorellCore/Commands/CommandFacts.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellCore/Log/Log.h"
#include "VorellApp/Permissions/Permission.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellApp/Shell/AppParts.h"
#include "VorellApp/OwnWindows/ComeForward.h"
#include "VorellApp/Shell/BarPlacement.h"
#include "VorellApp/Shell/LaunchSteps.h"
#include "VorellApp/Shell/LauncherBar.h"
#include "VorellApp/Shell/MainMenu.h"
#include "VorellApp/Interface/Screens.h"
#include "VorellCore/Interface/OwnPanels.h"
#include "VorellCore/Placement/LauncherPlacement.h"
#include "VorellApp/Shell/StatusMenuController.h"
#include "VorellApp/Updates/UpdateCenter.h"
#include "VorellApp/Interface/Glass.h"
#include "VorellApp/Interface/HoverTip.h"
#include "VorellApp/Interface/StandardTexts.h"
#include "VorellCore/Shell/SystemLanguageList.h"
#include "VorellApp/Shell/OwnWindowOrder.h"
#include "VorellApp/OwnWindows/SettingMirrors.h"
#include "VorellApp/Welcome/WelcomeWindowController.h"

#include "VorellCore/Shell/MoveCaptureToTrash.h"
#include "VorellCore/Sidecars/CaptureStore.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QMouseEvent>

#include <algorithm>
#include <utility>

#include "VorellPlatform/Accessibility/AccessibilityBus.h"
#include "VorellPlatform/Keys/GlobalKeys.h"
#include "VorellPlatform/Sound/CaptureSound.h"

namespace Vorell {

AppDelegate::AccessibilityTrust AppDelegate::AccessibilityTrust::live() {
  return {[] { return permissionState(Permission::accessibility) == Permission::State::allowed; },
          [](Answered answered) { return AccessibilityQuestion::ask(std::move(answered)); },
          [] { return VorellPlatform::AccessibilityBus::enable(); }};
}

AppDelegate::AppDelegate(SettingsStore& settings, std::unique_ptr<CommandParts> parts,
                         std::unique_ptr<VorellPlatform::GlobalKeys> keys)
    : settings_(settings),
      hotkeys_(keys ? std::move(keys) : VorellPlatform::GlobalKeys::forSession()),
      globalShortcuts_(*this, hotkeys_, settings),
      termination_([](std::function<void()> block) {
        // The next turn of the main loop, also while a menu or a modal dialog runs its own.
        QTimer::singleShot(0, QCoreApplication::instance(), std::move(block));
      }),
      barPlacement_(std::make_unique<BarPlacement>([this] { return launcher_.get(); },
                                                   [this]() -> LauncherBar& { return launcher(); })),
      parts_(parts ? std::move(parts) : std::make_unique<AppParts>(*this)) {
  terminateApplication = [] { QCoreApplication::quit(); };
  trashMover = moveCaptureToTrash;
  playSound = [] { VorellPlatform::playCaptureSound(); };
  hasTray = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
  trayIconPlace = [this]() -> std::optional<QRectF> {
    if (!statusMenu_ || !statusMenu_->trayIcon().isVisible()) return std::nullopt;
    // A tray that does not tell where its icons are answers an empty rectangle.
    const QRect place = statusMenu_->trayIcon().geometry();
    if (place.isEmpty()) return std::nullopt;
    return currentPlacementScreens().toPlacement(QRectF(place));
  };
  quitParts_.openInEditor = [this](const std::filesystem::path& file) { parts_->openCapture(file); };
  // The key texts shown under the panel's buttons and the bar's tips follow the new combinations.
  globalShortcuts_.onRegistered = [this] {
    if (statusMenu_) statusMenu_->panel().refreshButtons();
    if (launcher_) launcher_->refresh();
  };
}

AppDelegate::~AppDelegate() {
  // Its closing would tell a delegate that is going.
  if (welcome_) welcome_->onClosed = nullptr;
}

void AppDelegate::finishLaunching() {
  LaunchSteps(*this).run();
}

LauncherBar& AppDelegate::launcher() {
  if (!launcher_) launcher_ = std::make_unique<LauncherBar>(settings_);
  return *launcher_;
}

void AppDelegate::flipLauncher() {
  // The bar shown as the way in is put away by the first flip; the setting already says so.
  if (!std::exchange(barShowsAsTheWayIn_, false)) settings_.setShowsLauncher(!settings_.showsLauncher());
  applySettings();
  // The General pane's switch follows the bar.
  parts_->refreshSettingsPane();
  if (settings_.showsLauncher()) return;
  const std::string keys = settings_.shortcut(ShortcutAction::toggleLauncher).displayText();
  const InterfaceLanguage language = currentInterfaceLanguage();
  const std::string text =
      hasTray() ? phrase("工具列已隱藏。點系統匣的 Vorell 圖示選「顯示工具列」，或按 " + keys + " 叫回",
                         "The bar is put away. Click Vorell's icon in the tray and choose Show Bar, or press " + keys,
                         language)
                : phrase("工具列已隱藏。按 " + keys + " 叫回",
                         "The bar is put away. Press " + keys + " to bring it back.", language);
  showNotice(QString::fromStdString(text), NoticeKind::info, MessagePlace::bottom(), 4);
}

void AppDelegate::showBarAsTheWayIn() {
  if (hasTray() || (launcher_ && launcher_->isShown()) || launcherIsAside_) return;
  log("tray: none on this desktop; the bar shows so that Vorell can be reached");
  barShowsAsTheWayIn_ = true;
  launcher().setShown(true);
}

MainMenuActions AppDelegate::mainMenuActions() {
  QPointer<AppDelegate> delegate(this);
  const auto weakly = [delegate](void (AppDelegate::*operation)()) {
    return [delegate, operation] {
      if (delegate) (delegate->*operation)();
    };
  };
  MainMenuActions actions;
  // There is no about window of its own: the settings' help pane tells the version.
  actions.showAbout = weakly(&AppDelegate::showAbout);
  actions.showSettings = weakly(&AppDelegate::showSettingsAt);
  actions.openDocument = weakly(&AppDelegate::chooseCaptureToOpen);
  actions.showLibrary = weakly(&AppDelegate::showLibrary);
  actions.requestQuit = weakly(&AppDelegate::requestQuit);
  return actions;
}

void AppDelegate::rebuildInterface() {
  const InterfaceLanguage language = settings_.interfaceLanguage();
  const GlassMaterial material = settings_.glassMaterial();
  log("interface made anew: language " + language.code() + ", glass " +
      (material == GlassMaterial::system ? "system" : "own"));
  setAppInterfaceLanguage(language);
  useStandardTexts(language);
  writeSystemLanguageList(settings_.defaults(), language);
  setCurrentGlassMaterial(material);
  installMainMenu(settings_, mainMenuActions());
  if (statusMenu_) statusMenu_->panel().build();
  if (launcher_) launcher_->build();
  parts_->rebuildEditor();
  if (welcome_) welcome_->applyInterfaceLanguage();
  parts_->rebuildLibrary();
  parts_->rebuildSettingsWindow();
}

void AppDelegate::applySettings() {
  // A language or glass changed anywhere but through the interface callback is taken up too.
  if (settings_.interfaceLanguage() != appInterfaceLanguage() || settings_.glassMaterial() != currentGlassMaterial()) {
    rebuildInterface();
  }
  concealsCapturingFlag.store(settings_.concealsCapturing());
  const bool soundsWereOn = VorellPlatform::playsSoundsFlag.load();
  VorellPlatform::playsSoundsFlag.store(settings_.playsSounds());
  // Turning sounds on lets the user hear what they chose.
  if (!soundsWereOn && settings_.playsSounds() && playSound) playSound();
  capturesOwnWindowsFlag.store(settings_.capturesOwnWindows());
  setLogsDetailsFlag(settings_.logsDetails());
  if (launcher_) launcher_->applyConcealing();
  // While the welcome keeps the bar away, the bar waits for it to close.
  if (launcher_ && !launcherAwayForWelcome_) {
    const bool wanted = settings_.showsLauncher() || barShowsAsTheWayIn_;
    if (launcher_->isShown() != wanted) {
      if (wanted && !launcherIsAside_) {
        launcher_->openUnfolded();
        launcher_->setShown(true);
      } else if (!wanted) {
        launcher_->setShown(false);
      }
    }
    launcher_->refresh();
  }
  followCapturesFolder();
  // A changed combination is grabbed at once and the one it replaced let go.
  globalShortcuts_.followSettings();
  if (statusMenu_) statusMenu_->panel().refreshButtons();
  followAutomaticChecks();
}

UpdateCenter& AppDelegate::updates() {
  if (updates_) return *updates_;
  QPointer<AppDelegate> self(this);
  // Beside the bar while it shows, else at the top of the screen under the pointer.
  const auto noticePlace = [self] {
    if (!self || !self->launcher_ || !self->launcher_->isShown() || !self->launcher_->panel())
      return MessagePlace::top();
    return MessagePlace::by(currentPlacementScreens().toPlacement(QRectF(self->launcher_->panel()->frameGeometry())));
  };
  UpdateCenter::Callbacks callbacks;
  callbacks.sayWaiting = [noticePlace] {
    showNotice(phrase(u"Vorell 有新版可以看了：設定 › 疑難排解 › 看更新內容…",
                      u"A new Vorell version is ready to look at: Settings › Help › See What's New…",
                      currentInterfaceLanguage()),
               NoticeKind::info, noticePlace(), 8);
  };
  callbacks.sayLooking = [noticePlace] {
    showNotice(
        phrase(u"Vorell 正在看有沒有新版，請稍候再按一次。",
               u"Vorell is already looking for a new version. Try again in a moment.", currentInterfaceLanguage()),
        NoticeKind::info, noticePlace(), 4);
  };
  callbacks.changed = [self] {
    if (self) self->parts_->refreshSettingsPane();
  };
  callbacks.isCapturing = [self] {
    if (!self) return false;
    const CommandState state = self->parts_->commandState();
    return state.captureBusy || state.recordingHeld || state.recordingChoosesArea;
  };
  callbacks.isWelcoming = [self] {
    return self && self->welcome_ && self->welcome_->window() && self->welcome_->window()->isVisible();
  };
  // An installed update starts the new program through the second-launch handover: it waits for
  // this copy's lock, which this copy gives up as it ends.
  updates_ = UpdateCenter::make(UpdateCenter::builtBundle(), std::move(callbacks),
                                UpdateCenter::signedUpdaterMaking([self](const std::filesystem::path& program) {
                                  if (!self) return;
                                  self->relaunchAfterQuit_ = program;
                                  self->terminateRequested(TerminateSource::program);
                                }));
  followAutomaticChecks();
  return *updates_;
}

void AppDelegate::followAutomaticChecks() {
  if (!updates_ || !updates_->updater) return;
  if (updates_->updater->automaticallyChecksForUpdates() != settings_.checksForUpdates()) {
    updates_->updater->setAutomaticallyChecksForUpdates(settings_.checksForUpdates());
  }
}

void AppDelegate::followCapturesFolder() {
  const std::filesystem::path wanted =
      settings_.capturesFolder().value_or(CaptureStore::defaultFolder()).lexically_normal();
  CaptureStore& store = parts_->store();
  if (store.folder.lexically_normal() == wanted) return;
  store.folder = wanted;
  if (refreshCaptureLists) refreshCaptureLists();
}

void AppDelegate::countdownChanged(std::optional<int> seconds) {
  if (statusMenu_) statusMenu_->setCountdown(seconds);
  if (launcher_ && launcher_->countdown != seconds) {
    launcher_->countdown = seconds;
    launcher_->refresh();
  }
}

void AppDelegate::perform(Command command) {
  log("command: " + caseName(command));
  switch (command) {
    case Command::capture:
      runImageCapture(false);
      break;
    case Command::markUp:
      runImageCapture(true);
      break;
    case Command::delayed:
      runCaptureCommand(CaptureOperation::captureAfterDelay);
      break;
    case Command::grabText:
      runCaptureCommand(CaptureOperation::grabText);
      break;
    case Command::video:
      toggleRecording();
      break;
    case Command::editor:
      if (!parts_->showEditor()) chooseCaptureToOpen();
      break;
    case Command::library:
      showLibrary();
      break;
    case Command::folder:
      openCapturesFolder();
      break;
    case Command::bar:
      toggleLauncher();
      break;
    case Command::settings:
      showSettingsAt();
      break;
  }
}

CommandState AppDelegate::commandState() const {
  CommandState state = parts_->commandState();
  state.quitUnderWay = state.quitUnderWay || quitUnderWay();
  return state;
}

void AppDelegate::runImageCapture(bool forcedMarkup) {
  if (captureRefusal(commandState()) != CommandRefusal::none) return;
  parts_->captureImage(forcedMarkup);
}

void AppDelegate::runCaptureCommand(CaptureOperation operation) {
  if (captureRefusal(commandState()) != CommandRefusal::none) return;
  if (operation == CaptureOperation::captureAfterDelay) {
    parts_->captureAfterDelay();
  } else {
    parts_->grabText();
  }
}

void AppDelegate::toggleRecording() {
  const CommandState state = commandState();
  if (recordRefusal(state) != CommandRefusal::none) return;
  // This press starts a new recording, whose video is handled as usual.
  if (state.recordingIdle()) parts_->clearRecordingStoppedForQuit();
  parts_->recordCommand();
}

void AppDelegate::openCapturesFolder() {
  parts_->openCapturesFolder();
}

void AppDelegate::chooseCaptureToOpen() {
  if (commandState().quitUnderWay) {
    parts_->surfaceQuitBlocker();
    return;
  }
  parts_->runOpenPanel();
}

void AppDelegate::toggleLauncher() {
  launcherAwayForWelcome_ = false;
  parts_->toggleLauncher();
}

void AppDelegate::showSettingsAt() {
  // Presenting comes forward and then puts the settings window in front; coming forward again
  // here would raise the window that had the keyboard back over it.
  parts_->presentSettingsWindow(false);
}

void AppDelegate::showAbout() {
  parts_->presentSettingsWindow(true);
}

void AppDelegate::showLibrary() {
  parts_->showLibrary();
}

void AppDelegate::busyChanged() {
  const CommandState state = parts_->commandState();
  if (state.captureBusy) captureRan_ = true;
  if (!state.captureBusy && state.recordingIdle()) {
    // A capture tried from the welcome that ended without a picture is forgotten.
    welcomeTrial_.drop();
    aside_.bringBack();
    // The question is about picking parts of windows, which captures do: after a recording it
    // would only stand over the video just made.
    if (std::exchange(captureRan_, false)) offerAccessibility();
    if (launcherIsAside_ && settings_.showsLauncher() && launcher_) launcher_->setShown(true);
    launcherIsAside_ = false;
    return;
  }
  if (settings_.capturesOwnWindows()) return;
  if (aside_.holdsWindows()) return;
  if (statusMenu_) statusMenu_->panel().close();
  aside_.putAside(ownWindowsFrontToBack());
  if (launcher_ && launcher_->isShown()) {
    launcher_->setShown(false);
    launcherIsAside_ = true;
  }
}

void AppDelegate::captureBusyChanged() {
  busyChanged();
  termination_.readinessChanged(!parts_->commandState().captureBusy ||
                                (quitParts_.quickMarkupOpen() && !quitParts_.quickMarkupHasUnsavedMarks()));
}

void AppDelegate::captureMade() {
  if (playSound) playSound();
  // The capture the welcome asked for is made: the welcome is over, without its ending.
  if (welcomeTrial_.end()) {
    settings_.setWelcomeReached(Welcome::finished);
    if (welcome_ && welcome_->window()) welcome_->closeQuietly();
  }
}

void AppDelegate::imageSaved(const std::filesystem::path& file) {
  if (quitUnderWay()) {
    savedDuringQuit.push_back(file);
    return;
  }
  quitParts_.openInEditor(file);
}

void AppDelegate::videoSaved(const std::filesystem::path& file) {
  const bool stoppedForQuit = std::exchange(termination_.recordingStoppedForQuit, false);
  if (settings_.afterRecording() == AfterRecording::nothing) return;
  if (quitUnderWay()) {
    savedDuringQuit.push_back(file);
  } else if (stoppedForQuit) {
    // The quit that stopped the recording was cancelled: unreviewed work in the editor stays.
    presentSavedCaptures({file});
  } else {
    quitParts_.openInEditor(file);
  }
}

void AppDelegate::recordingChanged(bool isRecording) {
  VorellPlatform::capturingFlag = isRecording;
  if (statusMenu_) statusMenu_->setRecording(isRecording);
  if (launcher_ && launcher_->isRecording != isRecording) {
    launcher_->isRecording = isRecording;
    launcher_->refresh();
  }
}

void AppDelegate::clearRecordingStoppedForQuit() {
  termination_.recordingStoppedForQuit = false;
}

void AppDelegate::offerAccessibility() {
  if (accessibilityTrust_.isTrusted() || settings_.askedForAccessibility() || !settings_.detectsWindowParts()) return;
  QPointer<AppDelegate> self(this);
  // A question that could not be shown (another panel runs), or that went away unanswered,
  // comes again with the next capture; only the user's answer is kept.
  accessibilityTrust_.ask([self](AccessibilityQuestion::Answer answer) {
    if (self) self->accessibilityAnswered(answer);
  });
}

void AppDelegate::accessibilityAnswered(AccessibilityQuestion::Answer answer) {
  if (answer == AccessibilityQuestion::Answer::unanswered) {
    log("accessibility: the question went away unanswered; it is asked again next time");
    return;
  }
  settings_.setAskedForAccessibility(true);
  if (answer != AccessibilityQuestion::Answer::allow) {
    log("accessibility: not switched on; windows are picked whole");
    return;
  }
  if (accessibilityTrust_.switchOn()) {
    log("accessibility: switched on for the desktop at the user's word");
    return;
  }
  logError("accessibility: the session did not let it be switched on");
  showNotice(phrase(u"無法打開「輔助使用」，仍可照常擷取整個視窗。",
                    u"Accessibility could not be switched on. Capturing whole windows works as before.",
                    currentInterfaceLanguage()),
             NoticeKind::failure, MessagePlace::bottom(), 4);
}

void AppDelegate::followAppearance() {
  if (statusMenu_) statusMenu_->followAppearance();
}

void AppDelegate::answerAnotherLaunch() {
  bringAllWindowsForward();
  showBarAsTheWayIn();
}

// --- The welcome ------------------------------------------------------------------------------

WelcomeWindowController& AppDelegate::welcome() {
  if (welcome_) return *welcome_;
  welcome_ = std::make_unique<WelcomeWindowController>(settings_);
  QPointer<AppDelegate> self(this);
  welcome_->capturesFolder = [self] {
    if (!self) return CaptureStore::defaultFolder();
    return self->settings_.capturesFolder().value_or(CaptureStore::defaultFolder());
  };
  welcome_->onTryCapture = [self] {
    if (!self) return;
    self->runImageCapture(false);
    // Only a capture that really started counts.
    self->welcomeTrial_.underWay = self->parts_->commandState().captureBusy;
  };
  welcome_->landing = [self]() -> std::optional<WelcomeLanding> {
    if (!self) return std::nullopt;
    return self->welcomeLanding();
  };
  welcome_->onClosed = [self] {
    if (self) self->welcomeClosed();
  };
  welcome_->onLanguageChosen = [self] {
    if (self) self->rebuildInterface();
  };
  welcome_->onWindowMade = [self](QWidget& window) {
    if (self) installMenuKeys(&window, self->settings_, self->mainMenuActions());
  };
  return *welcome_;
}

void AppDelegate::showWelcome(Welcome::Page page) {
  if (!welcome_ || !welcome_->window()) welcomeIsTheFirst_ = false;
  if (launcher_ && launcher_->isShown()) {
    HoverTip::shared().hide();
    launcher_->setShown(false);
    launcherAwayForWelcome_ = true;
  }
  welcome().show(page);
}

std::optional<WelcomeLanding> AppDelegate::welcomeLanding() {
  if (settings_.showsLauncher()) {
    if (welcomeIsTheFirst_ && launcherAwayForWelcome_) settings_.setLauncherIsFolded(true);
    launcherAwayForWelcome_ = false;
    const auto [handle, compact] = launcher().prepareArrival();
    QPointer<AppDelegate> self(this);
    return WelcomeLanding{handle, compact, [self] {
                            if (self && self->launcher_) self->launcher_->finishArrival();
                          }};
  }
  if (const auto place = trayIconPlace ? trayIconPlace() : std::nullopt) return WelcomeLanding{*place, false, [] {}};
  return std::nullopt;
}

void AppDelegate::welcomeClosed() {
  if (!std::exchange(launcherAwayForWelcome_, false)) {
    welcomeIsTheFirst_ = false;
    showBarAsTheWayIn();
    return;
  }
  if (settings_.showsLauncher()) {
    if (welcomeIsTheFirst_) settings_.setLauncherIsFolded(true);
    const CommandState state = parts_->commandState();
    if (state.captureBusy || !state.recordingIdle()) {
      launcherIsAside_ = true;
    } else {
      launcher().setShown(true);
    }
  }
  welcomeIsTheFirst_ = false;
  showBarAsTheWayIn();
}

bool AppDelegate::isWelcoming() const {
  return welcome_ && welcome_->window() != nullptr;
}

void AppDelegate::willTerminate() {
  if (welcome_) welcome_->aboutToQuit();
}

// --- Quitting -------------------------------------------------------------------------------

AppDelegate::TerminateReply AppDelegate::shouldQuit(TerminateSource source) {
  if (termination_.waiting) {
    surfaceQuitBlocker();
    return TerminateReply::later;
  }
  if (nothingHoldsQuit()) return TerminateReply::now;
  QPointer<AppDelegate> self(this);
  if (termination_.enteringFromRunLoop || source == TerminateSource::session) {
    termination_.beginWaiting(
        [self](bool allow) {
          if (self) self->finishQuit(allow);
        },
        [self](std::function<void()> done) {
          if (self) {
            self->prepareForQuit(std::move(done));
          } else {
            done();
          }
        },
        [self](std::function<void(bool)> done) {
          if (self) {
            self->reviewForQuit(std::move(done));
          } else {
            done(false);
          }
        },
        [self] { return self && self->readyToQuit(); });
    return TerminateReply::later;
  }
  if (termination_.queued) {
    surfaceQuitBlocker();
    return TerminateReply::cancel;
  }
  termination_.queueTerminate(nullptr, [self] {
    if (self) self->terminateRequested(TerminateSource::program);
  });
  return TerminateReply::cancel;
}

void AppDelegate::terminateRequested(TerminateSource source) {
  if (shouldQuit(source) == TerminateReply::now) {
    willTerminate();
    terminateApplication();
  }
}

void AppDelegate::requestQuit() {
  if (quitUnderWay()) {
    surfaceQuitBlocker();
    return;
  }
  QPointer<AppDelegate> self(this);
  termination_.queueTerminate(nullptr, [self] {
    if (self) self->terminateRequested(TerminateSource::program);
  });
}

void AppDelegate::aboutToQuit() {
  // The rehearsal suite of the developer options is not in this build; nothing else to clean.
}

bool AppDelegate::nothingHoldsQuit() const {
  if (quitParts_.recordingHeld()) return false;
  if (parts_->commandState().captureBusy) return false;
  if (quitParts_.quickMarkupOpen() && quitParts_.quickMarkupHasUnsavedMarks()) return false;
  if (quitParts_.videoExportsActive() != 0) return false;
  return !quitParts_.editorHoldsQuit();
}

bool AppDelegate::readyToQuit() const {
  if (quitParts_.recordingHeld()) return false;
  // A capture whose quick mark-up sheet holds nothing unsaved lets the quit go on.
  const bool markupOpen = quitParts_.quickMarkupOpen();
  const bool unsavedMarks = markupOpen && quitParts_.quickMarkupHasUnsavedMarks();
  if (parts_->commandState().captureBusy && (!markupOpen || unsavedMarks)) return false;
  if (unsavedMarks) return false;
  if (quitParts_.videoExportsActive() != 0) return false;
  return !quitParts_.editorHoldsQuit();
}

void AppDelegate::prepareForQuit(std::function<void()> done) {
  editorQuitPending_ = true;
  parts_->beginQuitting();
  if (quitParts_.quickMarkupOpen()) quitParts_.quickMarkupBeginQuitReview();
  AppTermination* termination = &termination_;
  QPointer<AppDelegate> self(this);
  quitWaiting_.onCancel = [self, termination] {
    if (self) termination->cancel();
  };
  showQuitWaiting();
  termination_.recordingStoppedForQuit = quitParts_.recordingHeld();
  quitParts_.finishRecordingThen(std::move(done));
}

void AppDelegate::showQuitWaiting() {
  const bool captureSettled =
      !parts_->commandState().captureBusy || (quitParts_.quickMarkupOpen() && !quitParts_.quickMarkupHasUnsavedMarks());
  if (!quitParts_.recordingHeld() && captureSettled && quitParts_.videoExportsActive() == 0) {
    quitWaiting_.close();
    return;
  }
  QPointer<AppDelegate> self(this);
  quitWaiting_.show(
      quitParts_.hasOpenLeavePrompt() ? AppTerminationWaiting::Reason::question : AppTerminationWaiting::Reason::work,
      [self] {
        if (self) self->quitParts_.showQuitBlocker();
      });
}

void AppDelegate::reviewForQuit(std::function<void(bool)> done) {
  if (quitParts_.quickMarkupOpen()) {
    QPointer<AppDelegate> self(this);
    quitParts_.quickMarkupReviewForQuit([self, done](bool goOn) {
      if (self) {
        self->continueQuitAfterMarkup(goOn, done);
      } else {
        done(false);
      }
    });
    return;
  }
  continueQuitAfterMarkup(true, std::move(done));
}

void AppDelegate::continueQuitAfterMarkup(bool goOn, std::function<void(bool)> done) {
  if (!goOn) {
    done(false);
    return;
  }
  const bool settled =
      !parts_->commandState().captureBusy || (quitParts_.quickMarkupOpen() && !quitParts_.quickMarkupHasUnsavedMarks());
  if (!termination_.waiting) return;
  if (!settled) {
    QPointer<AppDelegate> self(this);
    termination_.parkUntilReady([self, done] {
      if (self) self->resumeQuitWhenSettled(done);
    });
    return;
  }
  resumeQuitWhenSettled(std::move(done));
}

void AppDelegate::resumeQuitWhenSettled(std::function<void(bool)> done) {
  if (editorPreparingToQuit_) {
    quitParts_.showQuitBlocker();
    return;
  }
  editorPreparingToQuit_ = true;
  editorQuitPending_ = true;
  const std::uint64_t sequence = ++editorQuitSequence_;
  showQuitWaiting();
  QPointer<AppDelegate> self(this);
  quitParts_.whenExportsIdle([self, sequence, done] {
    if (!self || self->editorQuitSequence_ != sequence) return;
    self->quitParts_.leaveForQuit([self, sequence, done](bool goOn) {
      if (self && self->editorQuitSequence_ == sequence) self->editorPreparingToQuit_ = false;
      done(goOn);
    });
  });
}

void AppDelegate::finishQuit(bool allow) {
  quitWaiting_.close();
  if (allow) {
    willTerminate();
    terminateApplication();
    return;
  }
  quitParts_.dropExportWaits();
  editorQuitPending_ = false;
  editorPreparingToQuit_ = false;
  ++editorQuitSequence_;
  quitParts_.cancelEditorQuit();
  QPointer<AppDelegate> self(this);
  parts_->resumeAfterQuitCancelled([self](const std::filesystem::path& url) {
    if (self) self->presentSavedCaptures({url});
  });
  presentSavedCaptures(std::exchange(savedDuringQuit, {}));
}

void AppDelegate::surfaceQuitBlocker() {
  if (quitParts_.hasOpenLeavePrompt()) {
    quitWaiting_.close();
    quitParts_.showQuitBlocker();
    return;
  }
  if (quitWaiting_.isShown()) {
    if (quitWaiting_.reason() == AppTerminationWaiting::Reason::question && quitWaiting_.surfaceQuestion()) {
      quitWaiting_.surfaceQuestion()();
    } else if (quitWaiting_.interaction.present) {
      quitWaiting_.interaction.present(quitWaiting_.window());
    }
    return;
  }
  quitParts_.showQuitBlocker();
}

void AppDelegate::presentSavedCaptures(const std::vector<std::filesystem::path>& urls) {
  for (const auto& url : urls) {
    if (quitParts_.editorExists() && quitParts_.editorHoldsUnreviewedWork()) {
      // Work the user has not reviewed is not disturbed; the capture is only named.
      const QString name = QString::fromStdString(url.filename().string());
      showNotice(phrase(QStringLiteral("已存到擷取資料夾：") + name,
                        QStringLiteral("Saved to the captures folder: ") + name, currentInterfaceLanguage()),
                 NoticeKind::info, MessagePlace::bottom(), 3);
      continue;
    }
    quitParts_.openInEditor(url);
  }
}

// --- Moving captures to the Trash ------------------------------------------------------------

void AppDelegate::trashCapture(const CaptureItem& item) {
  if (editorQuitPending_ || editorPreparingToQuit_ || quitUnderWay()) {
    quitParts_.showQuitBlocker();
    reportTrash({TrashOutcome::Case::failed, TrashError(RemovalRefusal::quitting)}, item);
    return;
  }
  // The editor lets the capture go first, asking about unkept edits; the move happens only
  // once it has.
  QPointer<AppDelegate> self(this);
  parts_->letEditorGo(
      item.url,
      [self, item]() -> std::optional<TrashError> {
        if (!self) return TrashError(RemovalRefusal::quitting);
        auto moved = self->trashMover(item);
        if (auto* error = std::get_if<TrashError>(&moved)) return std::move(*error);
        return std::nullopt;
      },
      [self, item](const EditorRemovalEnd& end) {
        if (!self) return;
        switch (end.kind) {
          case EditorRemovalEnd::Case::moved:
            self->reportTrash({TrashOutcome::Case::moved, std::nullopt}, item);
            return;
          case EditorRemovalEnd::Case::failed:
            self->reportTrash({TrashOutcome::Case::failed, end.error}, item);
            return;
          case EditorRemovalEnd::Case::nothingToReport:
            self->reportTrash({TrashOutcome::Case::nothingToReport, std::nullopt}, item);
            return;
        }
      });
}

void AppDelegate::reportTrash(const TrashOutcome& outcome, const CaptureItem& item) {
  if (outcome.kind == TrashOutcome::Case::nothingToReport) return;
  const InterfaceLanguage language = currentInterfaceLanguage();
  if (outcome.kind == TrashOutcome::Case::moved) {
    const QString name = QString::fromStdString(item.url.filename().string());
    showNotice(phrase(QStringLiteral("已移到垃圾桶：") + name, QStringLiteral("Moved to the Trash: ") + name, language),
               NoticeKind::success, MessagePlace::bottom(), 2.4);
  } else {
    const auto failure =
        trashFailureText(outcome.error.value_or(TrashError(std::string())), quitParts_.hasOpenLeavePrompt(), language);
    showNotice(QString::fromStdString(failure.text), failure.isRefusal ? NoticeKind::warning : NoticeKind::failure,
               MessagePlace::bottom(), 4);
  }
  if (refreshCaptureLists) refreshCaptureLists();
}

}  // namespace Vorell
