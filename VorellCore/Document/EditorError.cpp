/*
 * Builds the errors met when a capture is opened, kept or handed out, and words them in
 * Traditional Chinese and English. The factories store only a case and its details; texts() makes
 * both sentences from them on request, and errorDescription picks one by language. An error made
 * before a change of language is therefore still worded in the language current when its text is
 * read. A new case needs both a way to fill its details and a branch in texts().
 */
#include "VorellCore/Document/EditorError.h"

#include "VorellCore/Phrases/PhraseChooser.h"

namespace Vorell {

namespace {

// Ends each of the three English recovery refusals, and starts with a space because it follows a
// finished sentence. The Chinese texts spell out their own endings, since they word “stay here”
// differently for a video, a picture and the general case; a change of meaning here has to be made
// in those three as well.
constexpr const char* recoveryTail =
    " The other copy may hide what this one shows, so your edits here cannot be saved or handed out now. Stay here "
    "to keep them, or choose Discard Unsaved Edits when you move to another capture.";

}  // namespace

// The sizes stay numbers until texts() joins them, width first: 20000 and 15000 become “20000 ×
// 15000”.
EditorError EditorError::tooLarge(std::int64_t width, std::int64_t height) {
  EditorError error(Case::tooLarge);
  error.width_ = width;
  error.height_ = height;
  return error;
}

// Accepts any case without checking it; the name appears only where the text of that case uses it.
EditorError EditorError::withFile(Case value, std::string file) {
  EditorError error(value);
  error.first_ = std::move(file);
  return error;
}

// Shares its case with a failed comparison against another file, so code that looks only at the
// case treats both alike. The flag changes the text and its advice: rename this file, instead of
// copying the capture elsewhere.
EditorError EditorError::ownNameNotText(std::string file) {
  EditorError error = withFile(Case::nameCannotBeCompared, std::move(file));
  error.ownNameNotText_ = true;
  return error;
}

// The text quotes both names in the order given here.
EditorError EditorError::keptUnderTwoNames(std::string first, std::string second) {
  EditorError error(Case::keptUnderTwoNames);
  error.first_ = std::move(first);
  error.second_ = std::move(second);
  return error;
}

EditorError EditorError::unverifiedWrite(std::optional<std::string> file) {
  EditorError error(Case::unverifiedWrite);
  error.first_ = std::move(file);
  return error;
}

// The video flag matters only when the refusal is not cannotCombine; it then selects between the
// wording for cuts and the wording for crops.
EditorError EditorError::recoveryRefused(HidingRecoveryRefusal refusal, bool video) {
  EditorError error(Case::recoveryRefused);
  error.refusal_ = refusal;
  error.video_ = video;
  return error;
}

EditorError::Texts EditorError::texts() const {
  // Empty when no name was stored, which does no harm in the cases that name no file.
  const std::string file = first_.value_or("");
  // There is no default branch, so a compiler that warns about unhandled enumerators can point out
  // a new case without a text.
  switch (case_) {
    case Case::tooLarge: {
      const std::string size = std::to_string(width_) + " × " + std::to_string(height_);
      return {"這張圖片太大，Vorell 打不開（" + size + " 像素）",
              "This picture is too large for Vorell to open (" + size + " pixels)"};
    }
    case Case::unreadableMarks:
      return {"旁邊的標註檔（" + file +
                  "）讀不出來，所以不在沒有標註的情況下顯示這張圖。那個檔案原樣留著；把它移走，就能打開沒有標註的圖",
              "The marks kept beside it (" + file +
                  ") cannot be read, so the picture is not shown without them. That file is left as it is; move it "
                  "away to open the picture without them"};
    // Kept apart from unreadableMarks because the advice differs: an unreadable file can be moved
    // away to open the picture without marks, whereas these marks can still be drawn by a newer
    // Vorell.
    case Case::marksBeyondThisVersion:
      return {"旁邊的標註檔（" + file +
                  "）裡有這一版的 Vorell 畫不出來的標註（用比較新的 Vorell "
                  "做的），所以不在沒有它們的情況下顯示這張圖。請用比較新的 Vorell 打開；那個檔案原樣留著",
              "Some marks kept beside it (" + file +
                  ") cannot be drawn by this version of Vorell (they were made with a newer one), so the picture is "
                  "not shown without them. Open it in the newer Vorell; that file is left as it is"};
    case Case::unreadableEdits:
      return {
          "旁邊的剪輯檔（" + file +
              "）讀不出來，所以不在沒有剪輯的情況下播放這支影片。那個檔案原樣留著；把它移走，就能打開沒有剪輯的影片",
          "The cuts kept beside it (" + file +
              ") cannot be read, so the video is not played without them. That file is left as it is; move it "
              "away to open the video without them"};
    // The same distinction as for marks, applied to a video's cuts.
    case Case::editsBeyondThisVersion:
      return {"旁邊的剪輯檔（" + file +
                  "）是用比較新的 Vorell 做的，這一版不在沒有那些剪輯的情況下播放這支影片。請用比較新的 Vorell "
                  "打開；那個檔案原樣留著",
              "The cuts kept beside it (" + file +
                  ") were made with a newer Vorell, so this version does not play the video without them. Open it in "
                  "the newer Vorell; that file is left as it is"};
    case Case::nameCannotBeCompared:
      // Tested first because two situations share this case. Here the capture's own name is the
      // trouble; the text below is about another file whose name cannot be compared with it.
      if (ownNameNotText_) {
        return {"無法保存「" + file +
                    "」的標註：它的檔名不是有效的文字，Vorell 無法確定標註該存在哪裡。請把檔案改名後再打開。",
                "The marks of “" + file +
                    "” cannot be kept: its name is not valid text, so Vorell cannot be sure where its marks belong. "
                    "Rename the file, then open it again."};
      }
      return {"在這個磁碟上，Vorell 無法拿「" + file +
                  "」的名稱和這個擷取比對，分不出它們是否共用標註或剪輯，所以這個擷取的編輯不寫入、也不交出。要編輯，請"
                  "在檔案管理器把這個擷取單獨拷貝到別的資料夾，在那裡編輯拷貝。這裡的檔案都不搬、不改名。",
              "On this disk Vorell cannot compare the name of “" + file +
                  "” with this capture's, so it cannot tell whether they share marks or cuts, and neither writes nor "
                  "hands out this capture's edits. To edit it, copy this capture alone into another folder in the file "
                  "manager and edit the copy there. Nothing here is moved or renamed."};
    case Case::keptUnderTwoNames:
      return {"這個擷取的編輯在兩個內容不一樣的檔案裡：「" + file + "」和「" + second_ +
                  "」，所以不打開。其中一個可能也是別的擷取在讀的，請兩個都留在原處：要打開這一個，把它和其中一個檔案一"
                  "起拷貝到別的資料夾，打開那份拷貝。",
              "This capture's edits are in two files that differ, “" + file + "” and “" + second_ +
                  "”, so it is not opened. Another capture may read one of them, so leave both here: to open this "
                  "one, copy it together with one of the two into another folder and open the copy there."};
    case Case::unverifiedWrite: {
      // Reads first_ directly instead of file, because a missing name has to become words here and
      // not an empty pair of quotation marks.
      const std::string chinese = first_.value_or("這個擷取");
      const std::string english = first_.value_or("this capture");
      return {"「" + chinese +
                  "」的編輯可能已經存入，但尚無法確認。畫面上的編輯仍留著；請確認擷取資料夾可讀取後，再重新選取檢查。",
              "The edits to “" + english +
                  "” may already be stored, but could not be verified. They are kept here. Check that the capture "
                  "folder can be read, then select it again to review."};
    }
    case Case::recoveryRefused:
      // Tested before the kind of media, since this text suits pictures and videos alike. Any
      // other refusal is worded as nothing being left to play or to see, so a further kind of
      // refusal would need its own branch above those.
      if (refusal_ == HidingRecoveryRefusal::cannotCombine) {
        return {
            "兩邊的編輯沒辦法安全地合在一起，所以沒有帶回。另一份可能遮住了這一份看得到的東西，所以這裡的編輯現在不能另"
            "存或交出。要留著就留在這裡；不要了，換到別的擷取時選「放掉未存編輯」。",
            std::string("The two copies' edits cannot be put together safely, so they were not brought back.") +
                recoveryTail};
      }
      if (video_) {
        return {
            "兩邊的剪輯合起來，影片就沒有可以播的部分了，所以沒有帶回。另一份可能遮住了這一份看得到的東西，所以這裡的編"
            "輯現在不能另存或交出。要留著就留在這支；不要了，換到別的擷取時選「放掉未存編輯」。",
            std::string("Together, the two copies' cuts would leave nothing to play, so they were not brought "
                        "back.") +
                recoveryTail};
      }
      return {
          "兩邊的裁切沒有重疊的地方，合起來什麼都看不到，所以沒有帶回。另一份可能遮住了這一份看得到的東西，所以這裡的編"
          "輯現在不能另存或交出。要留著就留在這張；不要了，換到別的擷取時選「放掉未存編輯」。",
          std::string("The two copies' crops do not overlap, so together nothing would be left to see, and they "
                      "were not brought back.") +
              recoveryTail};
    case Case::unreadableImage:
      return {"無法開啟這張圖片", "This picture cannot be opened"};
    case Case::notAReadableVideo:
      return {"這不是 Vorell 能讀的影片（MP4 或 QuickTime）", "This is not a video Vorell reads (MP4 or QuickTime)"};
    case Case::cannotCompose:
      return {"這張圖無法和標註合成", "The picture could not be put together with its marks"};
    case Case::changedElsewhere:
      return {"這個擷取的檔案在別處被改過，照現在的樣子打開了",
              "This capture's files were changed elsewhere, so it is opened as they now are"};
    // The editing code also shows this text when the sidecar no longer matches the kept snapshot
    // and when a write does not read back as written, so its wording has to suit those moments as
    // well as a hand-out.
    case Case::inConflict:
      return {
          "兩邊的編輯不一樣，這裡又有未存編輯，所以目前不能交出或覆寫。請重新選取這個擷取，檢視能否帶回兩邊的編輯；無法"
          "安全帶回時，先留在這裡。",
          "The two copies differ and this one has unsaved edits, so it cannot be handed out or written over. "
          "Select this capture again to review whether both copies' edits can be recovered; otherwise stay here "
          "to keep your work."};
    case Case::temporarilyUnavailable:
      return {"暫時無法檢查擷取資料夾。畫面和未存編輯都留著。請確認資料夾可讀取，再試一次。",
              "The capture folder cannot be checked yet. The view and unsaved edits are kept here. Check that the "
              "folder can be read, then try again."};
    case Case::sourceUnavailable:
      return {
          "找不到或無法讀取原始擷取。請在檔案管理器找回原檔或檢查權限，再重新開啟。",
          "The original capture cannot be found or read. Locate it in the file manager or check its permissions, then "
          "reopen it."};
    case Case::uncertainEdits:
      return {"擷取和編輯檔無法配對。請在檔案管理器檢查名稱，再重新開啟。",
              "The capture and its edits cannot be paired. Check their names in the file manager, then reopen."};
    // afterInspection gives this error for an outdated inspection too, not just for unsaved edits.
    case Case::unkeptChanges:
      return {"這份編輯只留在畫面上。請另存一份、放掉未存編輯，或留在這張。",
              "This edit is held only here. Save a copy, discard the unsaved edits, or stay here."};
    case Case::mediaChanged:
      return {"原始擷取的內容已改變。未存編輯仍留在這裡，沒有帶到新的畫面上。請找回原檔，再重新選取。",
              "The original capture's contents changed. Unsaved edits stay here and were not applied to the new "
              "media. Restore the original file, then select it again."};
    case Case::sharedEdits:
      return {
          "唯讀：這裡有另一個擷取和這個擷取共用標註或剪輯。要編輯，請把這個擷取單獨拷貝到別的資料夾，在那裡編輯拷貝。這"
          "裡的檔案都不搬、不改名。",
          "Read-only: another capture here shares this capture's marks or cuts. To edit, copy this capture alone "
          "into another folder and edit the copy there. Nothing here is moved or renamed."};
  }
  // Reached only by a value outside the listed cases, since each of them returns; both texts are
  // then empty.
  return {};
}

// Both sentences are built and one is chosen, so a caller can ask for a language other than the
// current one.
std::string EditorError::errorDescription(InterfaceLanguage language) const {
  const Texts pair = texts();
  return phrase(pair.traditionalChinese, pair.english, language);
}

// Reads the interface language at each call. A caller that stores the result, as settleFailure
// does in savingFailure_, keeps the wording of that moment.
std::string EditorError::errorDescription() const {
  return errorDescription(currentInterfaceLanguage());
}

}  // namespace Vorell
