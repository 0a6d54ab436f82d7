#pragma once

#include "VorellCore/Interface/NamedColor.h"
#include "VorellCore/Keys/KeyCombo.h"
#include "VorellCore/Keys/ShortcutAction.h"

#include <QString>

#include <optional>
#include <span>
#include <string>
#include <vector>

class QWidget;

namespace Vorell {

class SettingsWindowController;

// The settings window's Shortcuts pane: every shortcut in two groups (the eight global ones,
// then the editor's), each with its recorder and the arrow that restores its default, and a
// button that restores them all. Every change is stored at once and registered again.

// The pane's views, top to bottom: the two sections and the row of the restore-all button.
std::vector<QWidget*> buildShortcutsPane(SettingsWindowController& controller);
// One row per action: badge, title, recorder and reset arrow.
std::vector<QWidget*> buildShortcutRows(std::span<const ShortcutAction> actions, SettingsWindowController& controller);
QWidget* buildShortcutControls(ShortcutAction action, SettingsWindowController& controller);

// The action's title in the interface language, and its badge.
QString shortcutRowTitle(ShortcutAction action);
struct ShortcutRowIcon {
  std::string symbol;
  const NamedColor& color;
};
ShortcutRowIcon shortcutRowIcon(ShortcutAction action);

// A recorder of the action ended with a combination, or none when cancelled: stores it unless
// another action has it (then beeps and says which), registers the shortcuts again, shows the
// pane again once this event is handled, and answers the combination the action has now.
KeyCombo shortcutRecorded(SettingsWindowController& controller, ShortcutAction action, std::optional<KeyCombo> combo);

}  // namespace Vorell
