#include "Shell/AppParts.h"

#include "Log/Log.h"

namespace Vorell {
namespace {

void missing(const std::string& what) {
  log(AppParts::missingLine(what));
}

}  // namespace

std::string AppParts::missingLine(const std::string& what) {
  return "command: " + what + " is not in this build yet";
}

void AppParts::captureImage(bool forcedMarkup) {
  missing(forcedMarkup ? "capturing and marking up" : "capturing");
}
void AppParts::captureAfterDelay() {
  missing("the delayed capture");
}
void AppParts::grabText() {
  missing("grabbing text");
}
void AppParts::recordCommand() {
  missing("recording");
}
bool AppParts::showEditor() {
  return false;
}
void AppParts::runOpenPanel() {
  missing("the editor");
}
void AppParts::showLibrary() {
  missing("the library");
}
void AppParts::openCapturesFolder() {
  missing("the captures folder");
}
void AppParts::toggleLauncher() {
  missing("the floating bar");
}
void AppParts::presentSettingsWindow() {
  missing("the settings window");
}

}  // namespace Vorell
