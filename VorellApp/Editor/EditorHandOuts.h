#pragma once

#include "VorellApp/Editor/EditorTextReading.h"
#include "VorellCore/Document/EditorDocument.h"
#include "VorellCore/Document/PictureCopy.h"

#include <QObject>

#include <filesystem>
#include <memory>
#include <variant>

namespace Vorell {

class EditorWindowController;

// What the editor window hands out of the capture on show: the picture copied with its marks,
// a copy saved elsewhere, the capture shown in the file manager, a video file put on the
// clipboard, and the text read off the picture. Every hand-out first settles the text being
// typed and the files changed elsewhere, and stops when the capture on show changed meanwhile.
// Main thread only.
class EditorHandOuts : public QObject {
public:
  explicit EditorHandOuts(EditorWindowController& window);
  ~EditorHandOuts() override;

  // Whether the picture on show may be handed out now: the text being typed is committed first,
  // and a capture reopened meanwhile, or another one on show, stops the hand-out.
  bool settleBeforeHandout();
  bool preparingPictureHandout() const { return preparingPictureHandout_; }
  // The picture on show flattened with its marks and crop, with its size in points.
  std::variant<PictureCopy::Representation, EditorError> pictureRepresentation();
  // Copies the picture with its marks, and the selected marks beside it on the same content;
  // `announce` tells the user it was copied.
  void copyPicture(bool announce);
  // Saves a copy of the document, which must still be the one on show, at the destination;
  // true when the copy was written. Every outcome is told.
  bool saveCopy(const std::shared_ptr<EditorDocument>& document, const std::filesystem::path& destination);
  // Asks where a copy of the picture goes, through the recovery interaction's panel, and saves
  // it there.
  void chooseExport();
  // Selects the capture on show in the file manager; nothing without one.
  void revealCapture();
  // Puts the video file on show on the clipboard, as the video workbench chooses it.
  void copyVideoFile();
  void copyVideoFileToPasteboard(const std::filesystem::path& file);
  // Reads the text of the picture on show, unless a reading runs.
  void readText();
  bool isReadingText() const { return isReadingText_; }

  // How text is read and shown; replaceable as a whole.
  EditorTextReading textReading = EditorTextReading::standard();

private:
  // Reads the text of the video's frame at the playhead.
  void readFrameText();

  EditorWindowController& window_;
  bool preparingPictureHandout_ = false;
  bool isReadingText_ = false;
};

}  // namespace Vorell
