/*
 * Connects the watch over outside changes to the editor window by forwarding each call of the
 * ChangesElsewhere::Window interface to the part of the window that handles it. Calls meant for
 * the canvas do nothing while there is none. The prompt calls go through openPrompt, so they agree
 * on when a prompt counts as open. Only a reference to the controller is held, so the controller
 * must outlive this object.
 */
#include "VorellApp/Editor/EditorElsewhereWindow.h"

#include "VorellApp/Editor/EditorWindowController.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellCore/Placement/MessagePlacement.h"

namespace Vorell {

std::shared_ptr<EditorDocument> EditorElsewhereWindow::documentOnShow() const {
  return window_.document();
}

std::optional<std::filesystem::path> EditorElsewhereWindow::currentURL() const {
  return window_.currentURL();
}

void EditorElsewhereWindow::commitTextEditing() {
  window_.shown().commitTextEditing();
}

bool EditorElsewhereWindow::preparingPictureHandout() const {
  return window_.handOuts().preparingPictureHandout();
}

bool EditorElsewhereWindow::availabilitySuspended() const {
  return window_.loading().availabilitySuspended();
}

void EditorElsewhereWindow::setOpeningAgain(bool openingAgain) {
  window_.loading().setOpeningAgain(openingAgain);
}

std::optional<KeepingError> EditorElsewhereWindow::showPicture(const std::shared_ptr<EditorDocument>& document,
                                                               const std::filesystem::path& url) {
  return window_.loading().showPicture(url, nullptr, document);
}

void EditorElsewhereWindow::refreshZoomReadout() {
  window_.readoutStrip().refresh();
}

void EditorElsewhereWindow::refreshToolBar() {
  window_.refreshToolBar();
}

void EditorElsewhereWindow::reloadMarks() {
  if (CanvasView* canvas = window_.canvas()) canvas->model().reloadMarks();
}

bool EditorElsewhereWindow::pictureTakesEdits() {
  return window_.shown().takesEdits();
}

void EditorElsewhereWindow::setCanvasLocked(bool locked) {
  if (CanvasView* canvas = window_.canvas()) canvas->model().setLocked(locked);
}

bool EditorElsewhereWindow::leavePromptIsOpen() const {
  return openPrompt() != nullptr;
}

const void* EditorElsewhereWindow::leavePromptModel() const {
  // Returns null for an answered prompt even if leaving() still has its model, so a caller cannot
  // take a settled question for a waiting one.
  return openPrompt() ? window_.leaving().recoveryPromptModel() : nullptr;
}

void EditorElsewhereWindow::updateLeavePrompt(const std::string& reason, bool canSaveCopy) {
  // A copy is offered only where this window can write one.
  if (EditorLeavePrompt* prompt = openPrompt()) {
    prompt->update(QString::fromStdString(reason),
                   canSaveCopy && static_cast<bool>(window_.leaving().host().savePictureCopy));
  }
}

std::string EditorElsewhereWindow::leaveReason(HeldCapture::Standing standing,
                                               const std::optional<EditorError>& refusal) {
  // Depends only on the standing and the refusal passed in; nothing of this window is read.
  return EditorLeaving::leaveReason(standing, refusal, false).toStdString();
}

void EditorElsewhereWindow::showNotice(const EditorNotice& notice) {
  showEditorNotice(notice);
}

EditorLeavePrompt* EditorElsewhereWindow::openPrompt() const {
  const auto& prompt = window_.leaving().recoveryPrompt();
  // An answered prompt may still be held by leaving(), so its answer is tested as well. The
  // pointer is borrowed and should not be kept beyond the call.
  return prompt && !prompt->answer() ? prompt.get() : nullptr;
}

}  // namespace Vorell
