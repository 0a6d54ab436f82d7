#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace Vorell {

class GlassButton;
class VideoWorkbench;

// The video's buttons in the editor's tool bar (Cut, Keep, Mute, Revert, Quick Save Edit,
// Save As), each with the rule that brings its face and its enabled state up to date. The
// window places them; those it never places go with the workbench. Main thread only.
class VideoToolBarButtons {
public:
  // One button, as the refresh configures it; the table is built once and new buttons join it
  // through `add`.
  struct Button {
    std::string name;
    GlassButton* button = nullptr;
    // Brings the face and the enabled state up to date.
    std::function<void(GlassButton&, const VideoWorkbench&)> refresh;
  };

  explicit VideoToolBarButtons(VideoWorkbench& workbench);
  ~VideoToolBarButtons();
  VideoToolBarButtons(const VideoToolBarButtons&) = delete;
  VideoToolBarButtons& operator=(const VideoToolBarButtons&) = delete;

  // Makes the buttons, whose presses run the workbench's actions.
  void build();
  const std::vector<Button>& buttons() const { return buttons_; }
  // A button more for the tool bar's video pieces (before the window builds its bar).
  void add(Button button);
  void refresh() const;

  GlassButton* cutButton() const { return cutButton_; }
  GlassButton* keepButton() const { return keepButton_; }
  GlassButton* soundButton() const { return soundButton_; }
  GlassButton* saveButton() const { return saveButton_; }
  GlassButton* saveAsButton() const { return saveAsButton_; }
  GlassButton* revertButton() const { return revertButton_; }

private:
  VideoWorkbench& workbench_;
  std::vector<Button> buttons_;
  // The buttons' pieces, which a window may never take.
  std::vector<QPointer<QWidget>> loose_;
  GlassButton* cutButton_ = nullptr;
  GlassButton* keepButton_ = nullptr;
  GlassButton* soundButton_ = nullptr;
  GlassButton* saveButton_ = nullptr;
  GlassButton* saveAsButton_ = nullptr;
  GlassButton* revertButton_ = nullptr;
};

}  // namespace Vorell
