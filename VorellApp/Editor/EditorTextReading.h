#pragma once

#include "VorellApp/Text/TextResults.h"
#include "VorellCore/Document/EditorDocument.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace Vorell {

// How the editor reads the text of what it shows and hands it to the user: two replaceable
// steps, so that tests and developer runs can give their own.
struct EditorTextReading {
  using Recognized = TextResults::Recognized;

  // Reads the text of a picture; `done` runs once, later, on the main thread.
  std::function<void(const QImage& picture, std::function<void(Recognized)> done)> recognize;
  // Puts the text read before the user.
  std::function<void(const QString& text)> present;

  // The text capture's reader in the interface language's recognition languages; the text is
  // copied and shown in the recognised-text window.
  static EditorTextReading standard();

  // What one reading of a picture asks of the window that started it.
  struct PictureHooks {
    // The document the window shows now; the text is shown only while it is the one read.
    std::function<std::shared_ptr<EditorDocument>()> documentOnShow;
    // The window's answer to files changed elsewhere, in conflict or unavailable; false when
    // the error is none of those, and the failure is then told as such.
    std::function<bool(const EditorError& error)> standingError;
    // Runs once at the end, however the reading went.
    std::function<void()> ended;
  };

  // Reads the text of the picture as the user sees it: inside the crop, with only the marks
  // that hide drawn over it. The edit and the files are taken first and proved unchanged once
  // the reader answered; a change in between keeps the text from being shown. The working
  // notice the window put up is replaced or hidden.
  void readPicture(const std::shared_ptr<EditorDocument>& document, PictureHooks hooks) const;

  // What one reading of a video's frame asks of the window that started it.
  struct FrameHooks {
    // The frame at the playhead; none when the video gives none, else the picture, or why there
    // is none (an editor error, or the text of another failure).
    using Frame = std::variant<std::optional<QImage>, EditorError, std::string>;
    std::function<void(std::function<void(Frame)>)> frame;
    // Whether the video read is still on show, unchanged; why not otherwise.
    std::function<std::optional<EditorError>()> unchanged;
    std::function<bool(const EditorError& error)> standingError;
    std::function<void()> ended;
  };

  // Reads the text of the frame of the video on show at the playhead. A video that gives no
  // frame ends the reading quietly; a change while it is read keeps the text from being shown.
  void readFrame(FrameHooks hooks) const;
};

}  // namespace Vorell
