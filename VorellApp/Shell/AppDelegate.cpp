#include "VorellApp/Shell/AppDelegate.h"

#include "VorellCore/Commands/CommandFacts.h"
#include "VorellApp/Interface/Notices.h"
#include "VorellCore/Log/Log.h"
#include "VorellApp/Permissions/Permission.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellApp/Shell/AppParts.h"
#include "VorellApp/Shell/ComeForward.h"
#include "VorellApp/Shell/FullScreenWatch.h"
#include "VorellApp/Shell/LauncherBar.h"
#include "VorellApp/Shell/MainMenu.h"
#include "VorellApp/Interface/Screens.h"
#include "VorellCore/Interface/OwnPanels.h"
#include "VorellCore/Placement/LauncherPlacement.h"
#include "VorellCore/Settings/DeveloperOptions.h"
#include "VorellApp/Shell/StatusMenuController.h"
#include "VorellApp/Interface/Glass.h"
#include "VorellCore/Shell/SystemLanguageList.h"
#include "VorellApp/Shell/OwnWindowOrder.h"
#include "VorellApp/Shell/SettingMirrors.h"
#include "VorellCore/Shell/StartupLine.h"
#include "VorellCore/Shell/TakenShortcutsNotice.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QMouseEvent>

#include <algorithm>
#include <QSysInfo>

#include "VorellPlatform/Keys/GlobalKeys.h"
#include "VorellPlatform/Sound/CaptureSound.h"

namespace Vorell {

const std::array<AppDelegate::GlobalShortcut, 6>& AppDelegate::globalShortcuts() {
  using Identifier = HotkeyCenter::Identifier;
  static const std::array<GlobalShortcut, 6> table{{
      {ShortcutAction::imageCapture, Identifier::imageCapture,
       [](AppDelegate& delegate) { delegate.runImageCapture(false); }},
      {ShortcutAction::captureAndMarkUp, Identifier::captureAndMarkUp,
       [](AppDelegate& delegate) { delegate.runImageCapture(true); }},
      {ShortcutAction::delayedCapture, Identifier::delayedCapture,
       [](AppDelegate& delegate) { delegate.runCaptureCommand(CaptureOperation::captureAfterDelay); }},
      {ShortcutAction::grabText, Identifier::grabText,
       [](AppDelegate& delegate) { delegate.runCaptureCommand(CaptureOperation::grabText); }},
      {ShortcutAction::videoCapture, Identifier::videoCapture,
       [](AppDelegate& delegate) { delegate.toggleRecording(); }},
      {ShortcutAction::toggleLauncher, Identifier::toggleLauncher,
       [](AppDelegate& delegate) { delegate.toggleLauncher(); }},
  }};
  return table;
}

AppDelegate::AccessibilityTrust AppDelegate::AccessibilityTrust::live() {
  return {[] { return permissionState(Permission::accessibility) == Permission::State::allowed; },
          [] { askPermission(Permission::accessibility); }};
}

AppDelegate::AppDelegate(SettingsStore& settings, std::unique_ptr<CommandParts> parts,
                         std::unique_ptr<VorellPlatform::GlobalKeys> keys)
    : settings_(settings),
      hotkeys_(keys ? std::move(keys) : VorellPlatform::GlobalKeys::forSession()),
      parts_(parts ? std::move(parts) : std::make_unique<AppParts>(*this)) {
  playSound = [] { VorellPlatform::playCaptureSound(); };
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::finishLaunching() {
  log(startupLine(appVersionText(), QSysInfo::prettyProductName().toStdString(),
                  static_cast<int>(QGuiApplication::screens().size())));

  // Read where asking the settings each time would be too slow.
  concealsCapturingFlag.store(settings_.concealsCapturing());
  capturesOwnWindowsFlag.store(settings_.capturesOwnWindows());
  VorellPlatform::playsSoundsFlag.store(settings_.playsSounds());
  setLogsDetailsFlag(settings_.logsDetails());

  installMainMenu(settings_, mainMenuActions());

  QPointer<AppDelegate> delegate(this);
  statusMenu_ = std::make_unique<StatusMenuController>(
      parts_->store(), settings_, hotkeys_,
      [delegate](Command command) {
        if (delegate) delegate->perform(command);
      },
      [delegate](const std::filesystem::path& file) {
        if (delegate) delegate->parts().openCapture(file);
      },
      [delegate] {
        if (delegate) delegate->requestQuit();
      });

  launcher().onCommand = [delegate](Command command) {
    if (delegate) delegate->perform(command);
  };
  watchWindows();
  launcher().onPutAway = [delegate] {
    if (delegate) delegate->toggleLauncher();
  };
  // The bar at opening: no welcome window exists in this build, so the opening choice
  // applies unless a developer option runs.
  const auto& arguments = commandLineArguments();
  const bool developerRun =
      std::any_of(arguments.begin() + std::min<std::size_t>(1, arguments.size()), arguments.end(),
                  [](const std::string& argument) { return argument.starts_with("--"); });
  if (!developerRun) {
    switch (settings_.barOnOpening()) {
      case BarOnOpening::asLeft:
        break;
      case BarOnOpening::folded:
        settings_.setShowsLauncher(true);
        settings_.setLauncherIsFolded(true);
        break;
      case BarOnOpening::menuBarOnly:
        settings_.setShowsLauncher(false);
        break;
    }
  }
  launcher().setShown(settings_.showsLauncher());

  registerGlobalShortcuts();
}

LauncherBar& AppDelegate::launcher() {
  if (!launcher_) launcher_ = std::make_unique<LauncherBar>(settings_);
  return *launcher_;
}

namespace {

// An ordinary window of ours: visible, not one of the floating panels.
bool isOrdinaryWindow(const QWindow* window) {
  return window != nullptr && window->isVisible() && window->isTopLevel() && !isOwnPanel(window) &&
         !(window->flags() & (Qt::Tool | Qt::Popup | Qt::ToolTip | Qt::SplashScreen)) &&
         (window->type() == Qt::Window || window->type() == Qt::Dialog);
}

// Tells the delegate about the window events after which the bar may have to step aside.
class WindowEventWatch : public QObject {
public:
  WindowEventWatch(std::function<void()> changed, std::function<void()> ordinaryPressed)
      : changed_(std::move(changed)), ordinaryPressed_(std::move(ordinaryPressed)) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = qobject_cast<QWindow*>(watched);
    if (window == nullptr || isOwnPanel(window)) return false;
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::WindowStateChange:
      case QEvent::Close:
      case QEvent::Hide:
      case QEvent::Show:
        changed_();
        break;
      case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && isOrdinaryWindow(window)) {
          ordinaryPressed_();
        }
        break;
      default:
        break;
    }
    return false;
  }

private:
  std::function<void()> changed_;
  std::function<void()> ordinaryPressed_;
};

}  // namespace

void AppDelegate::watchWindows() {
  QPointer<AppDelegate> delegate(this);
  const auto schedule = [delegate] {
    if (delegate) delegate->scheduleBarPlacement();
  };
  const auto refold = [delegate] {
    if (delegate && delegate->launcher_) delegate->launcher_->refoldAside();
  };
  fullScreenWatch().onChange = [schedule](bool) { schedule(); };
  launcher().onMoved = [delegate, schedule] {
    if (delegate) delegate->fullScreenWatch().checkSoon();
    schedule();
  };
  auto* watch = new WindowEventWatch(schedule, refold);
  barWatch_.reset(watch);
  qApp->installEventFilter(watch);
  if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    QObject::connect(application, &QGuiApplication::focusWindowChanged, watch, [schedule, refold](QWindow* window) {
      if (isOrdinaryWindow(window)) refold();
      schedule();
    });
    QObject::connect(application, &QGuiApplication::applicationStateChanged, watch, [schedule] { schedule(); });
  }
  fullScreenWatch().checkSoon();
}

void AppDelegate::scheduleBarPlacement() {
  if (barPlacing_) return;
  barPlacing_ = true;
  QPointer<AppDelegate> delegate(this);
  QTimer::singleShot(static_cast<int>(barPlacementSeconds * 1000), this, [delegate] {
    if (!delegate) return;
    delegate->barPlacing_ = false;
    delegate->placeBar();
  });
}

void AppDelegate::placeBar() {
  if (!launcher_ || !launcher_->isShown()) return;
  const PlacementScreens space = currentPlacementScreens();
  std::optional<QRectF> covering;
  QWindow* focused = QGuiApplication::focusWindow();
  if (isOrdinaryWindow(focused)) covering = space.toPlacement(QRectF(focused->frameGeometry()));
  const QRectF bar = space.toPlacement(launcher_->openFrame());
  launcher_->setAside(LauncherPlacement::shouldStepAside(fullScreenWatch().isFullScreen(), covering, bar));
}

void AppDelegate::flipLauncher() {
  settings_.setShowsLauncher(!settings_.showsLauncher());
  applySettings();
  if (settings_.showsLauncher()) return;
  const std::string keys = settings_.shortcut(ShortcutAction::toggleLauncher).displayText();
  showNotice(QString::fromStdString(phrase(
                 "工具列已隱藏。點系統匣的 Vorell 圖示選「顯示工具列」，或按 " + keys + " 叫回",
                 "The bar is put away. Click Vorell's icon in the tray and choose Show Bar, or press " + keys,
                 currentInterfaceLanguage())),
             NoticeKind::info, MessagePlace::bottom(), 4);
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
  actions.showAbout = weakly(&AppDelegate::showSettingsAt);
  actions.showSettings = weakly(&AppDelegate::showSettingsAt);
  actions.openDocument = weakly(&AppDelegate::chooseCaptureToOpen);
  actions.showLibrary = weakly(&AppDelegate::showLibrary);
  actions.requestQuit = weakly(&AppDelegate::requestQuit);
  return actions;
}

void AppDelegate::requestQuit() {
  // Until the quit decision weighs unsaved work, quitting ends the event loop at once.
  QCoreApplication::quit();
}

void AppDelegate::rebuildInterface() {
  const InterfaceLanguage language = settings_.interfaceLanguage();
  const GlassMaterial material = settings_.glassMaterial();
  log("interface made anew: language " + language.code() + ", glass " +
      (material == GlassMaterial::system ? "system" : "own"));
  setAppInterfaceLanguage(language);
  writeSystemLanguageList(settings_.defaults(), language);
  setCurrentGlassMaterial(material);
  installMainMenu(settings_, mainMenuActions());
  if (statusMenu_) statusMenu_->panel().build();
  if (launcher_) launcher_->build();
  // The editor, the library, the welcome and the settings window rebuild
  // here as they arrive.
}

void AppDelegate::applySettings() {
  concealsCapturingFlag.store(settings_.concealsCapturing());
  const bool soundsWereOn = VorellPlatform::playsSoundsFlag.load();
  VorellPlatform::playsSoundsFlag.store(settings_.playsSounds());
  // Turning sounds on lets the user hear what they chose.
  if (!soundsWereOn && settings_.playsSounds() && playSound) playSound();
  capturesOwnWindowsFlag.store(settings_.capturesOwnWindows());
  setLogsDetailsFlag(settings_.logsDetails());
  if (launcher_) {
    launcher_->applyConcealing();
    const bool wanted = settings_.showsLauncher();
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
  if (statusMenu_) statusMenu_->panel().refreshButtons();
}

void AppDelegate::countdownChanged(std::optional<int> seconds) {
  if (statusMenu_) statusMenu_->setCountdown(seconds);
  if (launcher_ && launcher_->countdown != seconds) {
    launcher_->countdown = seconds;
    launcher_->refresh();
  }
}

FullScreenWatch& AppDelegate::fullScreenWatch() {
  if (!fullScreenWatch_) {
    // The watch follows the bar's screen.
    fullScreenWatch_ = std::make_unique<FullScreenWatch>([this]() -> QScreen* {
      return launcher_ && launcher_->panel() ? launcher_->panel()->screen() : nullptr;
    });
  }
  return *fullScreenWatch_;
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

void AppDelegate::runImageCapture(bool forcedMarkup) {
  if (captureRefusal(parts_->commandState()) != CommandRefusal::none) return;
  parts_->captureImage(forcedMarkup);
}

void AppDelegate::runCaptureCommand(CaptureOperation operation) {
  if (captureRefusal(parts_->commandState()) != CommandRefusal::none) return;
  if (operation == CaptureOperation::captureAfterDelay) {
    parts_->captureAfterDelay();
  } else {
    parts_->grabText();
  }
}

void AppDelegate::toggleRecording() {
  const CommandState state = parts_->commandState();
  if (recordRefusal(state) != CommandRefusal::none) return;
  // This press starts a new recording, whose video is handled as usual.
  if (state.recordingIdle()) parts_->clearRecordingStoppedForQuit();
  parts_->recordCommand();
}

void AppDelegate::openCapturesFolder() {
  parts_->openCapturesFolder();
}

void AppDelegate::chooseCaptureToOpen() {
  if (parts_->commandState().quitUnderWay) {
    parts_->surfaceQuitBlocker();
    return;
  }
  parts_->runOpenPanel();
}

void AppDelegate::toggleLauncher() {
  parts_->toggleLauncher();
}

void AppDelegate::showSettingsAt() {
  parts_->presentSettingsWindow();
  comeForward();
}

void AppDelegate::showLibrary() {
  parts_->showLibrary();
}

void AppDelegate::registerGlobalShortcuts() {
  std::vector<KeyCombo> taken;
  for (const GlobalShortcut& entry : globalShortcuts()) {
    const KeyCombo combo = settings_.shortcut(entry.action);
    QPointer<AppDelegate> delegate(this);
    auto handler = [delegate, run = entry.handler] {
      if (delegate) run(*delegate);
    };
    if (!hotkeys_.registerHotkey(combo.keyCode, combo.modifiers, entry.identifier, handler)) taken.push_back(combo);
  }
  logShortcutSetup(globalShortcuts().size(), taken);
  // A session that offers no global keys at all refuses every combination; no other
  // application holds them, so the warning would mislead. The hot-key centre has
  // logged the reason.
  if (!taken.empty() && hotkeys_.unavailableReason().empty()) {
    showNotice(QString::fromStdString(takenShortcutsNotice(taken, currentInterfaceLanguage())), NoticeKind::warning,
               MessagePlace::bottom(), 4);
  }
  // The key texts shown under the panel's buttons and the bar's tips follow the new combinations.
  if (statusMenu_) statusMenu_->panel().refreshButtons();
  if (launcher_) launcher_->refresh();
}

void AppDelegate::suspendGlobalShortcuts() {
  for (const GlobalShortcut& entry : globalShortcuts()) hotkeys_.unregister(entry.identifier);
}

void AppDelegate::applyShortcutChange() {
  registerGlobalShortcuts();
  installMainMenu(settings_, mainMenuActions());
}

void AppDelegate::busyChanged() {
  const CommandState state = parts_->commandState();
  if (!state.captureBusy && state.recordingIdle()) {
    aside_.bringBack();
    offerAccessibility();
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

void AppDelegate::captureMade() {
  if (playSound) playSound();
}

void AppDelegate::imageSaved(const std::filesystem::path& file) {
  log("capture: " + file.filename().string() + " is not opened; the editor is not in this build yet");
}

void AppDelegate::offerAccessibility() {
  if (accessibilityTrust_.isTrusted() || settings_.askedForAccessibility() || !settings_.detectsWindowParts()) return;
  settings_.setAskedForAccessibility(true);
  accessibilityTrust_.askWithPrompt();
  showNotice(
      phrase(u"允許「輔助使用」後，就能只選視窗裡的一塊，例如側邊欄。不允許也能照常擷取。",
             u"Allow Accessibility to pick out part of a window, such as a sidebar. Capturing works without it too.",
             currentInterfaceLanguage()),
      NoticeKind::info, MessagePlace::bottom(), 6);
}

void AppDelegate::answerAnotherLaunch() {
  bringAllWindowsForward();
}

}  // namespace Vorell
