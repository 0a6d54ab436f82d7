#pragma once

#include "VorellApp/Editor/CanvasView.h"
#include "VorellApp/Editor/PictureFrame.h"
#include "VorellCore/Canvas/CanvasTool.h"
#include "VorellCore/Document/EditorDocument.h"
#include "VorellCore/Document/OpenCaptures.h"
#include "VorellCore/Marks/Annotation.h"
#include "VorellCore/Marks/AnnotationStyle.h"

#include <QPointer>
#include <QSizeF>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace Vorell {

class EditorCanvasDocument;
class VideoWorkbench;

// The capture on show in the editor window: a picture with its document, the canvas that draws
// and edits it and the frame the canvas sits in, all three or none; or a video, held by the
// video workbench. Between captures it keeps the tool, style and hiding the next picture starts
// with. Main thread only.
class EditorShownCapture {
public:
  using Tool = CanvasTool;

  EditorShownCapture();
  ~EditorShownCapture();
  EditorShownCapture(const EditorShownCapture&) = delete;
  EditorShownCapture& operator=(const EditorShownCapture&) = delete;

  const std::shared_ptr<EditorDocument>& document() const { return document_; }
  CanvasView* canvas() const { return canvas_; }
  PictureFrame* pictureFrame() const { return pictureFrame_; }

  // Puts the document on show in a new canvas, with the tool, style and hiding kept, in a new
  // frame showing its crop; the frame is the caller's to place.
  void show(std::shared_ptr<EditorDocument> document);
  // Finishes the text being typed and keeps the canvas's tool (the one before cropping),
  // style and hiding for the next capture.
  void keepChoices();
  // Forgets the capture; the widgets go with the view that holds them.
  void clear();
  // The video workbench of the window, which holds the videos.
  void setVideos(VideoWorkbench* videos) { videos_ = videos; }
  // The URL the video on show was opened with; none while a picture or nothing is on show.
  const std::optional<std::filesystem::path>& videoURL() const { return videoURL_; }
  void showVideo(const std::filesystem::path& url) { videoURL_ = url; }
  // Finishes the text being typed in the canvas, if any.
  void commitTextEditing();

  // The URL the capture was opened with, and where it is now; none for a blank picture.
  std::optional<std::filesystem::path> url() const;
  std::optional<std::filesystem::path> location() const;
  std::optional<FileIdentity> identity() const;
  // How the files stand now; as held when nothing is on show.
  HeldCapture::Standing standing() const;
  // Whether the picture may be edited: not one from a later version, nor one sharing its edits.
  bool takesEdits() const;
  // The picture's size in points, cropped; none when nothing is on show.
  std::optional<QSizeF> pictureSize() const;

  // What the next capture starts with; the canvas's own choices while one is on show.
  Tool tool() const { return tool_; }
  const AnnotationStyle& style() const { return style_; }
  Annotation::Hiding hiding() const { return hiding_; }
  void setChoices(Tool tool, const AnnotationStyle& style, Annotation::Hiding hiding);

  // The answers of the window among the places that show captures.
  std::vector<OpenCapture> openCaptures() const;
  std::optional<HeldThumbnail> heldThumbnail(const std::filesystem::path& url) const;

private:
  std::shared_ptr<EditorDocument> document_;
  VideoWorkbench* videos_ = nullptr;
  std::optional<std::filesystem::path> videoURL_;
  std::shared_ptr<EditorCanvasDocument> canvasDocument_;
  QPointer<CanvasView> canvas_;
  QPointer<PictureFrame> pictureFrame_;
  Tool tool_ = Tool::select;
  AnnotationStyle style_ = AnnotationStyle::standard();
  Annotation::Hiding hiding_ = Annotation::Hiding::blur;
};

}  // namespace Vorell
