#pragma once

#include "VorellApp/Editor/CanvasView.h"
#include "VorellApp/Editor/ChangesElsewhere.h"
#include "VorellApp/Editor/EditorDeparture.h"
#include "VorellApp/Editor/EditorLeaving.h"
#include "VorellApp/Editor/EditorRecoveryInteraction.h"
#include "VorellApp/Editor/EditorTextReading.h"
#include "VorellApp/Editor/PictureFrame.h"
#include "VorellApp/Editor/RecentCapturesStrip.h"
#include "VorellCore/Canvas/CanvasModel.h"
#include "VorellCore/Canvas/CanvasTool.h"
#include "VorellCore/Document/EditorDocument.h"
#include "VorellCore/Document/OpenCaptures.h"
#include "VorellCore/Document/PictureCopy.h"
#include "VorellCore/Marks/Annotation.h"
#include "VorellCore/Marks/AnnotationStyle.h"

#include <QMainWindow>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class QAction;
class QLabel;
class QComboBox;
class QHBoxLayout;
class QPushButton;
class QToolButton;

namespace Vorell {

class CaptureStore;
class ColorRow;
class EditorCanvasDocument;
class EditorVideos;
class EditorZoom;
class GlassButton;
class HidingChoice;

class SettingsStore;
class ZoomingScrollView;

// The editor's top-level window. It forwards the menu's commands, its closing, resizing and
// activation to its controller.
class EditorWindow : public QMainWindow {
  Q_OBJECT

public:
  explicit EditorWindow(class EditorWindowController& controller);
  // Gives up the native window with its drawing buffers, as large as the window and one of
  // them shared with the X server; showing the window makes them anew.
  void releaseScreenBuffers();

public slots:
  void undo();
  void redo();
  void cut();
  void copy();
  void paste();
  void duplicateSelection();
  void deleteSelection();
  void selectAll();
  void exportImage();
  void recognizeText();
  void zoomIn();
  void zoomOut();
  void zoomToActualSize();
  void zoomToFit();
  void showPreviousCapture();
  void showNextCapture();

protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  EditorWindowController& controller_;
  std::optional<QPoint> frameToRestore_;
};

// The application's one editor window: a picture capture on a canvas in the zooming picture
// frame, with the tool bar along the top, the recent captures at the right and the size and
// zoom readout at the bottom left. Its members are spread over several files by subject.
// Main thread only.
class EditorWindowController : public QObject, private RecentCapturesHost {
  Q_OBJECT

public:
  using Tool = CanvasTool;

  // The group of tool-bar style controls on show.
  enum class ToolControls { marking, numbering, hiding, cropping };

  // What a rebuilt window takes over from the window it replaces.
  struct InterfaceState {
    std::optional<CanvasModel::EditingState> canvas;
    Tool tool = Tool::select;
    AnnotationStyle style = AnnotationStyle::standard();
    Annotation::Hiding hiding = Annotation::Hiding::blur;
    double zoom = 1;
    QPointF origin;
  };

  // The failure of putting a capture on show.
  using LoadFailure = KeepingError;

  // The ten tools of the bar, in bar order (the eraser has no button).
  static constexpr std::array<Tool, 10> barTools{Tool::select,  Tool::arrow, Tool::step,      Tool::rectangle,
                                                 Tool::ellipse, Tool::pen,   Tool::highlight, Tool::text,
                                                 Tool::blur,    Tool::crop};
  // The line widths of the width picker, in points.
  static constexpr std::array<double, 3> lineWidths{2, 4, 8};
  // The sizes of the text-size picker, in points.
  static constexpr std::array<double, 8> textSizes{12, 16, 20, 28, 36, 48, 72, 96};
  // The settings-store name the window's frame is kept under.
  static constexpr const char* frameName = "VorellEditorWindow";
  static constexpr double minimumContentHeight = 400;

  // --- Pure rules, exposed for checks ----------------------------------------------------
  // The content size of a window with no saved frame: the visible screen's size (none without
  // a screen) and the picture's size in points (none when no picture is on show).
  static QSizeF defaultContentSize(std::optional<QSizeF> visibleScreen, std::optional<QSizeF> picture);
  // The width picker's entry for a line width: only an exact match selects one.
  static std::optional<int> widthChoiceIndex(double lineWidth);
  // The text-size picker's entry nearest to a font size; a tie goes to the smaller size.
  static int textSizeIndex(double fontSize);
  // Which group of style controls shows, first match winning.
  struct ToolSituation {
    bool hasCanvas = false;
    Tool tool = Tool::select;
    bool locked = false;
    bool selectionAllHiding = false;
    bool selectionAllSteps = false;
  };
  static ToolControls toolControlsFor(const ToolSituation& situation);
  // The picture size readout: "201 × 101 px" for a rectangle in points at a scale.
  static QString readoutText(const QSizeF& points, double scale);
  // The tool's tip in the interface language; the tools of the bar in their order.
  static std::vector<std::pair<Tool, QString>> toolTipList();
  // The three line widths with their names.
  static std::vector<std::pair<double, QString>> lineWidthChoices();

  // --- Construction ------------------------------------------------------------------------
  // Builds the window and loads the capture at the URL (with an open document when given);
  // `failure` tells why nothing could be shown, and then the window is not to be used.
  EditorWindowController(const std::filesystem::path& url, CaptureStore& store, SettingsStore& settings,
                         std::shared_ptr<EditorDocument> document, std::optional<LoadFailure>& failure,
                         std::shared_ptr<EditorVideos> videos = nullptr);
  ~EditorWindowController() override;

  EditorWindow* window() const { return window_; }

  // --- Hooks set by the editor centre ------------------------------------------------------
  std::function<void()> onClose;
  std::function<void()> onShowLibrary;
  std::function<void()> onNeedsRecovery;
  std::function<void()> onQuitWaiting;
  std::function<bool()> quitIsPending = [] { return false; };
  std::function<void(const CaptureItem&)> onTrash;
  // Presents the window through its owner once a way in has loaded a capture.
  std::function<void(EditorWindowController&)> onPresent;

  // --- The ways in and loading ---------------------------------------------------------------
  // Leaves the capture on show and shows the one at the URL; presents the window on success.
  void openCapture(const std::filesystem::path& url, std::shared_ptr<EditorDocument> document = nullptr);
  void openTransferred(const std::filesystem::path& url, std::shared_ptr<EditorDocument> document,
                       std::function<void(bool)> done);
  // Shows the capture on show again after looking at its files, and presents the window.
  void showAgain();
  void openFromHistory(const CaptureItem& item) override;

  std::optional<LoadFailure> load(const std::filesystem::path& url, std::shared_ptr<EditorDocument> handedIn,
                                  bool checksSharing, bool mayRecover);
  void reportOpenFailure(const LoadFailure& error, const std::filesystem::path& url);
  void clearShownCapture();
  // Lets go of the capture on show while the window is hidden, keeping only where it is:
  // a decoded screen is the largest thing the program holds, and nobody looks at it until
  // the window is shown. Nothing happens while the capture holds changes not kept yet or
  // steps to undo or redo.
  void layAsideCapture();
  // The capture laid aside, opened again when the window is shown for it; a window made anew
  // in this one's place is made for it.
  const std::optional<std::filesystem::path>& laidAsideCapture() const { return laidAside_; }
  void present(bool keepingPlace);
  void refreshHistory();
  std::optional<std::filesystem::path> currentURL() const;
  std::optional<std::filesystem::path> currentLocation() const;
  std::optional<FileIdentity> currentIdentity() const;
  HeldCapture::Standing currentStanding() const;
  bool pictureTakesEdits() const;
  // --- Interface state and the tool bar ------------------------------------------------------
  InterfaceState makeInterfaceState() const;
  void applyInterfaceState(const InterfaceState& state);
  ToolControls toolControls() const;
  void showToolControls(ToolControls controls);
  void refreshEditability();
  void refreshToolBar();
  void refreshZoomReadout();

  // --- Actions -----------------------------------------------------------------------------
  void toolPressed(int tag);
  void finishCropping();
  void keepWholePicture();
  void widthChosen();
  void lineStyleChosen();
  void fontChanged();
  void colorChosen(const RGBAColor& color);
  void hidingChosen(Annotation::Hiding hiding);
  void undo();
  void redo();
  void toggleHistory();
  void showPreviousCapture();
  void showNextCapture();
  void zoomIn();
  void zoomOut();
  void zoomToActualSize();
  void zoomToFit();
  // Whether the command named like a menu item's slot may run now.
  bool validateCommand(const QString& name) const;
  // Brings the enabled state of the window's menu items and actions up to date.
  void validateMenus();
  // The window got the application's menu bar: its items are checked before each menu shows,
  // and the menu's keys take over from the strip's own.
  void adoptMenuBar();

  // --- For checks ---------------------------------------------------------------------------
  const std::shared_ptr<EditorDocument>& document() const { return document_; }
  CanvasView* canvas() const { return canvas_; }
  PictureFrame* pictureFrame() const { return pictureFrame_; }
  ZoomingScrollView* scrollView() const { return scrollView_; }
  EditorZoom& zoom() const { return *zoom_; }
  RecentCapturesStrip* strip() const { return strip_; }
  GlassButton* toolButton(Tool tool) const;
  ColorRow* colorRow() const { return colorRow_; }
  HidingChoice* hidingChoice() const { return hidingChoice_; }
  QComboBox* widthPicker() const { return widthPicker_; }
  QToolButton* lineStylePicker() const { return lineStylePicker_; }
  QComboBox* fontPicker() const { return fontPicker_; }
  QLabel* readout() const { return readout_; }
  QPushButton* zoomButton() const { return zoomButton_; }
  QWidget* readoutCapsule() const { return readoutCapsule_; }
  QWidget* glassBar() const { return glassBar_; }
  QWidget* linesGroup() const { return linesGroup_; }
  QWidget* textSizeGroup() const { return textSizeGroup_; }
  QWidget* cropControls() const { return cropControls_; }
  GlassButton* undoButton() const { return undoButton_; }
  GlassButton* redoButton() const { return redoButton_; }
  GlassButton* wholePictureButton() const { return wholePictureButton_; }
  GlassButton* readTextButton() const { return readTextButton_; }
  Tool tool() const { return tool_; }
  const AnnotationStyle& style() const { return style_; }
  Annotation::Hiding hiding() const { return hiding_; }
  double minimumContentWidth() const { return minimumContentWidth_; }
  bool isReadingText() const { return isReadingText_; }

  // The place that answers for this window among the places that show captures.
  std::vector<OpenCapture> openCaptures() const;
  std::optional<HeldThumbnail> heldThumbnail(const std::filesystem::path& url) const;

  // Window events, forwarded by the window.
  void windowDidBecomeKey();
  void windowDidResize();
  void windowDidMove();
  void windowWillClose();
  // The desktop's look changed: the bar's pieces that were coloured once are coloured again.
  void followAppearance();

private:
  // Construction and layout.
  QWidget* buildContent();
  void buildToolBar();
  QWidget* buildReadoutStrip();
  void measureBarWidths();
  void placeWindowFrame();
  void saveWindowFrame() const;
  void layoutWorkspace(double trailing) override;

  // Loading and showing.
  std::optional<LoadFailure> showPicture(const std::filesystem::path& url,
                                         std::shared_ptr<EditorDocument> documentOnShow,
                                         std::shared_ptr<EditorDocument> handedIn);
  void takeDownShownCapture();
  bool isSameCapture(const std::filesystem::path& wanted) const;
  void wayIn(const std::filesystem::path& url, std::shared_ptr<EditorDocument> document, bool mayRecover,
             std::function<void(bool)> report);
  void documentChanged();
  void fadeRoom();
  void followCrop();
  std::optional<QSizeF> shownPictureSize() const;

  // RecentCapturesHost.
  std::optional<std::filesystem::path> shownCapture() const override { return currentURL(); }
  bool loadAfterRemoval(const CaptureItem& item) override;
  void takeDownAndClose() override;
  void showLibrary() override;
  void trash(const CaptureItem& item) override;

  // Tool-bar refresh pieces.
  void refreshToolButtons(bool editable);
  void refreshBarSpacing();
  void refreshLineStyleFace(const AnnotationStyle& shown);
  AnnotationStyle shownStyle() const;

  // Leaving a capture
public:
  using Departure = EditorDeparture;
  using RemovalScope = EditorRemovalScope;
  using QuitReview = EditorQuitReview;

  // How the window asks the user while leaving a capture; the centre gives its own.
  void setRecoveryInteraction(EditorRecoveryInteraction interaction);
  // The departures of this window: what is pending, asked about and acknowledged.
  EditorLeaving& leaving();
  // Installs a departure and starts it: it runs at once, or after the user was asked.
  void setDeparture(std::shared_ptr<Departure> departure);
  void cancelDeparture();
  // Leaves the capture for quitting; `completion` tells whether the window let it go.
  void departForQuit(std::shared_ptr<QuitReview> review, std::function<bool()> stillPending,
                     std::function<void(bool)> completion);
  // Leaves the capture before the file at the URL goes to the Trash, then runs `removal`.
  void departForRemoval(const std::filesystem::path& url, EditorLeaving::Removal removal,
                        EditorLeaving::RemovalDone completion);
  // Runs the rebuild once no departure is pending or being asked about.
  void setPendingRebuild(std::function<void()> rebuild);
  void runPendingRebuild();
  // The quit's readiness: after in-place text is finished, nothing is pending and every unkept
  // edit is covered by the review.
  bool settledForQuit(const QuitReview& review);

private:
  bool isDiscardingForDeparture() const;
  void leaveRemovedCapture();
  std::shared_ptr<EditorLeaving> leaving_;

  // Hand-outs
public:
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

  // How text is read and shown; replaceable as a whole.
  EditorTextReading textReading = EditorTextReading::standard();

private:
  bool preparingPictureHandout_ = false;

  // Changes made elsewhere
public:
  using CaptureReload = Vorell::CaptureReload;
  // Starts the once-a-second retry while the captures folder cannot be checked; about the
  // document on show when none is given.
  void scheduleAvailabilityRetry(const std::shared_ptr<EditorDocument>& document = nullptr);
  void retryAvailability();
  // The captures-folder message.
  std::string availabilityMessage() const;
  // Answers changedElsewhere, inConflict and temporarilyUnavailable; false for any other error.
  bool handleStandingError(const EditorError& error);
  // The canvas refused an edit because it is locked.
  void explainRefusal();
  void noteStanding(HeldCapture::Standing standing, const std::filesystem::path& url,
                    const std::vector<SharedAnnotation>& adding, bool forceReport);
  // Takes a pending reload up; true when nothing the user did is left unkept because of it.
  bool reloadChanged(std::shared_ptr<CaptureReload> reload);
  const std::shared_ptr<CaptureReload>& pendingReload() const { return changes_->pendingReload(); }
  std::uint64_t reloadRevision() const { return changes_->reloadRevision(); }
  ChangesElsewhere& changesElsewhere() const { return *changes_; }

private:
  // Runs the pending reload, when one waits, before a step that must not act on stale files;
  // false when the capture on show still holds unkept edits because of it.
  bool settlePendingReload();
  // The same, with why the capture on show cannot be left when it still holds unkept edits.
  std::optional<EditorError> refusalAfterPendingReload();
  void documentChangedElsewhere(const std::shared_ptr<EditorDocument>& document, const std::filesystem::path& url,
                                HeldCapture::Standing standing, const std::vector<SharedAnnotation>& marks);
  void watchChangesElsewhere();
  class ElsewhereWindow;
  std::unique_ptr<ChangesElsewhere::Window> elsewhereWindow_;
  std::unique_ptr<ChangesElsewhere> changes_;

  // --- State -----------------------------------------------------------------------------------
  CaptureStore& store_;
  SettingsStore& settings_;
  std::shared_ptr<EditorVideos> videos_;
  std::shared_ptr<EditorDocument> document_;
  std::optional<std::filesystem::path> laidAside_;
  std::shared_ptr<EditorCanvasDocument> canvasDocument_;
  QPointer<CanvasView> canvas_;
  QPointer<PictureFrame> pictureFrame_;
  EditorWindow* window_ = nullptr;
  ZoomingScrollView* scrollView_ = nullptr;
  std::unique_ptr<EditorZoom> zoom_;
  RecentCapturesStrip* strip_ = nullptr;
  QWidget* roomPane_ = nullptr;
  QWidget* roomView_ = nullptr;
  QWidget* glassBar_ = nullptr;
  QLabel* readout_ = nullptr;
  QPushButton* zoomButton_ = nullptr;
  QPushButton* actualSizeButton_ = nullptr;
  QWidget* readoutCapsule_ = nullptr;
  std::map<Tool, GlassButton*> toolButtons_;
  ColorRow* colorRow_ = nullptr;
  QComboBox* widthPicker_ = nullptr;
  QToolButton* lineStylePicker_ = nullptr;
  std::vector<QAction*> lineStyleItems_;
  QComboBox* fontPicker_ = nullptr;
  QLabel* textSizeSymbol_ = nullptr;
  HidingChoice* hidingChoice_ = nullptr;
  QWidget* linesGroup_ = nullptr;
  QWidget* textSizeGroup_ = nullptr;
  QWidget* cropControls_ = nullptr;
  GlassButton* cropDoneButton_ = nullptr;
  GlassButton* wholePictureButton_ = nullptr;
  GlassButton* undoButton_ = nullptr;
  GlassButton* redoButton_ = nullptr;
  GlassButton* copyButton_ = nullptr;
  GlassButton* saveAsButton_ = nullptr;
  GlassButton* historyButton_ = nullptr;
  GlassButton* readTextButton_ = nullptr;
  std::vector<QWidget*> pictureControls_;
  // The extra room after some pieces of the bar; it goes with its piece when the piece hides.
  std::vector<std::pair<QWidget*, int>> barSpacings_;
  QHBoxLayout* barRow_ = nullptr;
  double minimumContentWidth_ = 0;
  Tool tool_ = Tool::select;
  AnnotationStyle style_ = AnnotationStyle::standard();
  Annotation::Hiding hiding_ = Annotation::Hiding::blur;
  bool isOpeningAgain_ = false;
  bool availabilitySuspended_ = false;
  bool isReadingText_ = false;
  bool building_ = true;
  std::shared_ptr<ShowsCaptures> place_;
  // Places the bar, room, strip and readout by the content's edges.
  std::function<void()> relayout_;
};

}  // namespace Vorell
