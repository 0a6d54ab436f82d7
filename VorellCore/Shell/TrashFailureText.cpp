/*
 * Words the notice for a capture that could not go to the Trash by testing the error's
 * alternatives in turn. A quit in progress and an undecided folder scan are marked as refusals;
 * another error passes its own reason on, unmarked.
 */
#include "VorellCore/Shell/TrashFailureText.h"

#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Base/Product.h"

namespace Vorell {

std::string quittingRefusalText(bool waitsForAnswer, InterfaceLanguage language) {
  const std::string name = Product::name;
  if (waitsForAnswer) {
    return phrase("尚未移動：" + name + " 正在結束。請先回答問題或取消結束。",
                  "Not moved: " + name + " is quitting. Answer the question or cancel quitting first.", language);
  }
  return phrase("尚未移動：" + name + " 正在結束。請等候或先取消結束。",
                "Not moved: " + name + " is quitting. Wait or cancel quitting first.", language);
}

TrashFailureText trashFailureText(const TrashError& error, bool hasOpenLeavePrompt, InterfaceLanguage language) {
  // The enum has a single value, so holding this alternative is enough; the open prompt picks
  // between the two wordings.
  if (std::holds_alternative<RemovalRefusal>(error)) return {true, quittingRefusalText(hasOpenLeavePrompt, language)};
  if (const auto* scan = std::get_if<CaptureSidecars::ScanFailure>(&error)) {
    // This case names the file and points to the file manager, while the other scan failure asks
    // the user to try again.
    if (scan->kind == CaptureSidecars::ScanFailure::Case::nameCannotBeCompared) {
      return {
          true,
          phrase("沒有移到垃圾桶：在這個磁碟上，Vorell 無法拿「" + scan->file +
                     "」的名稱和這個擷取比對，分不出它們是否共用標註或剪輯，所以什麼都沒有移動。要只丟掉這個擷取，請在"
                     "檔案管理器把它移到垃圾桶；它的標註或剪輯留在原處。",
                 "Not moved to the Trash: on this disk Vorell cannot compare the name of “" + scan->file +
                     "” with this capture's, so it cannot tell whether they share marks or cuts. Nothing was "
                     "moved. To trash this capture alone, move it to the Trash in the file manager; its marks or cuts "
                     "stay where they are.",
                 language)};
    }
    return {true,
            phrase("沒有移到垃圾桶：Vorell "
                   "還無法檢查同一個資料夾裡有沒有別的擷取共用它的標註或剪輯，所以什麼都沒有移動。請確認資料夾可以讀取"
                   "，再試一次。",
                   "Not moved to the Trash: Vorell cannot yet check whether another capture in its folder shares its "
                   "marks or cuts, so nothing was moved. Check that the folder can be read, then try again.",
                   language)};
  }
  // The two branches above have returned, so the string is what is left. A new alternative in
  // TrashError needs its own branch before this line.
  const std::string& reason = std::get<std::string>(error);
  return {false, phrase("無法移到垃圾桶：" + reason, "It could not be moved to the Trash: " + reason, language)};
}

}  // namespace Vorell
