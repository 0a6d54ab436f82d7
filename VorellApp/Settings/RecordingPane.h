#pragma once

#include <vector>

class QWidget;

namespace Vorell {

class SettingsWindowController;

// The settings window's Recording pane: what goes into a video, its form, what follows a
// recording, and how long marks drawn on the screen stay. Its sections, top to bottom.
std::vector<QWidget*> buildRecordingPane(SettingsWindowController& controller);

}  // namespace Vorell
