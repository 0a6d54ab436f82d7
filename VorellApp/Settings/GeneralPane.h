#pragma once

#include "VorellCore/Phrases/InterfaceLanguage.h"
#include "VorellCore/Settings/SettingsChoices.h"

#include <vector>

class QWidget;

namespace Vorell {

class ChoiceMenu;
class SettingSwitch;
class SettingsWindowController;

// The settings window's General pane: the application as a whole (language, the floating bar,
// opening at login, the bar as Vorell opens), the captures folder and the permissions.

// The pane's sections, top to bottom.
std::vector<QWidget*> buildGeneralPane(SettingsWindowController& controller);

// A language or glass other than the one set is stored, and the whole interface is made anew
// in it once the menu has finished; the one set changes nothing.
void languageChosen(SettingsWindowController& controller, InterfaceLanguage language);
void glassChosen(SettingsWindowController& controller, GlassMaterial material);
ChoiceMenu* makeBarOnOpeningMenu(SettingsWindowController& controller);
// The glass row holding the menu, or none where the desktop draws no glass of its own (always
// here: X11 has none); the menu then goes with it.
QWidget* buildGlassRow(ChoiceMenu* menu);
// Starts or stops opening at login as the switch now says; on failure the switch shows the
// autostart entry as it is and a notice gives the system's reason.
void loginSwitched(SettingSwitch& sender);

}  // namespace Vorell
