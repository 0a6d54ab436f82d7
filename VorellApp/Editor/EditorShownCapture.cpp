/*
 * Holds what the editor window currently shows and answers questions about it, whether it is a
 * picture or a video. A picture lives in the document and canvas held here, while for a video just
 * the URL is kept and the rest is asked of the workbench's session. The queries look at the video
 * URL first, so it decides which kind is on show. keepChoices() must run before the canvas goes,
 * as show() starts the next canvas with what it saved.
 */
#include "VorellApp/Editor/EditorShownCapture.h"

#include "VorellApp/Editor/EditorCanvasDocument.h"
#include "VorellApp/Editor/VideoWorkbench.h"

#include <mutex>

namespace Vorell {

EditorShownCapture::EditorShownCapture() = default;
EditorShownCapture::~EditorShownCapture() = default;

// The document must not be null, since its crop is read below. The video URL is left as it is, and
// url(), location() and standing() would still answer for a video, so clear() has to come first
// when one was on show.
void EditorShownCapture::show(std::shared_ptr<EditorDocument> document) {
  document_ = std::move(document);
  canvasDocument_ = std::make_shared<EditorCanvasDocument>(document_);
  auto* canvas = new CanvasView(canvasDocument_);
  canvas->setObjectName(QStringLiteral("vorell.editor.canvas"));
  canvas_ = canvas;
  CanvasModel& model = canvas->model();
  model.setTool(tool_);
  model.setStyle(style_);
  model.setHiding(hiding_);

  auto* frame = new PictureFrame(canvas);
  frame->setObjectName(QStringLiteral("vorell.editor.pictureFrame"));
  pictureFrame_ = frame;
  if (const auto& crop = document_->crop()) {
    frame->showPart(QRectF(crop->x, crop->y, crop->width, crop->height));
  }
}

void EditorShownCapture::keepChoices() {
  if (!canvas_) return;
  CanvasModel& model = canvas_->model();
  // Typed text is committed first, so that it reaches the model before the canvas is given up.
  model.commitTextEditing();
  // Cropping isn't carried over: with the crop tool active, the tool used before it is kept, and
  // the next picture doesn't open in the middle of a crop.
  tool_ = model.tool() == Tool::crop ? model.toolBeforeCrop() : model.tool();
  style_ = model.style();
  hiding_ = model.hiding();
}

void EditorShownCapture::clear() {
  document_.reset();
  videoURL_.reset();
  canvasDocument_.reset();
  // Resetting these pointers drops the references without deleting the widgets.
  canvas_ = nullptr;
  pictureFrame_ = nullptr;
}

void EditorShownCapture::commitTextEditing() {
  if (canvas_) canvas_->model().commitTextEditing();
}

std::optional<std::filesystem::path> EditorShownCapture::url() const {
  if (videoURL_) return videoURL_;
  if (document_ && !document_->blankSize()) return document_->url();
  return std::nullopt;
}

std::optional<std::filesystem::path> EditorShownCapture::location() const {
  if (videoURL_) {
    const auto* session = videos_ ? videos_->session().get() : nullptr;
    if (!session) return std::nullopt;
    // Falls back on the path the video was opened with when its present place can't be told.
    return session->captureFiles().currentURL().value_or(session->captureFiles().opened());
  }
  if (document_ && !document_->blankSize()) return document_->currentURL();
  return std::nullopt;
}

std::optional<FileIdentity> EditorShownCapture::identity() const {
  if (videoURL_) return videos_ && videos_->session() ? videos_->session()->openedIdentity() : std::nullopt;
  if (document_) return document_->openedIdentity();
  return std::nullopt;
}

HeldCapture::Standing EditorShownCapture::standing() const {
  if (videoURL_) {
    // A video URL without a session counts as held, the same answer as with nothing on show.
    return videos_ && videos_->session() ? videos_->session()->inspect().standing : HeldCapture::Standing::asHeld;
  }
  if (!document_) return HeldCapture::Standing::asHeld;
  return document_->inspect().standing;
}

bool EditorShownCapture::takesEdits() const {
  if (!document_) return true;
  if (document_->isFromLaterVersion()) return false;
  if (const auto& files = document_->captureFiles()) {
    const auto sharing = files->sharingAtOpen();
    if (sharing) {
      // The shared value is read under its own lock, because it can be updated from elsewhere
      // meanwhile.
      std::lock_guard lock(sharing->lock);
      // Only a known false allows edits. An unset value means that sharing hasn't been settled
      // yet, and it refuses just as a known true does.
      if (!sharing->lastKnown.has_value() || *sharing->lastKnown) return false;
    }
  }
  return true;
}

std::optional<QSizeF> EditorShownCapture::pictureSize() const {
  if (!document_) return std::nullopt;
  if (const auto& crop = document_->crop()) return QSizeF(crop->width, crop->height);
  const PictureSize size = document_->size();
  return QSizeF(size.width, size.height);
}

void EditorShownCapture::setChoices(Tool tool, const AnnotationStyle& style, Annotation::Hiding hiding) {
  tool_ = tool;
  style_ = style;
  hiding_ = hiding;
}

std::vector<OpenCapture> EditorShownCapture::openCaptures() const {
  std::vector<OpenCapture> captures = videos_ ? videos_->shelf().openCaptures() : std::vector<OpenCapture>{};
  if (!document_ || document_->blankSize()) return captures;
  std::filesystem::path url = document_->url();
  // A bookmark finds a file that has moved since it was opened. If it can't be resolved, the
  // picture is left out and just the videos are reported.
  if (const auto& bookmark = document_->openedBookmark()) {
    const auto resolved = bookmark->resolve();
    if (!resolved) return captures;
    url = *resolved;
  }
  // Another file may have taken the same path since; with a different identity it isn't the
  // capture on show.
  if (const auto& identity = document_->openedIdentity(); identity && fileIdentity(url) != identity) return captures;
  // Text still being typed isn't in the history yet, so it is asked of the canvas separately.
  const bool edited = !document_->history().current.isEmpty() || (canvas_ && canvas_->model().hasTypedText());
  captures.push_back({url, CaptureItem::Kind::image, edited});
  return captures;
}

std::optional<HeldThumbnail> EditorShownCapture::heldThumbnail(const std::filesystem::path& url) const {
  // With a recorded identity that alone decides, so a renamed file still matches; without one the
  // paths are compared.
  const bool names = document_ && !document_->blankSize() &&
                     (document_->openedIdentity() ? fileIdentity(url) == document_->openedIdentity()
                                                  : isSameFile(document_->currentURL(), url));
  if (!names) return videos_ ? videos_->heldThumbnail(url) : std::nullopt;
  // The document's thumbnail would lack the words still being typed, so none is given out for now.
  if (canvas_ && canvas_->model().hasTypedText()) return HeldThumbnail::blocked();
  return document_->heldThumbnail();
}

}  // namespace Vorell
