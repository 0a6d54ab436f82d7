/*
 * Pins down what EditorError says and when two errors are equal. A table compares complete English
 * and Traditional Chinese texts for chosen errors, and a loop over a wider list checks that both
 * texts exist and do not name another desktop's file manager. The last test covers equality, on
 * which the document opening tests rely when they compare an expected error with the one they got.
 */
#include "VorellCore/Document/EditorError.h"
#include "tests/Support/CaseName.h"

#include <gtest/gtest.h>

using namespace Vorell;

namespace {

// One error with its complete text in both languages. A change of wording, punctuation or spacing
// in EditorError has to be repeated here, because the comparison is exact.
struct TextCase {
  const char* name;
  // Built with its payload, since file names, sizes and the video flag can change the text.
  EditorError error;
  const char* english;
  const char* traditionalChinese;
};

class EditorErrorText : public ::testing::TestWithParam<TextCase> {};

// Asks the same error object for both languages and compares each answer as a whole string, so a
// payload put in the wrong place is caught as well as a wrong word.
TEST_P(EditorErrorText, IsWordedForThisDesktopInBothLanguages) {
  const auto& row = GetParam();

  const auto english = row.error.errorDescription(InterfaceLanguage::english);
  const auto chinese = row.error.errorDescription(InterfaceLanguage::traditionalChinese);

  // Both checks are non-fatal, so a wrong English text does not hide a wrong Chinese one.
  EXPECT_EQ(english, row.english);
  EXPECT_EQ(chinese, row.traditionalChinese);
}

// Adjacent literals join with nothing between them, so a break may fall inside a file name, as in
// "a.vorell." followed by "json", and English pieces carry their own space at the break. The rows
// concentrate on texts that depend on the payload: 20000 is written without a separator, a missing
// name becomes “this capture”, and leavesNothing speaks of cuts for a video (true) but of crops
// for a picture (false).
INSTANTIATE_TEST_SUITE_P(
    Cases, EditorErrorText,
    ::testing::Values(
        TextCase{"tooLargeWritesBothSizesWithoutGrouping", EditorError::tooLarge(20000, 15000),
                 "This picture is too large for Vorell to open (20000 × 15000 pixels)",
                 "這張圖片太大，Vorell 打不開（20000 × 15000 像素）"},
        TextCase{
            "unreadableMarksNamesTheFile", EditorError::unreadableMarks("a.vorell.json"),
            "The marks kept beside it (a.vorell.json) cannot be read, so the picture is not shown without them. "
            "That file is left as it is; move it away to open the picture without them",
            "旁邊的標註檔（a.vorell."
            "json）讀不出來，所以不在沒有標註的情況下顯示這張圖。那個檔案原樣留著；把它移走，就能打開沒有標註的圖"},
        TextCase{"nameCannotBeComparedSpeaksOfTheFileManager", EditorError::nameCannotBeCompared("B.png"),
                 "On this disk Vorell cannot compare the name of “B.png” with this capture's, so it cannot tell "
                 "whether they share marks or cuts, and neither writes nor hands out this capture's edits. To edit "
                 "it, copy this capture alone into another folder in the file manager and edit the copy there. "
                 "Nothing here is moved or renamed.",
                 "在這個磁碟上，Vorell "
                 "無法拿「B."
                 "png」的名稱和這個擷取比對，分不出它們是否共用標註或剪輯，所以這個擷取的編輯不寫入、也不交出。要編輯，"
                 "請在檔案管理器把這個擷取單獨拷貝到別的資料夾，在那裡編輯拷貝。這裡的檔案都不搬、不改名。"},
        TextCase{"ownNameNotTextSaysToRenameTheFile", EditorError::ownNameNotText("shot\xEF\xBF\xBD.png"),
                 "The marks of “shot\xEF\xBF\xBD.png” cannot be kept: its name is not valid text, so Vorell cannot "
                 "be sure where its marks belong. Rename the file, then open it again.",
                 "無法保存「shot\xEF\xBF\xBD.png」的標註：它的檔名不是有效的文字，Vorell "
                 "無法確定標註該存在哪裡。請把檔案改名後再打開。"},
        TextCase{"keptUnderTwoNamesKeepsTheirOrder", EditorError::keptUnderTwoNames("a.vorell.json", "a.json"),
                 "This capture's edits are in two files that differ, “a.vorell.json” and “a.json”, so it is not "
                 "opened. Another capture may read one of them, so leave both here: to open this one, copy it "
                 "together with one of the two into another folder and open the copy there.",
                 "這個擷取的編輯在兩個內容不一樣的檔案裡：「a.vorell.json」和「a."
                 "json」，所以不打開。其中一個可能也是別的擷取在讀的，請兩個都留在原處：要打開這一個，把它和其中一個檔"
                 "案一起拷貝到別的資料夾，打開那份拷貝。"},
        TextCase{"unverifiedWriteWithoutANameSpeaksOfThisCapture", EditorError::unverifiedWrite(std::nullopt),
                 "The edits to “this capture” may already be stored, but could not be verified. They are kept here. "
                 "Check that the capture folder can be read, then select it again to review.",
                 "「這個擷取」的編輯可能已經存入，但尚無法確認。畫面上的編輯仍留著；請確認擷取資料夾可讀取後，再重新選"
                 "取檢查。"},
        TextCase{"recoveryCannotCombineIsTheSameForVideos",
                 EditorError::recoveryRefused(HidingRecoveryRefusal::cannotCombine, true),
                 "The two copies' edits cannot be put together safely, so they were not brought back. The other "
                 "copy may hide what this one shows, so your edits here cannot be saved or handed out now. Stay here "
                 "to keep them, or choose Discard Unsaved Edits when you move to another capture.",
                 "兩邊的編輯沒辦法安全地合在一起，所以沒有帶回。另一份可能遮住了這一份看得到的東西，所以這裡的編輯現在"
                 "不能另存或交出。要留著就留在這裡；不要了，換到別的擷取時選「放掉未存編輯」。"},
        TextCase{"recoveryLeavesNothingOfAVideo",
                 EditorError::recoveryRefused(HidingRecoveryRefusal::leavesNothing, true),
                 "Together, the two copies' cuts would leave nothing to play, so they were not brought back. The "
                 "other copy may hide what this one shows, so your edits here cannot be saved or handed out now. "
                 "Stay here to keep them, or choose Discard Unsaved Edits when you move to another capture.",
                 "兩邊的剪輯合起來，影片就沒有可以播的部分了，所以沒有帶回。另一份可能遮住了這一份看得到的東西，所以這"
                 "裡的編輯現在不能另存或交出。要留著就留在這支；不要了，換到別的擷取時選「放掉未存編輯」。"},
        TextCase{"recoveryLeavesNothingOfAPicture",
                 EditorError::recoveryRefused(HidingRecoveryRefusal::leavesNothing, false),
                 "The two copies' crops do not overlap, so together nothing would be left to see, and they were not "
                 "brought back. The other copy may hide what this one shows, so your edits here cannot be saved or "
                 "handed out now. Stay here to keep them, or choose Discard Unsaved Edits when you move to another "
                 "capture.",
                 "兩邊的裁切沒有重疊的地方，合起來什麼都看不到，所以沒有帶回。另一份可能遮住了這一份看得到的東西，所以"
                 "這裡的編輯現在不能另存或交出。要留著就留在這張；不要了，換到別的擷取時選「放掉未存編輯」。"},
        TextCase{"sourceUnavailable", EditorError::sourceUnavailable(),
                 "The original capture cannot be found or read. Locate it in the file manager or check its "
                 "permissions, then reopen it.",
                 "找不到或無法讀取原始擷取。請在檔案管理器找回原檔或檢查權限，再重新開啟。"},
        TextCase{"uncertainEdits", EditorError::uncertainEdits(),
                 "The capture and its edits cannot be paired. Check their names in the file manager, then reopen.",
                 "擷取和編輯檔無法配對。請在檔案管理器檢查名稱，再重新開啟。"},
        TextCase{"unkeptChanges", EditorError::unkeptChanges(),
                 "This edit is held only here. Save a copy, discard the unsaved edits, or stay here.",
                 "這份編輯只留在畫面上。請另存一份、放掉未存編輯，或留在這張。"},
        TextCase{"changedElsewhere", EditorError::changedElsewhere(),
                 "This capture's files were changed elsewhere, so it is opened as they now are",
                 "這個擷取的檔案在別處被改過，照現在的樣子打開了"}),
    VorellTest::CaseName{});

// Checks general rules on errors whose wording the table does not spell out, such as inConflict
// and cannotCompose, along with those it does.
TEST(EditorError, EveryCaseHasBothTextsAndNoOtherDesktopWords) {
  // The list is kept by hand: a new kind of error is not checked until it is added here. The
  // payloads are short fillers that cannot bring the searched word into a text themselves.
  // recoveryRefused stands here once, with cannotCombine; its leavesNothing wordings are compared
  // in the table.
  const EditorError all[] = {
      EditorError::tooLarge(1, 2),
      EditorError::unreadableMarks("f"),
      EditorError::marksBeyondThisVersion("f"),
      EditorError::unreadableEdits("f"),
      EditorError::editsBeyondThisVersion("f"),
      EditorError::nameCannotBeCompared("f"),
      EditorError::ownNameNotText("f"),
      EditorError::keptUnderTwoNames("f", "g"),
      EditorError::unverifiedWrite("f"),
      EditorError::recoveryRefused(HidingRecoveryRefusal::cannotCombine, false),
      EditorError::unreadableImage(),
      EditorError::cannotCompose(),
      EditorError::changedElsewhere(),
      EditorError::inConflict(),
      EditorError::temporarilyUnavailable(),
      EditorError::sourceUnavailable(),
      EditorError::uncertainEdits(),
      EditorError::unkeptChanges(),
      EditorError::mediaChanged(),
      EditorError::sharedEdits(),
      EditorError::notAReadableVideo(),
  };

  // Expectations do not stop the loop, so one run reports the faults of the whole list.
  for (const auto& error : all) {
    // Holds both languages at once, whereas errorDescription picks one of them.
    const auto texts = error.texts();
    // The loop has no row names, so the number of the kind tells which error failed.
    EXPECT_FALSE(texts.english.empty()) << static_cast<int>(error.kind());
    EXPECT_FALSE(texts.traditionalChinese.empty()) << static_cast<int>(error.kind());
    // Finder is the file manager of macOS, while these texts speak of “the file manager”. The
    // search is case-sensitive, and npos means the word is absent.
    EXPECT_EQ(error.errorDescription(InterfaceLanguage::english).find("Finder"), std::string::npos);
    // Searched in Latin letters here too, since the Chinese texts keep names such as Vorell in
    // that script.
    EXPECT_EQ(error.errorDescription(InterfaceLanguage::traditionalChinese).find("Finder"), std::string::npos);
  }
}

// Equality has to cover the payload, or the opening tests could not tell 16385 × 16384 from 16384
// × 16385, or one sidecar's name from another's.
TEST(EditorError, EqualOnlyWithTheSameCaseAndPayload) {
  // Two separately built errors are equal, so the contents count and not the object.
  EXPECT_EQ(EditorError::keptUnderTwoNames("a", "b"), EditorError::keptUnderTwoNames("a", "b"));
  // The order of the names matters because the text lists them in that order.
  EXPECT_NE(EditorError::keptUnderTwoNames("a", "b"), EditorError::keptUnderTwoNames("b", "a"));
  // Width and height are compared each in its own place: the same two numbers swapped make a
  // different error.
  EXPECT_NE(EditorError::tooLarge(1, 2), EditorError::tooLarge(2, 1));
  // The same file name under two kinds, so the payload alone does not make errors equal.
  EXPECT_NE(EditorError::unreadableMarks("a"), EditorError::marksBeyondThisVersion("a"));
  // The refusal is the same and only the video flag differs. It must count, because it chooses
  // between the text about cuts and the one about crops.
  EXPECT_NE(EditorError::recoveryRefused(HidingRecoveryRefusal::leavesNothing, true),
            EditorError::recoveryRefused(HidingRecoveryRefusal::leavesNothing, false));
}

}  // namespace
