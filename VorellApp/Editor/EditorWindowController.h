#pragma once

#include "VorellApp/Editor/CanvasView.h"
#include "VorellApp/Editor/ChangesElsewhere.h"
#include "VorellApp/Editor/EditorCommands.h"
#include "VorellApp/Editor/EditorDeparture.h"
#include "VorellApp/Editor/EditorHandOuts.h"
#include "VorellApp/Editor/EditorLeaving.h"
#include "VorellApp/Editor/EditorLoading.h"
#include "VorellApp/Editor/EditorReadoutStrip.h"
#include "VorellApp/Editor/EditorRecoveryInteraction.h"
#include "VorellApp/Editor/EditorShownCapture.h"
#include "VorellApp/Editor/EditorToolBar.h"
#include "VorellApp/Editor/EditorWindow.h"
#include "VorellApp/Editor/EditorWindowFrame.h"
#include "VorellApp/Editor/HeldVideoSession.h"
#include "VorellApp/Editor/PictureFrame.h"
#include "VorellApp/Editor/RecentCapturesStrip.h"
#include "VorellCore/Canvas/CanvasModel.h"
#include "VorellCore/Canvas/CanvasTool.h"
#include "VorellCore/Document/EditorDocument.h"
#include "VorellCore/Document/OpenCaptures.h"
#include "VorellCore/Marks/Annotation.h"
#include "VorellCore/Marks/AnnotationStyle.h"

#include <QObject>
#include <QPointF>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace Vorell {

class CaptureStore;
class EditorElsewhereWindow;
class EditorZoom;
class SettingsStore;
class VideoWorkbench;
class ZoomingScrollView;

// The application's one editor window: a picture capture on a canvas in the zooming picture
// frame, or a video on the video workbench's stage with its timeline under it, with the tool
// bar along the top, the recent captures at the right and, for a picture, the size and zoom
// readout at the bottom left. It owns its parts and wires them together: what is on show,
// the ways in and loading, the tool bar, the readout, the commands of the menu, the hand-outs,
// the watch over changes made elsewhere and the departures. Main thread only.
class EditorWindowController : public QObject {
  Q_OBJECT

public:
  using Tool = CanvasTool;
  using LoadFailure = EditorLoading::LoadFailure;
  using Departure = EditorDeparture;
  using RemovalScope = EditorRemovalScope;
  using QuitReview = EditorQuitReview;

  // What a rebuilt window takes over from the window it replaces.
  struct InterfaceState {
    std::optional<CanvasModel::EditingState> canvas;
    Tool tool = Tool::select;
    AnnotationStyle style = AnnotationStyle::standard();
    Annotation::Hiding hiding = Annotation::Hiding::blur;
    double zoom = 1;
    QPointF origin;
  };

  // Builds the window and loads the capture at the URL (with an open document when given);
  // `failure` tells why nothing could be shown, and then the window is not to be used. A
  // rebuilt window takes over the video sessions of the window it replaces.
  EditorWindowController(const std::filesystem::path& url, CaptureStore& store, SettingsStore& settings,
                         std::shared_ptr<EditorDocument> document, std::optional<LoadFailure>& failure,
                         const std::vector<std::shared_ptr<VorellPlatform::VideoSession>>& recentVideos = {});
  ~EditorWindowController() override;

  // --- Hooks set by the editor centre ------------------------------------------------------
  std::function<void()> onClose;
  std::function<void()> onShowLibrary;
  std::function<void()> onNeedsRecovery;
  std::function<void()> onQuitWaiting;
  std::function<bool()> quitIsPending = [] { return false; };
  std::function<void(const CaptureItem&)> onTrash;
  // Presents the window through its owner once a way in has loaded a capture.
  std::function<void(EditorWindowController&)> onPresent;

  // --- The parts ----------------------------------------------------------------------------
  EditorWindow* window() const { return window_; }
  EditorShownCapture& shown() const { return *shown_; }
  EditorLoading& loading() const { return *loading_; }
  EditorToolBar& toolBar() const { return *toolBar_; }
  EditorReadoutStrip& readoutStrip() const { return *readoutStrip_; }
  EditorCommands& commands() const { return *commands_; }
  EditorHandOuts& handOuts() const { return *handOuts_; }
  ChangesElsewhere& changesElsewhere() const { return *changes_; }
  // The departures of this window: what is pending, asked about and acknowledged.
  EditorLeaving& leaving() const { return *leaving_; }
  ZoomingScrollView* scrollView() const { return scrollView_; }
  EditorZoom& zoom() const { return *zoom_; }
  RecentCapturesStrip* strip() const { return strip_; }
  VideoWorkbench& videos() const { return *videos_; }
  // The window shows a video: the workbench's stage, strip and tool-bar pieces.
  bool showsVideoControls() const { return showsVideoControls_; }
  // The workbench's sessions as leaving a capture sees them.
  std::shared_ptr<HeldVideo> heldVideo(const std::shared_ptr<VorellPlatform::VideoSession>& session) {
    return heldVideos_.standIn(session);
  }
  std::vector<std::shared_ptr<HeldVideo>> heldVideos();

  // What is on show, in short.
  const std::shared_ptr<EditorDocument>& document() const { return shown_->document(); }
  CanvasView* canvas() const { return shown_->canvas(); }
  std::optional<std::filesystem::path> currentURL() const { return shown_->url(); }

  // --- The window as a whole ----------------------------------------------------------------
  void present(bool keepingPlace);
  // Lists the recent captures again, marking the one on show.
  void refreshHistory();
  // Locks or unlocks the canvas as the picture takes edits, and refreshes the bar.
  void refreshEditability();
  // Brings the bar and the menu's items up to date with the capture on show.
  void refreshToolBar();
  InterfaceState makeInterfaceState() const;
  void applyInterfaceState(const InterfaceState& state);
  // How the window asks the user while leaving a capture; the centre gives its own.
  void setRecoveryInteraction(EditorRecoveryInteraction interaction);
  // The quit's readiness: after in-place text is finished, nothing is pending and every unkept
  // edit is covered by the review.
  bool settledForQuit(const QuitReview& review);
  // The narrowest the window gets: the bar with its widest group of controls.
  double minimumContentWidth() const { return minimumContentWidth_; }

  // --- Wiring ---------------------------------------------------------------------------------
  // Connects the document and canvas just put on show to the window's parts.
  void wireShownCapture(const std::filesystem::path& url);
  // Places the bar, room, strip and readout by the content's edges.
  void relayout();
  // Fades the picture area before another capture comes on show.
  void fadeRoom();
  // Switches the window between a picture (false) and a video (true).
  void showVideoControls(bool isVideo);
  // Connects the video workbench to the window's parts.
  void wireVideos();

  // --- Window events, forwarded by the window ----------------------------------------------
  void windowActivated();
  void windowResized();
  void windowMoved();
  void windowClosing();
  // The desktop's look changed: the pieces that were coloured once are coloured again.
  void followAppearance();

private:
  class StripHost;

  QWidget* buildContent();
  // Hands the crop on show, and whether it is being changed, to the zoom.
  void followCrop();

  SettingsStore& settings_;
  CaptureStore& store_;
  std::unique_ptr<VideoWorkbench> videos_;
  HeldVideoSessions heldVideos_;
  bool showsVideoControls_ = false;
  EditorWindow* window_ = nullptr;
  std::unique_ptr<EditorShownCapture> shown_;
  std::unique_ptr<EditorLoading> loading_;
  std::unique_ptr<EditorHandOuts> handOuts_;
  std::unique_ptr<EditorCommands> commands_;
  std::unique_ptr<EditorElsewhereWindow> elsewhereWindow_;
  std::unique_ptr<ChangesElsewhere> changes_;
  std::shared_ptr<EditorLeaving> leaving_;
  std::unique_ptr<StripHost> stripHost_;
  std::unique_ptr<EditorToolBar> toolBar_;
  std::unique_ptr<EditorReadoutStrip> readoutStrip_;
  std::unique_ptr<EditorWindowFrame> frame_;
  ZoomingScrollView* scrollView_ = nullptr;
  std::unique_ptr<EditorZoom> zoom_;
  RecentCapturesStrip* strip_ = nullptr;
  QWidget* roomPane_ = nullptr;
  QWidget* roomView_ = nullptr;
  double minimumContentWidth_ = 0;
  std::shared_ptr<ShowsCaptures> place_;
  // Places the bar, room, strip and readout by the content's edges.
  std::function<void()> relayout_;
};

}  // namespace Vorell
