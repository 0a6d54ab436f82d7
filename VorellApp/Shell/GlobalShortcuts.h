#pragma once

#include "VorellApp/Keys/HotkeyCenter.h"
#include "VorellCore/Keys/ShortcutAction.h"

#include <array>
#include <functional>
#include <optional>

namespace Vorell {

class AppDelegate;
class SettingsStore;

// The application's own global shortcuts, which work in every application: registered with
// their stored combinations, with one warning naming the combinations another application
// holds; taken off while a new combination is being recorded, and registered again after a
// change. Main thread only.
class GlobalShortcuts {
public:
  // One shortcut: the action whose stored combination it uses, the id it is registered under,
  // and what a press does.
  struct Shortcut {
    ShortcutAction action;
    HotkeyCenter::Identifier identifier;
    void (*handler)(AppDelegate&);
  };
  // In the order of registration and of the taken-combination warning.
  static const std::array<Shortcut, 6>& table();

  GlobalShortcuts(AppDelegate& delegate, HotkeyCenter& hotkeys, SettingsStore& settings);

  // Registers the six with their stored combinations and warns once about the combinations
  // another application holds.
  void registerAll();
  // Takes them off while the settings window records a new combination.
  void suspendAll();
  // After a shortcut was changed, reset or restored: registered again, and the main menu shows
  // the new keys.
  void applyChange();
  // Registers again only when a stored combination differs from the ones in use; nothing while
  // they are taken off or before they were first registered.
  void followSettings();

  // After every registration, so that the key texts shown elsewhere follow the combinations.
  std::function<void()> onRegistered;

private:
  using Combos = std::array<KeyCombo, ChoiceNames<ShortcutAction>::names.size()>;
  Combos storedCombos() const;

  AppDelegate& delegate_;
  HotkeyCenter& hotkeys_;
  SettingsStore& settings_;
  // Every action's combination as the hot keys and the main menu last took them up.
  std::optional<Combos> inUse_;
};

}  // namespace Vorell
