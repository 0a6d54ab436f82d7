#pragma once

#include "VorellApp/Editor/VideoStage.h"
#include "VorellApp/Editor/VideoSurface.h"
#include "VorellApp/Editor/VideoTimelineView.h"
#include "VorellApp/Interface/NoticeKind.h"
#include "VorellCore/Document/EditorError.h"
#include "VorellCore/Document/HeldThumbnail.h"
#include "VorellCore/Document/OpenCaptures.h"
#include "VorellCore/Marks/HeldCapture.h"
#include "VorellCore/Placement/MessagePlacement.h"
#include "VorellCore/Video/MediaFailure.h"
#include "VorellCore/Video/VideoEdit.h"
#include "VorellPlatform/Media/FrameGenerator.h"
#include "VorellPlatform/Media/VideoSession.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <variant>
#include <vector>

class QLabel;
class QWidget;

namespace VorellPlatform {
class CompositionPlayer;
}  // namespace VorellPlatform

namespace Vorell {

class GlassButton;
class SettingsStore;
class StretchNote;
class SymbolButton;
class TimeBubble;

// The video editor inside the editor window: the player on its stage, the timeline with its
// filmstrip under it, the play button and the time readout, and the video buttons of the tool
// bar. It shows one `VideoSession` at a time and keeps the ones it showed before, so that
// returning to a video finds its cuts, undo steps, playhead and chosen stretch as they were.
// Late results (loading, proving, filmstrips, bubble frames) are compared with the counters of
// the show and the edit they were made for, and dropped when those moved on. Main thread only.
class VideoWorkbench : public QObject {
  Q_OBJECT

public:
  using VideoSession = VorellPlatform::VideoSession;
  using SessionPointer = std::shared_ptr<VideoSession>;
  using SessionOrError = std::variant<SessionPointer, EditorError>;
  using Standing = HeldCapture::Standing;

  // Clean sessions kept for quick return; sessions with unkept cuts are never dropped.
  static constexpr std::size_t recentSessionLimit = 8;

  // One tool-bar button of the video, as the refresh configures it; the table is built once and
  // new buttons join it through `addToolBarButton`.
  struct ToolBarButton {
    std::string name;
    GlassButton* button = nullptr;
    // Brings the face and the enabled state up to date.
    std::function<void(GlassButton&, const VideoWorkbench&)> refresh;
  };

  // What the controls stand on, as `refreshControls` reads it.
  struct ControlState {
    bool hasPicture = false;
    bool isSaving = false;
    bool editable = true;
    bool hasSound = false;
    bool removesSound = false;
    bool isOriginal = true;
  };
  struct ButtonState {
    bool enabled = false;
    std::string symbol;
    std::string words;
  };
  // The controls table as a pure rule, for the buttons the workbench makes itself.
  static ButtonState cutState(const ControlState& state);
  static ButtonState keepState(const ControlState& state);
  // The how-to help, which names the Cut and Keep buttons.
  static QString howToText();
  static ButtonState soundState(const ControlState& state);
  static ButtonState saveState(const ControlState& state);
  static ButtonState saveAsState(const ControlState& state);
  static ButtonState revertState(const ControlState& state);
  static QString soundTip(const ControlState& state);

  // How the pictures of the filmstrip (for a timeline of that width and a video of that aspect)
  // and of the hover bubble are made.
  static VorellPlatform::FrameGenerator::Settings filmstripFrames(double timelineWidth, double aspect);
  static VorellPlatform::FrameGenerator::Settings bubbleFrames();

  explicit VideoWorkbench(SettingsStore* settings = nullptr, QObject* parent = nullptr);
  ~VideoWorkbench() override;

  // --- The views --------------------------------------------------------------------------------
  // The stage that holds the player's picture at the video's aspect; made on first use.
  VideoStage* stage();
  VideoSurface* playerView() const { return playerView_; }
  VideoTimelineView* timeline() const { return timeline_; }
  // The bar under the video: play button, time readout, timeline, how-to button.
  QWidget* strip() const { return strip_; }
  QLabel* timeLabel() const { return timeLabel_; }
  GlassButton* playButton() const { return playButton_; }
  GlassButton* cutButton() const { return cutButton_; }
  GlassButton* keepButton() const { return keepButton_; }
  GlassButton* soundButton() const { return soundButton_; }
  GlassButton* saveButton() const { return saveButton_; }
  GlassButton* saveAsButton() const { return saveAsButton_; }
  GlassButton* revertButton() const { return revertButton_; }
  SymbolButton* howToButton() const { return howToButton_; }
  TimeBubble* bubble() const { return bubble_.get(); }
  StretchNote* stretchNote() const { return stretchNote_.get(); }
  const std::vector<ToolBarButton>& toolBarButtons() const { return toolBarButtons_; }
  // A button more for the tool bar's video pieces (before the window builds its bar).
  void addToolBarButton(ToolBarButton button);
  // The player, made on first use; none when no player can start here.
  VorellPlatform::CompositionPlayer* player();

  // --- State ------------------------------------------------------------------------------------
  const SessionPointer& session() const { return session_; }
  const std::vector<SessionPointer>& recent() const { return recent_; }
  bool hasEdits() const;
  bool canEdit() const;
  bool isSaving() const { return isSaving_; }
  void setSaving(bool saving);
  bool isLocked() const { return isLocked_; }
  void setLocked(bool locked);
  std::uint64_t showing() const { return showing_; }
  std::uint64_t filmstripsMade() const { return filmstripsMade_; }
  std::uint64_t filmstripAsked() const { return filmstripAsked_; }
  std::uint64_t frameRevision() const { return frameRevision_; }
  bool isMakingFrame() const { return isMakingFrame_; }
  const std::optional<double>& wantedFrame() const { return wantedFrame_; }
  // The moments bubble frames were made for, in order, for checks.
  const std::vector<double>& bubbleFramesMade() const { return bubbleFramesMade_; }
  bool isLoading() const { return static_cast<bool>(loading_); }
  bool isProving() const { return static_cast<bool>(proving_); }
  bool lastUnavailableNotice() const { return lastUnavailableNotice_; }
  // The player holds the current edit of the session on show.
  bool renderingIsCurrent() const;

  // --- Callbacks to the editor window --------------------------------------------------------------
  std::function<void()> onChange;
  std::function<void()> onFolderUnavailable;
  std::function<void(const std::filesystem::path&)> onSaved;
  std::function<void(const std::filesystem::path&)> onEdited;
  std::function<void()> onProven;
  // Where notices go; the application's notice panel when unset.
  std::function<void(const QString&, NoticeKind, const MessagePlace&, double)> onTell;

  // --- Controls -----------------------------------------------------------------------------------
  void refreshControls();
  void refreshPlayButton();
  void tell(const QString& text, NoticeKind kind, double seconds);
  void tellAtBottom(const QString& text, NoticeKind kind, double seconds);
  void showHowToChoose();
  void offerHowTo();
  void stopFilmstrip();
  bool isStillAsHeld(bool announce);
  void handleKey(VideoTimelineView::Key key);
  void placeStretchNote();
  void refitFilmstripLater();
  void playbackTick(double seconds);
  void pausePlayer();
  // Moves the playhead by whole frames of the edited video, paused.
  void stepFrame(int frames);

  // --- Playback, filmstrip and bubble frames --------------------------------------------------------
  bool render(double wanted);
  std::optional<EditorError> checkShownSession(bool announce);
  void clearPlayer(bool keepTimeline, double position);
  void showTime();
  void togglePlay();
  void startFilmstrip();
  void requestBubbleFrame(bool whenCurrent, double time);
  void showTimeBubble(std::optional<double> time);
  // A picture of the edited video's frame at the playhead for text recognition; `done` gets
  // none without a video with a picture, the picture, or why there is none.
  using ReadingFrame = std::variant<std::optional<QImage>, EditorError, MediaFailure>;
  void frameForReading(std::function<void(ReadingFrame)> done);

  // --- Sessions --------------------------------------------------------------------------------------
  SessionOrError sessionFor(const std::filesystem::path& url);
  void show(const SessionPointer& session, bool fresh);
  void putAway(bool keepsEdits);
  // Stops loading, proving and the filmstrip of the video on show, and empties the strip.
  void stopWorkOnShown();
  void keepEdits();
  void announceEdit(const SessionPointer& session);
  bool showStanding(Standing standing, bool tellAgain, double position);
  // `tellAgain` is false for a look taken without the user's action (work finishing in the
  // background), which does not repeat a warning already told for the video on show.
  void reactToStanding(Standing standing, bool tellAgain = true);
  void reopenShown(const SessionPointer& old, Standing standing, bool afterAction);
  std::optional<EditorError> adoptRecovered(const SessionPointer& replaced, const SessionPointer& review);
  std::optional<EditorError> adoptReopened(const SessionPointer& replaced, const SessionPointer& reopened);

  // --- Loading and proving -----------------------------------------------------------------------------
  void presentLoaded(const SessionPointer& session);
  void startProving(const SessionPointer& session);
  void startProvingIfNeeded();

  // --- Services to the window, the library and the quit review --------------------------------------------
  std::optional<HeldThumbnail> heldThumbnail(const std::filesystem::path& url) const;
  std::vector<OpenCapture> openCaptures() const;
  std::vector<SessionPointer> heldSessions();
  void closeAll();
  void addRecentSessions(const std::vector<SessionPointer>& sessions);
  void applyInspection(const VideoSession::Inspection& inspection);
  // Drops the sessions from `recent` (videos the user chose to leave, or moved to the Trash).
  void forget(const std::vector<const VideoSession*>& sessions);
  // The video file to put on the clipboard: the original while nothing is cut.
  void copyVideoFile(const std::function<void(const std::filesystem::path&)>& toClipboard);

  // --- Actions of the tool-bar buttons; cutting and saving join them --------------------------------------
  std::function<void()> cutSelection;
  std::function<void()> keepSelection;
  std::function<void()> toggleSound;
  std::function<void()> revert;
  std::function<void()> savePressed;
  std::function<void()> saveAs;
  std::function<void()> undo;
  std::function<void()> redo;
  // Saves the edited video as a new one and hands that file on.
  std::function<void(std::function<void(const std::filesystem::path&)>)> copyEditedFile;
  // Puts the cut at that index back; true when it was.
  std::function<bool(int)> restoreCut;
  // Saves that session's current edit as a new file for the quit review; one answer, true once written.
  std::function<void(const SessionPointer&, const std::filesystem::path&, std::function<void(bool)>)> saveCopy;
  void restoreFromTimeline(int index);

signals:
  // A session was put on the stage with its tracks loaded.
  void presented();
  // Loading the session on show failed and was told.
  void loadFailed();
  // A filmstrip reached the timeline.
  void filmstripDelivered();
  // A bubble frame was made (whether or not it was still wanted).
  void bubbleFrameMade(double time);
  // A proving task of the session on show ended.
  void provingEnded();

private:
  // One filmstrip's frames, made one after another on a worker by a generator of its own.
  struct FilmstripTask {
    std::shared_ptr<VorellPlatform::FrameGenerator> generator;
    std::atomic<bool> cancelled{false};
    void cancel();
  };

  void build();
  void wireTimeline();
  void buildToolBarButtons();
  ControlState controlState() const;
  double editedLength() const;
  bool hasPictureOnShow() const;
  void seekExactly(double seconds);
  void choose(double from, double to);
  void startLoading(const SessionPointer& session, std::uint64_t showingNow);
  void proveOnce(const SessionPointer& session, std::uint64_t showingNow, bool firstAttempt);
  void finishProving(const SessionPointer& session, std::uint64_t showingNow, bool failed);
  void applyRecentLimit();
  void hidePanels(bool forget);
  std::filesystem::path currentPlace(const VideoSession& session) const;
  bool matches(const VideoSession& session, const std::filesystem::path& url) const;
  std::unique_ptr<VorellPlatform::FrameGenerator> makeGenerator(
      const VorellPlatform::FrameGenerator::Settings& settings) const;
  QString unavailableText() const;

  SettingsStore* settings_ = nullptr;
  QPointer<VideoSurface> playerView_;
  QPointer<VideoStage> stage_;
  VideoTimelineView* timeline_ = nullptr;
  QPointer<QWidget> strip_;
  // Views the workbench made that a window may never take.
  std::vector<QPointer<QWidget>> looseViews_;
  QWidget* timelineGlass_ = nullptr;
  QLabel* timeLabel_ = nullptr;
  GlassButton* playButton_ = nullptr;
  GlassButton* cutButton_ = nullptr;
  GlassButton* keepButton_ = nullptr;
  GlassButton* soundButton_ = nullptr;
  GlassButton* saveButton_ = nullptr;
  GlassButton* saveAsButton_ = nullptr;
  GlassButton* revertButton_ = nullptr;
  SymbolButton* howToButton_ = nullptr;
  std::vector<ToolBarButton> toolBarButtons_;
  std::vector<SessionPointer> recent_;
  std::unique_ptr<TimeBubble> bubble_;
  std::unique_ptr<StretchNote> stretchNote_;
  std::shared_ptr<VorellPlatform::FrameGenerator> frames_;
  std::weak_ptr<VideoSession> renderedSession_;
  std::optional<VideoEdit> renderedEdit_;
  bool lastUnavailableNotice_ = false;
  bool heldCutsWarned_ = false;
  std::uint64_t filmstripsMade_ = 0;
  std::uint64_t filmstripAsked_ = 0;
  std::shared_ptr<FilmstripTask> filmstripWork_;
  QTimer filmstripWait_;
  std::optional<double> wantedFrame_;
  bool isMakingFrame_ = false;
  std::uint64_t frameRevision_ = 0;
  std::vector<double> bubbleFramesMade_;
  int timeWidth_ = 0;
  std::weak_ptr<VideoSession> announcedSession_;
  std::optional<VideoEdit> announcedEdit_;
  std::unique_ptr<VorellPlatform::CompositionPlayer> player_;
  bool playerTried_ = false;
  SessionPointer session_;
  bool isSaving_ = false;
  bool isLocked_ = false;
  std::uint64_t showing_ = 0;
  std::optional<std::stop_source> loading_;
  std::optional<std::stop_source> proving_;
  bool lookingForNoAction_ = false;
  bool playsOnWhenLetGo_ = false;
  // Ends with the workbench, so that work it started drops its results.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Vorell
