#pragma once

class QWidget;

namespace Vorell {

class SettingsWindowController;

// The settings window's Editor pane: its one section, how the editor zooms.
QWidget* buildEditorPane(SettingsWindowController& controller);

}  // namespace Vorell
