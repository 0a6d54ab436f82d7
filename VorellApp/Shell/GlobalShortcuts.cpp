/*
 * Ties the stored key combinations to the delegate's commands through one table that both
 * registering and taking off walk. registerAll notes the stored combinations in inUse_, registers
 * the table's entries and gathers those refused for a single warning. suspendAll empties inUse_,
 * and followSettings compares it with the settings to decide whether to register again. The main
 * menu is made anew only through applyChange, not by registerAll alone.
 */
#include "VorellApp/Shell/GlobalShortcuts.h"

#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellApp/Shell/AppDelegate.h"
#include "VorellApp/Shell/MainMenu.h"
#include "VorellCore/Log/Log.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Placement/MessagePlacement.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellCore/Shell/TakenShortcutsNotice.h"

#include <QPointer>

#include <cstddef>
#include <string>
#include <vector>

namespace Vorell {

// The handlers capture nothing, so they fit the plain function pointer; the delegate is passed in
// at the press.
const std::array<GlobalShortcuts::Shortcut, 6>& GlobalShortcuts::table() {
  using Identifier = HotkeyCenter::Identifier;
  using Operation = AppDelegate::CaptureOperation;
  static const std::array<Shortcut, 6> shortcuts{{
      {ShortcutAction::imageCapture, Identifier::imageCapture,
       [](AppDelegate& delegate) { delegate.runImageCapture(false); }},
      {ShortcutAction::captureAndMarkUp, Identifier::captureAndMarkUp,
       [](AppDelegate& delegate) { delegate.runImageCapture(true); }},
      {ShortcutAction::delayedCapture, Identifier::delayedCapture,
       [](AppDelegate& delegate) { delegate.runCaptureCommand(Operation::captureAfterDelay); }},
      {ShortcutAction::grabText, Identifier::grabText,
       [](AppDelegate& delegate) { delegate.runCaptureCommand(Operation::grabText); }},
      {ShortcutAction::videoCapture, Identifier::videoCapture,
       [](AppDelegate& delegate) { delegate.toggleRecording(); }},
      {ShortcutAction::toggleLauncher, Identifier::toggleLauncher,
       [](AppDelegate& delegate) { delegate.toggleLauncher(); }},
  }};
  return shortcuts;
}

GlobalShortcuts::GlobalShortcuts(AppDelegate& delegate, HotkeyCenter& hotkeys, SettingsStore& settings)
    : delegate_(delegate), hotkeys_(hotkeys), settings_(settings) {}

GlobalShortcuts::Combos GlobalShortcuts::storedCombos() const {
  Combos combos;
  // The index is cast straight to an action, so the actions must be numbered from 0 without gaps,
  // in the order of their names.
  for (std::size_t index = 0; index < combos.size(); ++index) {
    combos[index] = settings_.shortcut(static_cast<ShortcutAction>(index));
  }
  return combos;
}

void GlobalShortcuts::registerAll() {
  // Noted even for combinations that are refused below, so followSettings does not try them again
  // until a stored one changes.
  inUse_ = storedCombos();
  std::vector<KeyCombo> taken;
  for (const Shortcut& entry : table()) {
    const KeyCombo combo = settings_.shortcut(entry.action);
    // A press may come after the delegate is gone; the handler then only writes its log line.
    QPointer<AppDelegate> delegate(&delegate_);
    auto handler = [delegate, run = entry.handler, action = entry.action] {
      // Tells what a pressed combination reached, which a broken grab would not.
      logDetail("shortcut: " + std::string(ChoiceNames<ShortcutAction>::names[static_cast<std::size_t>(action)]));
      if (delegate) run(*delegate);
    };
    if (!hotkeys_.registerHotkey(combo.keyCode, combo.modifiers, entry.identifier, handler)) taken.push_back(combo);
  }
  logShortcutSetup(table().size(), taken.size());
  // A session that offers no global keys at all refuses every combination; no other
  // application holds them, so the warning would mislead. The hot-key centre has
  // logged the reason.
  if (!taken.empty() && hotkeys_.unavailableReason().empty()) {
    showNotice(QString::fromStdString(takenShortcutsNotice(taken, currentInterfaceLanguage())), NoticeKind::warning,
               MessagePlace::bottom(), 4);
  }
  if (onRegistered) onRegistered();
}

void GlobalShortcuts::suspendAll() {
  for (const Shortcut& entry : table()) hotkeys_.unregister(entry.identifier);
  // With nothing in use, followSettings stays quiet, so a settings change does not put the keys
  // back while a new combination is being recorded.
  inUse_.reset();
}

void GlobalShortcuts::applyChange() {
  registerAll();
  installMainMenu(settings_, delegate_.mainMenuActions());
}

void GlobalShortcuts::followSettings() {
  if (inUse_ && *inUse_ != storedCombos()) applyChange();
}

}  // namespace Vorell
