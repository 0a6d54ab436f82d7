/*
 * Joins the display texts of the combinations, in order, into one sentence. An empty list still
 * yields the sentence, naming no shortcut, so callers decide whether to show it.
 */
#include "VorellCore/Shell/TakenShortcutsNotice.h"

#include "VorellCore/Phrases/PhraseChooser.h"

namespace Vorell {

std::string takenShortcutsNotice(const std::vector<KeyCombo>& taken, InterfaceLanguage language) {
  const std::string separator = phrase("、", ", ", language);
  std::string keys;
  for (const auto& combo : taken) {
    if (!keys.empty()) keys += separator;
    keys += combo.displayText();
  }
  return phrase("快捷鍵 " + keys + " 已被其他程式占用，請到設定更換",
                "The shortcut " + keys + " is taken by another application; change it in Settings", language);
}

}  // namespace Vorell
