#pragma once

#include <QString>

#include <filesystem>
#include <optional>

class QFileDialog;
class QWidget;

namespace Vorell {

class SettingsWindowController;

// The General pane's "Where Captures Are Kept": the folder in use, a way to choose another,
// to show it in the file manager, and back to the default when one is chosen.
QWidget* buildCapturesFolderSection(SettingsWindowController& controller);

// The folder new captures go to: the chosen one, else the default.
std::filesystem::path capturesFolderInUse(const SettingsWindowController& controller);
// The path with the home folder at its start written as "~".
QString tildePath(const std::filesystem::path& path);

// Opens the folder chooser on a later turn, or only beeps while another modal panel is up or due.
void chooseCapturesFolder(SettingsWindowController& controller);
// The chooser's answer: nothing changes unless a folder was chosen.
void capturesFolderChosen(SettingsWindowController& controller, int response, const QFileDialog& panel);
// A folder chosen by the user: the default folder, however written, removes the setting.
void takeChosenFolder(SettingsWindowController& controller, const std::filesystem::path& folder);
// Stores the folder (none for the default), lets the owner apply it, and shows the pane again.
void setCapturesFolder(SettingsWindowController& controller, const std::optional<std::filesystem::path>& folder);
void restoreDefaultCapturesFolder(SettingsWindowController& controller);
// Makes the folder when missing, then opens it in the file manager.
void showCapturesFolder(const std::filesystem::path& folder, QWidget* window);

}  // namespace Vorell
