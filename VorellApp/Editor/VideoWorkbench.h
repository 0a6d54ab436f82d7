#pragma once

#include "VorellApp/Editor/VideoControls.h"
#include "VorellApp/Editor/VideoParts.h"
#include "VorellApp/Editor/VideoSessionShelf.h"
#include "VorellApp/Editor/VideoTimelineKeys.h"
#include "VorellApp/Editor/VideoToolBarButtons.h"
#include "VorellApp/Interface/NoticeKind.h"
#include "VorellCore/Document/EditorError.h"
#include "VorellCore/Document/HeldThumbnail.h"
#include "VorellCore/Marks/HeldCapture.h"
#include "VorellCore/Placement/MessagePlacement.h"
#include "VorellCore/Video/VideoEdit.h"
#include "VorellPlatform/Media/VideoSession.h"

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Vorell {

class SettingsStore;
class StretchNote;
class VideoBubbleFrames;
class VideoFilmstrip;
class VideoLoading;
class VideoPlayback;
class VideoStanding;
class VideoTimelineView;
class VideoViews;

// The video editor inside the editor window. It wires its views (the player on its stage and the
// strip under it with the timeline) and the video buttons of the tool bar, holds the one
// `VideoSession` on show and turns what the controls stand on into their faces. The rest is its
// parts': the shelf keeps the sessions shown before, so that returning to a video finds its cuts,
// undo steps, playhead and chosen stretch as they were; the views, loading and proving, playback,
// the filmstrip, the bubble's frames, what is done when the files stop standing as held, the
// timeline's keys and the tool-bar buttons each have a type.
// Cutting and saving are installed beside it (`installVideoEditing`). Late results (loading,
// proving, filmstrips, bubble frames) are compared with the counters of the show and the edit
// they were made for, and dropped when those moved on. Main thread only.
class VideoWorkbench : public QObject {
  Q_OBJECT

public:
  using VideoSession = VorellPlatform::VideoSession;
  using SessionPointer = VideoSessionPointer;
  using Standing = HeldCapture::Standing;

  // What the controls stand on, as `refreshControls` reads it, and the faces the table gives.
  using ControlState = VideoControls::ControlState;
  using ButtonState = VideoControls::ButtonState;

  explicit VideoWorkbench(SettingsStore* settings = nullptr, QObject* parent = nullptr);
  ~VideoWorkbench() override;

  // --- The views --------------------------------------------------------------------------------
  // The player on its stage and the strip under it, with the timeline.
  VideoViews& views() { return *views_; }
  const VideoViews& views() const { return *views_; }
  StretchNote* stretchNote() const { return stretchNote_.get(); }
  // The video's buttons in the editor's tool bar.
  VideoToolBarButtons& toolBar() { return toolBar_; }
  const VideoToolBarButtons& toolBar() const { return toolBar_; }

  // --- State ------------------------------------------------------------------------------------
  const SessionPointer& session() const { return session_; }
  // The sessions shown before, kept for quick return.
  VideoSessionShelf& shelf() { return shelf_; }
  const VideoSessionShelf& shelf() const { return shelf_; }
  bool hasEdits() const;
  bool canEdit() const;
  bool isSaving() const { return isSaving_; }
  void setSaving(bool saving);
  bool isLocked() const { return isLocked_; }
  void setLocked(bool locked);
  std::uint64_t showing() const { return showing_; }
  // The filmstrip along the timeline.
  VideoFilmstrip& filmstrip() { return *filmstrip_; }
  const VideoFilmstrip& filmstrip() const { return *filmstrip_; }
  // The bubble over the timeline and its frames.
  VideoBubbleFrames& bubbleFrames() { return *bubbles_; }
  const VideoBubbleFrames& bubbleFrames() const { return *bubbles_; }
  // Loading the video on show and proving it.
  VideoLoading& loading() { return *loader_; }
  const VideoLoading& loading() const { return *loader_; }
  // What is done when the files of the video on show stop standing as held.
  VideoStanding& standing() { return *standing_; }
  const VideoStanding& standing() const { return *standing_; }
  // The player, the play button, the time readout and the frame at the playhead.
  VideoPlayback& playback() { return *playback_; }
  const VideoPlayback& playback() const { return *playback_; }
  // The session on show has its tracks loaded.
  bool hasPictureOnShow() const;
  // What the controls stand on now.
  ControlState controlState() const;
  // The length of the video on show as edited.
  double editedLength() const;
  // What the timeline's keys do.
  VideoTimelineKeys& timelineKeys() { return keys_; }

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
  void tell(const QString& text, NoticeKind kind, double seconds);
  void tellAtBottom(const QString& text, NoticeKind kind, double seconds);
  void showHowToChoose();
  void offerHowTo();
  bool isStillAsHeld(bool announce);
  void placeStretchNote();
  // Why the session on show may not be used now, told when `announce`; brings the player to its
  // current edit when it stands as held.
  std::optional<EditorError> checkShownSession(bool announce);
  // Empties the player and the panels over the timeline; the timeline keeps the edited video's
  // length and marks at `position` when `keepTimeline`, else it is emptied too.
  void clearPlayer(bool keepTimeline, double position);

  // --- Sessions --------------------------------------------------------------------------------------
  void show(const SessionPointer& session, bool fresh);
  void putAway(bool keepsEdits);
  // Stops loading, proving and the filmstrip of the video on show, and empties the strip.
  void stopWorkOnShown();
  void keepEdits();
  void announceEdit(const SessionPointer& session);

  // --- Services to the window, the library and the quit review --------------------------------------------
  // What the shelf holds, the session on show asked first.
  std::optional<HeldThumbnail> heldThumbnail(const std::filesystem::path& url) const;
  std::vector<SessionPointer> heldSessions() const;
  void closeAll();
  void applyInspection(const VideoSession::Inspection& inspection);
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
  void wireTimeline();
  void hidePanels(bool forget);
  // No length, playhead, stretch or marks.
  void emptyTimeline();

  SettingsStore* settings_ = nullptr;
  std::unique_ptr<VideoViews> views_;
  // The views' timeline, which the workbench reads and sets throughout.
  VideoTimelineView* timeline_ = nullptr;
  VideoSessionShelf shelf_;
  std::unique_ptr<StretchNote> stretchNote_;
  VideoToolBarButtons toolBar_;
  VideoTimelineKeys keys_;
  std::unique_ptr<VideoFilmstrip> filmstrip_;
  std::unique_ptr<VideoBubbleFrames> bubbles_;
  std::unique_ptr<VideoLoading> loader_;
  std::unique_ptr<VideoStanding> standing_;
  std::unique_ptr<VideoPlayback> playback_;
  std::weak_ptr<VideoSession> announcedSession_;
  std::optional<VideoEdit> announcedEdit_;
  SessionPointer session_;
  bool isSaving_ = false;
  bool isLocked_ = false;
  std::uint64_t showing_ = 0;
  // Ends with the workbench, so that work it started drops its results.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Vorell
