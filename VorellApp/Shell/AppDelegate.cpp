#include "VorellApp/Shell/AppDelegate.h"

#include "VorellCore/Commands/CommandFacts.h"
#include "VorellApp/Interface/Notices.h"
#include "VorellCore/Log/Log.h"
#include "VorellApp/Permissions/Permission.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellApp/Shell/AppParts.h"
#include "VorellApp/Shell/ComeForward.h"
#include "VorellApp/Shell/FullScreenWatch.h"
#include "VorellApp/Shell/OwnWindowOrder.h"
#include "VorellApp/Shell/SettingMirrors.h"
#include "VorellCore/Shell/StartupLine.h"
#include "VorellCore/Shell/TakenShortcutsNotice.h"

#include <QGuiApplication>
#include <QPointer>
#include <QSysInfo>

#include "VorellPlatform/Accessibility/AccessibilityBus.h"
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
          [](Answered answered) { return AccessibilityQuestion::ask(std::move(answered)); },
          [] { return VorellPlatform::AccessibilityBus::enable(); }};
}

AppDelegate::AppDelegate(SettingsStore& settings, std::unique_ptr<CommandParts> parts,
                         std::unique_ptr<VorellPlatform::GlobalKeys> keys)
    : settings_(settings),
      hotkeys_(keys ? std::move(keys) : VorellPlatform::GlobalKeys::forSession()),
      parts_(parts ? std::move(parts) : std::make_unique<AppParts>(*this)) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::finishLaunching() {
  log(startupLine(appVersionText(), QSysInfo::prettyProductName().toStdString(),
                  static_cast<int>(QGuiApplication::screens().size())));

  // Read where asking the settings each time would be too slow.
  concealsCapturingFlag.store(settings_.concealsCapturing());
  capturesOwnWindowsFlag.store(settings_.capturesOwnWindows());
  VorellPlatform::playsSoundsFlag.store(settings_.playsSounds());
  setLogsDetailsFlag(settings_.logsDetails());

  registerGlobalShortcuts();
}

FullScreenWatch& AppDelegate::fullScreenWatch() {
  if (!fullScreenWatch_) {
    // The watch follows the bar's screen; with no bar there is no screen to watch.
    fullScreenWatch_ = std::make_unique<FullScreenWatch>([]() -> QScreen* { return nullptr; });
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
  // The command panel, the bar and the main menu, which show these combinations, do
  // not exist in this build; they are refreshed here once they do.
}

void AppDelegate::suspendGlobalShortcuts() {
  for (const GlobalShortcut& entry : globalShortcuts()) hotkeys_.unregister(entry.identifier);
}

void AppDelegate::applyShortcutChange() {
  registerGlobalShortcuts();
}

void AppDelegate::busyChanged() {
  const CommandState state = parts_->commandState();
  if (!state.captureBusy && state.recordingIdle()) {
    aside_.bringBack();
    offerAccessibility();
    return;
  }
  if (settings_.capturesOwnWindows()) return;
  if (aside_.holdsWindows()) return;
  aside_.putAside(ownWindowsFrontToBack());
}

void AppDelegate::captureMade() {
  VorellPlatform::playCaptureSound();
}

void AppDelegate::imageSaved(const std::filesystem::path& file) {
  log("capture: " + file.filename().string() + " is not opened; the editor is not in this build yet");
}

void AppDelegate::offerAccessibility() {
  if (accessibilityTrust_.isTrusted() || settings_.askedForAccessibility() || !settings_.detectsWindowParts()) return;
  QPointer<AppDelegate> self(this);
  const bool shown = accessibilityTrust_.ask([self](AccessibilityQuestion::Answer answer) {
    if (self) self->accessibilityAnswered(answer);
  });
  // A question that could not be shown (another panel runs) comes after the next capture.
  if (shown) settings_.setAskedForAccessibility(true);
}

void AppDelegate::accessibilityAnswered(AccessibilityQuestion::Answer answer) {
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

void AppDelegate::answerAnotherLaunch() {
  bringAllWindowsForward();
}

}  // namespace Vorell
