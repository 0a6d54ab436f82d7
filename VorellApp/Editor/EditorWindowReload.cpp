/*
 * Joins the editor window to ChangesElsewhere, the watch over changes made to a capture outside
 * this window. Calls run both ways: the watch reads and changes the window through
 * ElsewhereWindow, and the controller's methods pass its questions and events on to the watch.
 * watchChangesElsewhere has to run before those methods, because they use changes_ without testing
 * it. refusalAfterPendingReload adds a decision of its own, turning an unsettled reload into the
 * error that stops another capture from opening.
 */
#include "VorellApp/Editor/EditorWindowController.h"

#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellCore/Placement/MessagePlacement.h"

namespace Vorell {

// What the window lends its watch over changes made elsewhere.
class EditorWindowController::ElsewhereWindow : public ChangesElsewhere::Window {
public:
  // Keeps a plain reference. The controller owns this object, so the reference stays valid for as
  // long as the object is in use.
  explicit ElsewhereWindow(EditorWindowController& controller) : controller_(controller) {}

  std::shared_ptr<EditorDocument> documentOnShow() const override { return controller_.document_; }
  std::optional<std::filesystem::path> currentURL() const override { return controller_.currentURL(); }
  void commitTextEditing() override {
    if (controller_.canvas_) controller_.canvas_->model().commitTextEditing();
  }
  bool preparingPictureHandout() const override { return controller_.preparingPictureHandout_; }
  bool availabilitySuspended() const override { return controller_.availabilitySuspended_; }
  void setOpeningAgain(bool openingAgain) override { controller_.isOpeningAgain_ = openingAgain; }
  std::optional<KeepingError> showPicture(const std::shared_ptr<EditorDocument>& document,
                                          const std::filesystem::path& url) override {
    // Goes past load, so the title, the strip's mark and the opening zoom are left as they are.
    // The document takes the handed-in place; were it null, showPicture would open url afresh.
    return controller_.showPicture(url, nullptr, document);
  }
  void refreshZoomReadout() override { controller_.refreshZoomReadout(); }
  void refreshToolBar() override { controller_.refreshToolBar(); }
  void reloadMarks() override {
    if (controller_.canvas_) controller_.canvas_->model().reloadMarks();
  }
  bool pictureTakesEdits() override { return controller_.pictureTakesEdits(); }
  void setCanvasLocked(bool locked) override {
    if (controller_.canvas_) controller_.canvas_->model().setLocked(locked);
  }
  bool leavePromptIsOpen() const override { return openPrompt() != nullptr; }
  const void* leavePromptModel() const override {
    return openPrompt() ? controller_.leaving_->recoveryPromptModel() : nullptr;
  }
  void updateLeavePrompt(const std::string& reason, bool canSaveCopy) override {
    // A copy is offered only where this window can write one.
    if (EditorLeavePrompt* prompt = openPrompt()) {
      prompt->update(QString::fromStdString(reason),
                     canSaveCopy && static_cast<bool>(controller_.leaving_->host().savePictureCopy));
    }
  }
  std::string leaveReason(HeldCapture::Standing standing, const std::optional<EditorError>& refusal) override {
    return EditorLeaving::leaveReason(standing, refusal, false).toStdString();
  }
  void showNotice(const EditorNotice& notice) override { showEditorNotice(notice); }

private:
  // An answered prompt counts as closed even while leaving_ still holds it, so the watch does not
  // update a prompt that the user has finished with.
  EditorLeavePrompt* openPrompt() const {
    if (!controller_.leaving_) return nullptr;
    const auto& prompt = controller_.leaving_->recoveryPrompt();
    return prompt && !prompt->answer() ? prompt.get() : nullptr;
  }

  EditorWindowController& controller_;
};

void EditorWindowController::watchChangesElsewhere() {
  // The window object is made first because the watch is given a reference to it, and it has to
  // last as long as the watch does.
  elsewhereWindow_ = std::make_unique<ElsewhereWindow>(*this);
  changes_ = std::make_unique<ChangesElsewhere>(*elsewhereWindow_);
}

void EditorWindowController::scheduleAvailabilityRetry(const std::shared_ptr<EditorDocument>& document) {
  changes_->scheduleAvailabilityRetry(document);
}

void EditorWindowController::retryAvailability() {
  changes_->retryAvailability();
}

std::string EditorWindowController::availabilityMessage() const {
  return changes_->availabilityMessage();
}

bool EditorWindowController::handleStandingError(const EditorError& error) {
  return changes_->handleStandingError(error);
}

void EditorWindowController::explainRefusal() {
  changes_->explainRefusal();
}

void EditorWindowController::noteStanding(HeldCapture::Standing standing, const std::filesystem::path& url,
                                          const std::vector<SharedAnnotation>& adding, bool forceReport) {
  changes_->noteStanding(standing, url, adding, forceReport);
}

bool EditorWindowController::reloadChanged(std::shared_ptr<CaptureReload> reload) {
  return changes_->reloadChanged(std::move(reload));
}

bool EditorWindowController::settlePendingReload() {
  return changes_->settlePendingReload();
}

std::optional<EditorError> EditorWindowController::refusalAfterPendingReload() {
  // Settling comes first, as it can change what the later tests see. There is no refusal once the
  // reload is settled, or when no document is on show, its edits are all kept, or they are being
  // discarded.
  if (settlePendingReload() || !document_ || !document_->hasUnkeptChanges() || isDiscardingForDeparture()) {
    return std::nullopt;
  }
  // Files out of reach get an error of their own. Any other standing becomes a conflict:
  // changedElsewhere, for one, gives inConflict, because unkept edits exist here by this point.
  return currentStanding() == HeldCapture::Standing::temporarilyUnavailable ? EditorError::temporarilyUnavailable()
                                                                            : EditorError::inConflict();
}

void EditorWindowController::documentChangedElsewhere(const std::shared_ptr<EditorDocument>& document,
                                                      const std::filesystem::path& url, HeldCapture::Standing standing,
                                                      const std::vector<SharedAnnotation>& marks) {
  // The document may be null, since the caller gets it by locking a weak pointer.
  changes_->documentChangedElsewhere(document, url, standing, marks);
}

}  // namespace Vorell
