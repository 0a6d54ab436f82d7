#pragma once

#include "VorellApp/Editor/ChangesElsewhere.h"

namespace Vorell {

class EditorLeavePrompt;
class EditorWindowController;

// What the editor window lends its watch over changes made elsewhere: the capture on show,
// its canvas, the bar and readout to refresh, and the leave prompt to update.
class EditorElsewhereWindow : public ChangesElsewhere::Window {
public:
  explicit EditorElsewhereWindow(EditorWindowController& window) : window_(window) {}

  std::shared_ptr<EditorDocument> documentOnShow() const override;
  std::optional<std::filesystem::path> currentURL() const override;
  void commitTextEditing() override;
  bool preparingPictureHandout() const override;
  bool availabilitySuspended() const override;
  void setOpeningAgain(bool openingAgain) override;
  std::optional<KeepingError> showPicture(const std::shared_ptr<EditorDocument>& document,
                                          const std::filesystem::path& url) override;
  void refreshZoomReadout() override;
  void refreshToolBar() override;
  void reloadMarks() override;
  bool pictureTakesEdits() override;
  void setCanvasLocked(bool locked) override;
  bool leavePromptIsOpen() const override;
  const void* leavePromptModel() const override;
  void updateLeavePrompt(const std::string& reason, bool canSaveCopy) override;
  std::string leaveReason(HeldCapture::Standing standing, const std::optional<EditorError>& refusal) override;
  void showNotice(const EditorNotice& notice) override;

private:
  // The leave prompt while it waits for an answer.
  EditorLeavePrompt* openPrompt() const;

  EditorWindowController& window_;
};

}  // namespace Vorell
