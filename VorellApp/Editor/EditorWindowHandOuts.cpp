#include "VorellApp/Editor/EditorWindowController.h"

#include "VorellCore/Log/Log.h"

namespace Vorell {

void EditorWindowController::copyPicture() {
  log("editor: copying the picture is not in this build yet");
}

void EditorWindowController::saveCopy() {
  log("editor: saving a copy is not in this build yet");
}

void EditorWindowController::revealCapture() {
  log("editor: showing the capture in the file manager is not in this build yet");
}

void EditorWindowController::readText() {
  log("editor: reading text is not in this build yet");
}

}  // namespace Vorell
