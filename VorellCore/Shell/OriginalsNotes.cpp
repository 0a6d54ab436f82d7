/*
 * Chooses the note shown when captures are revealed in the file manager, where the files lack the
 * edits made in the program. For a single file it weighs the edits stored beside it and those in
 * open windows, as a picture and as a video, and words the note after the greater difference. For
 * a folder it only asks whether there are edits at all. No value means there is nothing to tell.
 */
#include "VorellCore/Shell/OriginalsNotes.h"

#include "VorellCore/Document/OpenCaptures.h"
#include "VorellCore/Marks/AnnotationStorageFiles.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Sidecars/CaptureStore.h"
#include "VorellCore/Sidecars/OriginalFile.h"
#include "VorellCore/Video/VideoEditStore.h"

#include <algorithm>
#include <vector>

namespace Vorell {

namespace {

using Kind = CaptureItem::Kind;
using Difference = OriginalFile::Difference;

// Any kind but video gets the picture's wording. The commands are quoted by name, so the text has
// to follow if the editor's labels change.
QString editedNote(Kind kind) {
  if (kind == Kind::video) {
    return phrased(
        u"檔案管理器裡是原本的影片，不含在 Vorell "
        u"裡的編輯。要分享編輯後的樣子，請在編輯器裡用「拷貝檔案」或「另存為…」。",
        u"In the file manager is the original video, without the edits made in Vorell. To share it as edited, use Copy "
        "File or Save As… in the editor.");
  }
  return phrased(
      u"檔案管理器裡是原圖，不含在 Vorell 裡的編輯。要分享編輯後的樣子，請在編輯器裡用「複製」或「另存為…」。",
      u"In the file manager is the original picture, without the edits made in Vorell. To share it as edited, use Copy "
      "or Save As… in the editor.");
}

// Says "may" because edits that can't be read can't be described either.
QString unreadableNote(Kind kind) {
  if (kind == Kind::video) {
    return phrased(u"檔案管理器裡是原本的影片。旁邊存的編輯，這一版的 Vorell 讀不出來，可能拿掉了其中幾段或聲音。",
                   u"In the file manager is the original video. This version of Vorell cannot read the edits kept "
                   u"beside it, which "
                   "may leave out parts of it or its sound.");
  }
  return phrased(u"檔案管理器裡是原圖。旁邊存的編輯，這一版的 Vorell 讀不出來，可能遮著圖裡的東西。",
                 u"In the file manager is the original picture. This version of Vorell cannot read the edits kept "
                 u"beside it, which "
                 "may hide parts of it.");
}

}  // namespace

std::optional<QString> finderOriginalsNote(const std::filesystem::path& capture) {
  // Fetched once, so that both tests below judge the same list of open captures.
  const std::vector<OpenCapture> opens = OpenCaptures::shared().capturesOf(capture);
  auto isOpenAs = [&opens](Kind kind) {
    return std::any_of(opens.begin(), opens.end(), [kind](const OpenCapture& open) { return open.kind == kind; });
  };
  // Looks only at windows open as this kind: edits in a window showing the file as a video say
  // nothing of it as a picture.
  auto showsEditsAs = [&opens](Kind kind) {
    return std::any_of(opens.begin(), opens.end(),
                       [kind](const OpenCapture& open) { return open.kind == kind && open.isEdited; });
  };

  const OriginalFile::EditsReaders readers{AnnotationStorage::holdsEdits, VideoEditStore::holdsEdits};
  // Anything not recognised as a video is treated as a picture, so there is always one kind to
  // examine.
  const Kind byName = CaptureStore::kindOf(capture) == Kind::video ? Kind::video : Kind::image;
  std::optional<Kind> chosen;
  Difference chosenDifference = Difference::none;
  // Pictures first, so that between equals the picture wins unless only the video is open.
  for (Kind kind : {Kind::image, Kind::video}) {
    // The kind the name suggests always passes, which guarantees that chosen is set after the loop
    // and can be dereferenced below. The other kind counts only while a window has the file open
    // as such.
    if (kind != byName && !isOpenAs(kind)) continue;
    const Difference difference = OriginalFile::difference(capture, kind, showsEditsAs(kind), readers);
    // Compares the enumerators by value, so reordering Difference would change which note wins.
    const bool greater = static_cast<int>(difference) > static_cast<int>(chosenDifference);
    // Suppose a file named as a picture is open only as a video, and both kinds come out as
    // edited. The picture is chosen first, then the video ties with it and takes over, because it
    // is the one the user has open.
    const bool preferredTie = chosen && difference == chosenDifference && isOpenAs(kind) && !isOpenAs(*chosen);
    if (!chosen || greater || preferredTie) {
      chosen = kind;
      chosenDifference = difference;
    }
  }
  switch (chosenDifference) {
    case Difference::none:
      return std::nullopt;
    case Difference::edited:
      return editedNote(*chosen);
    case Difference::unknownToThisVersion:
      return unreadableNote(*chosen);
  }
  return std::nullopt;
}

std::optional<QString> finderFolderNote(const std::filesystem::path& folder) {
  // Either source is enough: edits stored in the folder, or edits in an open window that may not
  // have been stored yet.
  if (!OriginalFile::folderHasEdits(folder) && !OpenCaptures::shared().anyEditedInFolder(folder)) return std::nullopt;
  return phrased(
      u"檔案管理器裡是原本的檔案。在 Vorell 裡做的編輯都不在這些檔案裡：遮住的東西在這裡還看得到、聽得到。",
      u"In the file manager are the original files. Any edits made in Vorell are not in them: whatever was hidden can "
      "still be seen or heard.");
}

QString folderNotOpenedText() {
  return phrased(u"無法在檔案管理器開啟這個資料夾", u"The folder could not be opened in the file manager");
}

}  // namespace Vorell
