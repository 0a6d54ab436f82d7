/*
 * Builds the message, in Chinese or English, for a capture whose file name is not valid UTF-8, and
 * returns nothing for any other name.
 */
#include "VorellCore/Sidecars/NameNotText.h"

#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Sidecars/SidecarStem.h"
#include "VorellCore/Sidecars/UnicodeForms.h"

namespace Vorell::CaptureSidecars {

std::optional<std::string> nameNotTextMarksText(const std::filesystem::path& media, InterfaceLanguage language) {
  const std::string name = lastPathComponentBytes(media);
  if (UnicodeForms::isValidUtf8(name)) return std::nullopt;
  // The raw bytes would make the message itself invalid text, so a repaired form is shown.
  const std::string shown = UnicodeForms::repairedUtf8(name);
  return phrase(
      "無法保存「" + shown + "」的標註：它的檔名不是有效的文字，Vorell 無法確定標註該存在哪裡。請把檔案改名後再打開。",
      "The marks of “" + shown +
          "” cannot be kept: its name is not valid text, so Vorell cannot be sure where its marks belong. "
          "Rename the file, then open it again.",
      language);
}

}  // namespace Vorell::CaptureSidecars
