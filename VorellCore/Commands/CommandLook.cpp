/*
 * Builds a button's look in two steps: first the command's fixed facts, its shortcut and its usual
 * colour, then the changes that the countdown, the recording or the launcher's visibility call
 * for. The look points to its colours without owning them, so they must outlive it.
 */
#include "VorellCore/Commands/CommandLook.h"

#include "VorellCore/Commands/CommandFacts.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Phrases/PhraseChooser.h"

namespace Vorell {

const NamedColor& commandTint(Command command) {
  switch (command) {
    case Command::capture:
      return accentColor();
    case Command::markUp:
      return palettePink();
    case Command::delayed:
      return paletteOrange();
    case Command::grabText:
      return paletteCyan();
    case Command::video:
      return videoKindColor();
    case Command::editor:
      return paletteIndigo();
    case Command::library:
      return pictureKindColor();
    case Command::folder:
      return paletteBrown();
    case Command::bar:
      return successColor();
    case Command::settings:
      return paletteGray();
  }
  // Reached only by a value that is no enumerator; without a default label, compilers can warn
  // when a new command has no case.
  return accentColor();
}

CommandLook commandLook(Command command, const SettingsStore& settings, bool isRecording,
                        std::optional<int> countdown) {
  const InterfaceLanguage language = currentInterfaceLanguage();
  CommandLook look;
  look.symbol = commandSymbolName(command);
  look.label = commandLabel(command);
  look.tip = commandTip(command);
  // Without a shortcut the keys stay empty, and the tip then gets no parentheses.
  if (auto action = commandShortcut(command)) look.keys = settings.shortcut(*action).displayText();
  look.color = &commandTint(command);

  // Cases may replace the whole tip, so the keys are appended only after the switch; added
  // earlier, they would be lost for a running countdown or recording.
  switch (command) {
    case Command::capture:
      // The one command that always stands out.
      look.tint = &accentColor();
      look.color = &onColorForeground();
      break;
    case Command::delayed:
      // Tests that a countdown is present, not its value, so 0 seconds left still shows the cancel
      // look.
      if (countdown) {
        look.symbol = "vorell.cancel";
        look.label = commandCancelLabel(*countdown);
        look.tip = phrase("取消延遲擷取", "Call off the delayed capture", language);
        look.tint = &warningColor();
        look.color = &onColorForeground();
      } else {
        // Only the tip changes while nothing counts down: a delay of 5 gives "Capture an image in
        // 5 seconds".
        const std::string seconds = std::to_string(settings.captureDelay());
        look.tip = phrase("延遲 " + seconds + " 秒擷取圖片", "Capture an image in " + seconds + " seconds", language);
      }
      break;
    case Command::video:
      if (isRecording) {
        look.symbol = "vorell.stop";
        look.label = phrase("停止", "Stop", language);
        look.tip = phrase("停止錄影", "Stop recording", language);
        look.tint = &failureColor();
        look.color = &onColorForeground();
      }
      break;
    // This button is never filled: tint stays null in both states, and only symbol, texts and
    // symbol colour tell them apart.
    case Command::bar:
      if (settings.showsLauncher()) {
        look.label = phrase("隱藏工具列", "Hide Bar", language);
        look.tip = phrase("隱藏浮動工具列", "Hide the floating bar", language);
        look.color = &successColor();
      } else {
        look.symbol = "vorell.bar.hidden";
        look.label = phrase("顯示工具列", "Show Bar", language);
        look.tip = phrase("顯示浮動工具列", "Show the floating bar", language);
        look.color = &warningColor();
      }
      break;
    default:
      break;
  }

  // Full-width parentheses with no blank, in every language.
  if (!look.keys.empty()) look.tip += "\uFF08" + look.keys + "\uFF09";
  return look;
}

}  // namespace Vorell
