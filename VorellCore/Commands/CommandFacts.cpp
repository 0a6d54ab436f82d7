/*
 * Answers what a command is called, which icon it has and which shortcut belongs to it, all from
 * one constant table indexed by raw value. Captions and tips are stored in Chinese and English,
 * and the language is asked for at each call, so a returned text does not follow a later change of
 * language.
 */
#include "VorellCore/Commands/CommandFacts.h"

#include "VorellCore/Phrases/PhraseChooser.h"

namespace Vorell {
namespace {

struct Facts {
  const char* caseName;
  const char* symbol;
  const char* labelChinese;
  const char* label;
  const char* tipChinese;
  const char* tip;
  std::optional<ShortcutAction> shortcut;
};

// Rows stand in raw-value order because factsOf indexes by it: grabText is 3 and reads the fourth
// row. A row out of place gives a command another's texts, and a missing one leaves null pointers
// that must not become a std::string.
const std::array<Facts, 10>& facts() {
  static const std::array<Facts, 10> table{{
      {"capture", "vorell.capture", "擷取", "Capture", "擷取圖片", "Capture an image", ShortcutAction::imageCapture},
      {"markUp", "vorell.markup", "標註", "Mark Up", "擷取並就地標註", "Capture and mark up in place",
       ShortcutAction::captureAndMarkUp},
      {"delayed", "vorell.delay", "延遲", "Delay", "延遲擷取圖片", "Capture an image after a delay",
       ShortcutAction::delayedCapture},
      {"grabText", "vorell.text", "文字", "Text", "擷取文字", "Grab text from the screen", ShortcutAction::grabText},
      {"video", "vorell.record", "錄影", "Record", "錄製影片", "Record a video", ShortcutAction::videoCapture},
      {"editor", "vorell.editor", "編輯器", "Editor", "開啟編輯器", "Open the editor", std::nullopt},
      {"library", "vorell.library", "資料庫", "Library", "擷取資料庫", "Library", std::nullopt},
      {"folder", "vorell.folder", "資料夾", "Folder", "開啟擷取資料夾", "Open the captures folder", std::nullopt},
      {"bar", "vorell.bar", "工具列", "Bar", "浮動工具列", "Floating bar", ShortcutAction::toggleLauncher},
      {"settings", "vorell.settings", "設定", "Settings", "設定", "Settings", std::nullopt},
  }};
  return table;
}

// Nothing checks the range here, so a number from outside must pass through commandFromRaw before
// it is used as a Command.
const Facts& factsOf(Command command) {
  return facts()[static_cast<std::size_t>(commandRawValue(command))];
}

}  // namespace

std::optional<Command> commandFromRaw(long long raw) {
  // Tested as long long before the cast, so a negative or huge number cannot wrap into a valid
  // index; 9 gives settings, 10 gives none.
  if (raw < 0 || raw >= static_cast<long long>(allCommands.size())) return std::nullopt;
  return allCommands[static_cast<std::size_t>(raw)];
}

int commandRawValue(Command command) {
  return static_cast<int>(command);
}

std::string caseName(Command command) {
  return factsOf(command).caseName;
}

std::string commandSymbolName(Command command) {
  return factsOf(command).symbol;
}

std::string commandLabel(Command command) {
  return phrase(factsOf(command).labelChinese, factsOf(command).label, currentInterfaceLanguage());
}

std::string commandTip(Command command) {
  return phrase(factsOf(command).tipChinese, factsOf(command).tip, currentInterfaceLanguage());
}

std::optional<ShortcutAction> commandShortcut(Command command) {
  return factsOf(command).shortcut;
}

std::string commandCancelLabel(int seconds) {
  const std::string number = std::to_string(seconds);
  return phrase("取消 " + number, "Cancel " + number, currentInterfaceLanguage());
}

std::vector<std::string> allCommandLabels() {
  std::vector<std::string> labels;
  for (Command command : allCommands) labels.push_back(commandLabel(command));
  const InterfaceLanguage language = currentInterfaceLanguage();
  // These are captions commandLook sets in place of the table's; one added there belongs here too,
  // or the widths miss it.
  labels.push_back(phrase("停止", "Stop", language));
  labels.push_back(phrase("隱藏工具列", "Hide Bar", language));
  labels.push_back(phrase("顯示工具列", "Show Bar", language));
  // Two digits leave room for one-digit counts as well; a count of 100 or more is not covered.
  labels.push_back(commandCancelLabel(10));
  return labels;
}

}  // namespace Vorell
