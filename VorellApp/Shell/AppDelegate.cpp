#include "Shell/AppDelegate.h"

#include "Commands/CommandFacts.h"
#include "Log/Log.h"
#include "Shell/AppParts.h"
#include "Shell/ComeForward.h"
#include "Shell/SettingMirrors.h"
#include "Shell/StartupLine.h"

#include <QGuiApplication>
#include <QSysInfo>

#include <Sound/CaptureSound.h>

namespace Vorell {

AppDelegate::AppDelegate(SettingsStore& settings, std::unique_ptr<CommandParts> parts)
    : settings_(settings), parts_(parts ? std::move(parts) : std::make_unique<AppParts>()) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::finishLaunching() {
  log(startupLine(appVersionText(), QSysInfo::prettyProductName().toStdString(),
                  static_cast<int>(QGuiApplication::screens().size())));

  // Read where asking the settings each time would be too slow.
  concealsCapturingFlag.store(settings_.concealsCapturing());
  capturesOwnWindowsFlag.store(settings_.capturesOwnWindows());
  VorellPlatform::playsSoundsFlag.store(settings_.playsSounds());
  setLogsDetailsFlag(settings_.logsDetails());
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

void AppDelegate::answerAnotherLaunch() {
  bringAllWindowsForward();
}

}  // namespace Vorell
