/*
 * Ties the program's parts together: it passes commands on to them, brings changed settings into
 * effect, and clears Vorell's own windows and bar away while a capture or recording runs. Capture
 * and recording commands are checked against commandState before they reach AppParts, and news of
 * the work comes back through calls such as busyChanged and imageSaved. The status menu and the
 * bar may not exist yet, so their pointers are tested before use. What is saved while a quit is
 * under way is collected in the quitting object instead of being opened.
 */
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

// Functions rather than stored values, so the permission is looked up afresh at each question.
AppDelegate::AccessibilityTrust AppDelegate::AccessibilityTrust::live() {
  return {[] { return permissionState(Permission::accessibility) == Permission::State::allowed; },
          [](Answered answered) { return AccessibilityQuestion::ask(std::move(answered)); },
          [] { return VorellPlatform::AccessibilityBus::enable(); }};
}

// Null for parts or keys means the usual ones are made here. AppWelcome and AppParts receive this
// object while it is still being built: quitting_, trashing_ and updates_ are set only in the
// body, so their constructors must not reach for them. BarPlacement gets two ways to the bar: the
// first may answer null, the second makes the bar.
AppDelegate::AppDelegate(SettingsStore& settings, std::unique_ptr<CommandParts> parts,
                         std::unique_ptr<VorellPlatform::GlobalKeys> keys)
    : settings_(settings),
      hotkeys_(keys ? std::move(keys) : VorellPlatform::GlobalKeys::forSession()),
      globalShortcuts_(*this, hotkeys_, settings),
      welcoming_(std::make_unique<AppWelcome>(*this)),
      barPlacement_(std::make_unique<BarPlacement>([this] { return launcher_.get(); },
                                                   [this]() -> LauncherBar& { return launcher(); })),
      parts_(parts ? std::move(parts) : std::make_unique<AppParts>(*this)) {
  // Must come before trashing_, which is given references to both quitting_ and the parts.
  quitting_ = std::make_unique<AppQuitting>(*parts_);
  quitting_->onWillTerminate = [this] { welcoming_->willTerminate(); };
  trashing_ = std::make_unique<CaptureTrashing>(*quitting_, *parts_);
  // refreshCaptureLists is looked up when an attempt ends, so it can be set after construction or
  // left empty.
  trashing_->afterAttempt = [this] {
    if (refreshCaptureLists) refreshCaptureLists();
  };
  updates_ = std::make_unique<AppUpdates>(*this);
  playSound = [] { VorellPlatform::playCaptureSound(); };
  // Called without a test for emptiness, unlike playSound, so whatever replaces it must be
  // callable.
  hasTray = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
  trayIconPlace = [this]() -> std::optional<QRectF> {
    if (!statusMenu_ || !statusMenu_->trayIcon().isVisible()) return std::nullopt;
    // A tray that does not tell where its icons are answers an empty rectangle.
    const QRect place = statusMenu_->trayIcon().geometry();
    if (place.isEmpty()) return std::nullopt;
    return currentPlacementScreens().toPlacement(QRectF(place));
  };
  // The key texts shown under the panel's buttons and the bar's tips follow the new combinations.
  globalShortcuts_.onRegistered = [this] {
    if (statusMenu_) statusMenu_->panel().refreshButtons();
    if (launcher_) launcher_->refresh();
  };
}

// Defined here because the unique_ptr members need their complete types to be destroyed.
AppDelegate::~AppDelegate() = default;

void AppDelegate::finishLaunching() {
  LaunchSteps(*this).run();
}

// Makes the bar on first use. Code that must not bring it into being looks at launcher_ instead,
// as applySettings does.
LauncherBar& AppDelegate::launcher() {
  if (!launcher_) launcher_ = std::make_unique<LauncherBar>(settings_);
  return *launcher_;
}

// Say the setting is off and the bar shows only as the way in. The first flip clears the flag and
// leaves the setting off, so applySettings finds the bar unwanted and hides it. The second flip
// finds the flag clear and turns the setting on. The flag must be cleared before applySettings,
// which counts it as a wish for the bar.
void AppDelegate::flipLauncher() {
  // The bar shown as the way in is put away by the first flip; the setting already says so.
  if (!std::exchange(barShowsAsTheWayIn_, false)) settings_.setShowsLauncher(!settings_.showsLauncher());
  applySettings();
  // The General pane's switch follows the bar.
  parts_->refreshSettingsPane();
  // Only hiding needs a notice: it tells how to get the bar back, and mentions the tray icon only
  // where there is a tray.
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

// Does nothing where a tray exists, the bar is already up, or it is aside for a capture. The
// user's setting stays as it is; the flag alone keeps applySettings from hiding the bar again.
void AppDelegate::showBarAsTheWayIn() {
  if (hasTray() || (launcher_ && launcher_->isShown()) || launcherIsAside_) return;
  log("tray: none on this desktop; the bar shows so that Vorell can be reached");
  barShowsAsTheWayIn_ = true;
  launcher().setShown(true);
}

MainMenuActions AppDelegate::mainMenuActions() {
  QPointer<AppDelegate> delegate(this);
  // Wraps a method so that a menu entry chosen after the delegate is gone does nothing.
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
  actions.requestQuit = [delegate] {
    if (delegate) delegate->quitting().requestQuit();
  };
  return actions;
}

// Language, standard texts and glass are set before anything is built, because the pieces take
// them up while being built. Setting them also makes the comparison in applySettings come out
// equal, so the next call does not rebuild everything again.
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
  quitting_->quitWaiting().showAgain();
  welcoming_->applyInterfaceLanguage();
  parts_->rebuildLibrary();
  parts_->rebuildSettingsWindow();
}

// Brings all that depends on the settings into line without being told what changed. Calling it
// again with the same settings neither rebuilds the interface nor plays the sound again.
void AppDelegate::applySettings() {
  // A language or glass changed anywhere but through the interface callback is taken up too.
  if (settings_.interfaceLanguage() != appInterfaceLanguage() || settings_.glassMaterial() != currentGlassMaterial()) {
    rebuildInterface();
  }
  concealsCapturingFlag.store(settings_.concealsCapturing());
  // Read before the new value is stored; afterwards the two would be equal and the change from off
  // to on could not be seen.
  const bool soundsWereOn = VorellPlatform::playsSoundsFlag.load();
  VorellPlatform::playsSoundsFlag.store(settings_.playsSounds());
  // Turning sounds on lets the user hear what they chose.
  if (!soundsWereOn && settings_.playsSounds() && playSound) playSound();
  capturesOwnWindowsFlag.store(settings_.capturesOwnWindows());
  setLogsDetailsFlag(settings_.logsDetails());
  if (launcher_) launcher_->applyConcealing();
  // While the welcome keeps the bar away, the bar waits for it to close.
  if (launcher_ && !welcoming_->launcherAwayForWelcome()) {
    const bool wanted = settings_.showsLauncher() || barShowsAsTheWayIn_;
    if (launcher_->isShown() != wanted) {
      // A bar that is wanted but aside for a running capture stays hidden here; busyChanged shows
      // it when the work ends. An unwanted bar is hidden at once.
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
  updates_->followAutomaticChecks();
}

// Runs with each applySettings, so it stops early when the folder is the same and spares the lists
// a refresh. The paths are compared as text: "/home/a/x/../pics" equals "/home/a/pics", but
// symbolic links are not followed.
void AppDelegate::followCapturesFolder() {
  const std::filesystem::path wanted = settings_.capturesFolderInUse().lexically_normal();
  CaptureStore& store = parts_->store();
  if (store.folder.lexically_normal() == wanted) return;
  store.folder = wanted;
  if (refreshCaptureLists) refreshCaptureLists();
}

void AppDelegate::countdownChanged(std::optional<int> seconds) {
  if (statusMenu_) statusMenu_->setCountdown(seconds);
  // The bar is refreshed only when the number differs from the one it already has.
  if (launcher_ && launcher_->countdown != seconds) {
    launcher_->countdown = seconds;
    launcher_->refresh();
  }
}

// The command is logged before any check, so the log also shows commands that were then refused.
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
      // When there is no editor to show, the user is asked for a capture to open instead.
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

// A quit counts as under way if either the parts or quitting_ say so. busyChanged asks the parts
// directly, since it needs only the capture and recording facts.
CommandState AppDelegate::commandState() const {
  CommandState state = parts_->commandState();
  state.quitUnderWay = state.quitUnderWay || quitting_->underWay();
  return state;
}

void AppDelegate::runImageCapture(bool forcedMarkup) {
  if (captureRefusal(commandState()) != CommandRefusal::none) return;
  parts_->captureImage(forcedMarkup);
}

// Everything but captureAfterDelay falls to grabText, so a further operation needs a branch of its
// own here.
void AppDelegate::runCaptureCommand(CaptureOperation operation) {
  if (captureRefusal(commandState()) != CommandRefusal::none) return;
  if (operation == CaptureOperation::captureAfterDelay) {
    parts_->captureAfterDelay();
  } else {
    parts_->grabText();
  }
}

void AppDelegate::toggleRecording() {
  // Taken once, so that the refusal and the question whether this press starts or ends a recording
  // rest on the same moment.
  const CommandState state = commandState();
  if (recordRefusal(state) != CommandRefusal::none) return;
  // This press starts a new recording, whose video is handled as usual.
  if (state.recordingIdle()) parts_->clearRecordingStoppedForQuit();
  parts_->recordCommand();
}

void AppDelegate::openCapturesFolder() {
  parts_->openCapturesFolder();
}

// During a quit no new file is opened; what holds the quit up is brought to the front instead.
void AppDelegate::chooseCaptureToOpen() {
  if (commandState().quitUnderWay) {
    parts_->surfaceQuitBlocker();
    return;
  }
  parts_->runOpenPanel();
}

void AppDelegate::toggleLauncher() {
  // While the welcome keeps the bar away, applySettings leaves the bar alone. Forgetting that
  // first lets the user's toggle take effect.
  welcoming_->forgetLauncherAway();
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

// Runs at each change of capture or recording. On the first busy call the windows and the bar go
// aside; further busy calls stop at holdsWindows(), so windows already aside are not gathered
// twice. Once both are idle, the windows come back, the accessibility question may follow, and the
// bar returns.
void AppDelegate::busyChanged() {
  const CommandState state = parts_->commandState();
  if (state.captureBusy) captureRan_ = true;
  if (!state.captureBusy && state.recordingIdle()) {
    // A capture tried from the welcome that ended without a picture is forgotten.
    welcoming_->welcomeTrial().drop();
    aside_.bringBack();
    // The question is about picking parts of windows, which captures do: after a recording it
    // would only stand over the video just made.
    if (std::exchange(captureRan_, false)) offerAccessibility();
    // The setting is read again because it may have been switched off meanwhile; then the bar
    // stays away. The flag is cleared either way, so the next capture starts afresh.
    if (launcherIsAside_ && settings_.showsLauncher() && launcher_) launcher_->setShown(true);
    launcherIsAside_ = false;
    return;
  }
  // The user wants Vorell's own windows in the picture, so they stay where they are.
  if (settings_.capturesOwnWindows()) return;
  if (aside_.holdsWindows()) return;
  if (statusMenu_) statusMenu_->panel().close();
  aside_.putAside(ownWindowsFrontToBack());
  if (launcher_ && launcher_->isShown()) {
    launcher_->setShown(false);
    // Set only when the bar was really showing, so a bar that was hidden before is not brought up
    // afterwards.
    launcherIsAside_ = true;
  }
}

void AppDelegate::captureBusyChanged() {
  // The windows are back in place before the quit, if one waits for the capture, hears of its end.
  busyChanged();
  quitting_->captureBusyChanged();
}

void AppDelegate::captureMade() {
  if (playSound) playSound();
  welcoming_->captureMade();
}

// During a quit the file is only noted in savedDuringQuit; opening it would bring new work into
// the editor.
void AppDelegate::imageSaved(const std::filesystem::path& file) {
  if (quitting_->underWay()) {
    quitting_->savedDuringQuit.push_back(file);
    return;
  }
  quitting_->quitParts().openInEditor(file);
}

void AppDelegate::videoSaved(const std::filesystem::path& file) {
  // Read and cleared before either return, so the mark counts for this one video and cannot pass
  // to a later one. It matters only when no quit is under way any more: then the video is
  // presented through quitting_ rather than opened straight in the editor.
  const bool stoppedForQuit = std::exchange(quitting_->termination().recordingStoppedForQuit, false);
  if (settings_.afterRecording() == AfterRecording::nothing) return;
  if (quitting_->underWay()) {
    quitting_->savedDuringQuit.push_back(file);
  } else if (stoppedForQuit) {
    // The quit that stopped the recording was cancelled: unreviewed work in the editor stays.
    quitting_->presentSavedCaptures({file});
  } else {
    quitting_->quitParts().openInEditor(file);
  }
}

void AppDelegate::recordingChanged(bool isRecording) {
  // Set whether or not there is a menu or bar to show it, since code outside the interface reads
  // it.
  VorellPlatform::capturingFlag = isRecording;
  if (statusMenu_) statusMenu_->setRecording(isRecording);
  if (launcher_ && launcher_->isRecording != isRecording) {
    launcher_->isRecording = isRecording;
    launcher_->refresh();
  }
}

// Asks only if access is missing, the user has never answered, and picking parts of windows is
// switched on. The answer arrives later, so it finds its way back through a weak pointer.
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
  // Stored before switching on is tried, so a yes that then fails is not followed by the same
  // question after the next capture. A refusal is kept in the same way; only an unanswered
  // question leaves the setting untouched.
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

// Where there is neither a tray nor an open window, bringing windows forward would show nothing,
// so the bar follows as the way in.
void AppDelegate::answerAnotherLaunch() {
  bringAllWindowsForward();
  showBarAsTheWayIn();
}

}  // namespace Vorell
