#pragma once

#include <vector>

class QWidget;

namespace Vorell {

class SettingsWindowController;

// The settings window's Capture pane: what follows a captured image, the selection, the delay
// and Vorell's own windows in a capture.

// The pane's sections, top to bottom.
std::vector<QWidget*> buildCapturePane(SettingsWindowController& controller);
QWidget* buildAfterCaptureSection(SettingsWindowController& controller);
// Stores the delay and registers the shortcuts again, whose tips name it.
void captureDelayChosen(SettingsWindowController& controller, int seconds);

}  // namespace Vorell
