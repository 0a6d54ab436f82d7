#pragma once

#include "VorellCore/Keys/KeyCombo.h"

#include <QKeySequence>

#include <functional>

class QMainWindow;
class QMenuBar;
class QWidget;

namespace Vorell {

class SettingsStore;

// What the menu items that reach the application itself do; the others go to the
// window in front and the control that has the focus there.
struct MainMenuActions {
  std::function<void()> showAbout;
  std::function<void()> showSettings;
  std::function<void()> openDocument;
  std::function<void()> showLibrary;
  std::function<void()> requestQuit;
};

// A new menu bar with the application, File, Edit, View and Window menus, titled in the
// interface language, with the user's present shortcuts. This desktop has no services
// menu, so there is none.
QMenuBar* buildMainMenu(const SettingsStore& settings, const MainMenuActions& actions);

// Gives every ordinary window of the application a freshly built menu bar.
void installMainMenu(const SettingsStore& settings, const MainMenuActions& actions);
// The same for one window, as it is made.
void installMainMenu(QMainWindow* window, const SettingsStore& settings, const MainMenuActions& actions);

// A window without a menu bar of its own (the welcome) still answers the menus' keys: Ctrl+Q
// quits there too. Called again, it takes the keys of the menus as they are now.
void installMenuKeys(QWidget* window, const SettingsStore& settings, const MainMenuActions& actions);

// The key sequence a menu shows for a combination; empty when the key has no menu
// character. Ctrl stands for the command modifier and Super for control.
QKeySequence menuKeySequence(const KeyCombo& combo);

}  // namespace Vorell
