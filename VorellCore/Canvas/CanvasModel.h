#pragma once

#include "VorellCore/Canvas/CanvasCursor.h"
#include "VorellCore/Canvas/CanvasDocument.h"
#include "VorellCore/Canvas/CanvasHost.h"
#include "VorellCore/Canvas/CanvasTool.h"
#include "VorellCore/Canvas/MarksPasteboard.h"
#include "VorellCore/Marks/Annotation.h"
#include "VorellCore/Marks/AnnotationStyle.h"
#include "VorellCore/Marks/Cropping.h"
#include "VorellCore/Marks/PictureEdit.h"

#include <QByteArray>
#include <QPointF>
#include <QUuid>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <variant>
#include <vector>

namespace Vorell {

// The picture canvas without its window: the marks on show, the tool, the selection, the style
// of new marks, the crop frame and the pointer gestures over one document. Coordinates are
// picture points, y downwards. Every change is handed to the document as one whole edit when a
// gesture ends; the owner calls reloadMarks when the document changed. Main thread only.
class CanvasModel {
public:
  using Tool = CanvasTool;
  using Marks = std::vector<SharedAnnotation>;
  using IDs = std::set<QUuid>;

  // Reaches in screen points, divided by the magnification when used.
  static constexpr double handleReach = 7;
  static constexpr double markReach = 6;
  static constexpr double eraserReach = 8;
  static constexpr double cropHandleReach = 10;
  static constexpr double moveThreshold = 3;
  static constexpr double penStep = 1;
  // Sizes in picture points.
  static constexpr double smallestNewMark = 4;
  static constexpr double smallestCropFrame = 8;

  // One pointer event: where it is on the picture and in the window, the keys held and, for a
  // press, how many clicks it counts.
  struct Pointer {
    PicturePoint point;
    QPointF windowPosition;
    bool shift = false;
    bool command = false;
    int clickCount = 1;
  };

  // The gesture under way.
  struct Creating {
    PicturePoint from;
  };
  struct Moving {
    PicturePoint from;
    Marks original;
  };
  struct Resizing {
    Annotation::Handle handle;
    Marks original;
  };
  struct Panning {
    QPointF from;
    QPointF view;
  };
  struct CropResizing {
    Cropping::Handle handle;
  };
  struct CropMoving {
    PicturePoint from;
    PictureRect original;
  };
  struct CropDrawing {
    PicturePoint from;
    PictureRect original;
  };
  struct Erasing {};
  using Drag = std::variant<Creating, Moving, Resizing, Panning, CropResizing, CropMoving, CropDrawing, Erasing>;

  // The keys the canvas acts on itself.
  enum class Key { returnKey, keypadEnter, escape, space, deleteBackward, deleteForward, other };
  // The edit commands, as menus name them.
  enum class Action { cut, copy, paste, deleteSelection, duplicate, selectAll, undo, redo, exportImage };

  // The last marks copied in this process: the clipboard's count right after the copy and the
  // document they came from.
  struct LastCopy {
    std::int64_t changeCount = 0;
    std::filesystem::path url;
  };

  // What a window carries across a rebuild of its canvas.
  struct EditingState {
    Tool tool = Tool::select;
    AnnotationStyle style;
    Annotation::Hiding hiding = Annotation::Hiding::blur;
    IDs selectedIDs;
    PictureRect cropFrame;
    Tool toolBeforeCrop = Tool::select;
    std::optional<PictureRect> cropOnEntry;
    std::shared_ptr<CanvasDocument> source;
    PictureEdit edit;
    // Taken only with the crop tool active.
    std::optional<QByteArray> pixelDigest;
  };

  // The host may be none (nothing around the canvas); it must outlive the model otherwise.
  explicit CanvasModel(std::shared_ptr<CanvasDocument> document, CanvasHost* host = nullptr);
  CanvasModel(const CanvasModel&) = delete;
  CanvasModel& operator=(const CanvasModel&) = delete;

  CanvasDocument& document() const { return *document_; }
  const std::shared_ptr<CanvasDocument>& sharedDocument() const { return document_; }
  void setHost(CanvasHost* host);
  // The size of one screen point in picture points.
  double unit() const;

  std::function<void()> onSelectionChange;
  std::function<void()> onCopy;
  std::function<void()> onExport;
  std::function<void()> onToolChange;
  std::function<void()> onRefused;
  std::function<void()> onCropFrameChange;

  Tool tool() const { return tool_; }
  void setTool(Tool tool);
  Annotation::Hiding hiding() const { return hiding_; }
  void setHiding(Annotation::Hiding hiding);
  bool isLocked() const { return isLocked_; }
  void setLocked(bool locked);
  const AnnotationStyle& style() const { return style_; }
  void setStyle(const AnnotationStyle& style);
  const IDs& selectedIDs() const { return selectedIDs_; }
  void setSelectedIDs(IDs ids);
  bool isSketching() const { return isSketching_; }
  void setSketching(bool sketching) { isSketching_ = sketching; }

  const Marks& shown() const { return shown_; }
  const std::optional<Annotation>& draft() const { return draft_; }
  const PictureRect& cropFrame() const { return cropFrame_; }
  Tool toolBeforeCrop() const { return toolBeforeCrop_; }
  const std::optional<PictureRect>& cropOnEntry() const { return cropOnEntry_; }
  const std::optional<Drag>& drag() const { return drag_; }
  bool spaceIsDown() const { return spaceIsDown_; }
  const std::optional<Annotation>& pressedText() const { return pressedText_; }
  const std::optional<QUuid>& editedTextID() const { return editedTextID_; }
  PicturePoint textOrigin() const { return textOrigin_; }
  double textFontSize() const { return textFontSize_; }
  bool isEditingText() const { return textEditorOpen_; }

  // The whole picture in points.
  PictureRect pictureRect() const;

  // Operations for the owners.
  void chooseHiding(Annotation::Hiding hiding);
  void reloadMarks();
  void applyColor(const RGBAColor& color);
  void applyLineWidth(double lineWidth);
  void applyArrowHeads(ArrowHeads heads);
  void applyDashed(bool dashed);
  void applyFontSize(double fontSize);
  Marks selectedAnnotations() const;
  std::optional<Annotation> singleSelectedAnnotation() const;
  bool selectionIsAllHiding() const;
  bool selectionIsAllSteps() const;
  void clearSelection();
  EditingState editingState() const;
  void restoreEditingState(const EditingState& state);
  bool canRestore(const EditingState& state) const;
  void endCropping(bool restore);
  void keepWholePicture();

  // Hit tests.
  std::optional<Annotation::Handle> handleAt(const Annotation& mark, PicturePoint point) const;
  std::optional<Annotation> markAt(PicturePoint point) const;
  bool isInsideCropFrame(PicturePoint point) const;

  // Pointer gestures: the main button's press, drags and release, and the other button's.
  void press(const Pointer& pointer);
  void dragTo(const Pointer& pointer);
  void release(const Pointer& pointer);
  void otherPress(const Pointer& pointer);
  void otherDragTo(const Pointer& pointer);
  void otherRelease(const Pointer& pointer);
  void eraseAt(PicturePoint point);
  void finishGesture();

  // In-place text.
  void beginTextEditing(const QString& text, const AnnotationStyle& style, PicturePoint origin);
  void editTextMark(const Annotation& mark);
  void styleTextEditor(const AnnotationStyle& style);
  void commitTextEditing();
  void closeTextEditor();
  // A text mark holds one line: every line break becomes a blank, and blanks at the ends go.
  static QString oneLine(const QString& text);

  // Keys: true when the canvas used the key, false when it goes on to others.
  bool keyPress(Key key, bool autoRepeat);
  bool keyRelease(Key key);

  // Where marks are copied to and pasted from; none leaves cut and paste without a clipboard.
  MarksPasteboard* pasteboard() const { return pasteboard_; }
  void setPasteboard(MarksPasteboard* pasteboard) { pasteboard_ = pasteboard; }
  int pastes() const { return pastes_; }
  std::int64_t pastesCounted() const { return pastesCounted_; }
  static std::optional<LastCopy>& lastCopy();

  // The edit commands.
  bool isEnabled(Action action) const;
  void cut();
  void copy();
  void paste();
  void deleteSelection();
  void duplicateSelection();
  void selectAll();
  void undo();
  void redo();
  void exportImage();
  // Adds the selected marks to the clipboard's contents; false when nothing got there.
  bool copySelection(MarksPasteboard& pasteboard);
  // Adds copies of the marks under new ids, shifted by the offset on both axes, and selects them.
  void addCopies(const Marks& marks, double offset);
  // The part of the picture on show in any copy: the crop, else the whole picture.
  PictureRect visiblePicture() const;
  bool hasTypedText() const;

  // The cursor for the pointer at a point, and the tool's own over empty picture.
  CanvasCursor cursorAt(PicturePoint point) const;
  CanvasCursor baseCursor() const;

  // The picture's pixels as SHA-256 over premultiplied RGBA in sRGB; none when no bitmap can be made.
  static std::optional<QByteArray> pictureDigest(const QImage& picture);

private:
  void apply(const Marks& marks);
  void apply(const Marks& marks, const std::optional<PictureRect>& crop);
  void redraw();
  // Redraws where marks were and are now, with their selection handles.
  void redrawAround(const PictureRect& part);
  void startCropping(Tool previous);
  template <typename Change>
  void restyleSelection(Change change);
  void beginPanning(const Pointer& pointer);
  void panTo(QPointF windowPosition);
  void pressOnEmptyPicture(const Pointer& pointer, bool editorWasOpen);
  void releaseCrop();

  std::shared_ptr<CanvasDocument> document_;
  CanvasHost* host_;
  Tool tool_ = Tool::select;
  Annotation::Hiding hiding_ = Annotation::Hiding::blur;
  bool isLocked_ = false;
  AnnotationStyle style_ = AnnotationStyle::standard();
  IDs selectedIDs_;
  Marks shown_;
  std::optional<Annotation> draft_;
  PictureRect cropFrame_;
  Tool toolBeforeCrop_ = Tool::select;
  std::optional<PictureRect> cropOnEntry_;
  std::optional<Drag> drag_;
  bool spaceIsDown_ = false;
  bool textEditorOpen_ = false;
  std::optional<Annotation> pressedText_;
  std::optional<QUuid> editedTextID_;
  PicturePoint textOrigin_;
  double textFontSize_ = AnnotationStyle::standard().fontSize;
  bool isSketching_ = false;
  MarksPasteboard* pasteboard_ = nullptr;
  int pastes_ = 0;
  std::int64_t pastesCounted_ = -1;
};

}  // namespace Vorell
