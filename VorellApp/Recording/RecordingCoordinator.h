#pragma once

#include "VorellApp/Interface/NoticeKind.h"
#include "VorellApp/Permissions/Permission.h"
#include "VorellApp/Recording/Recorder.h"
#include "VorellCore/Capture/CaptureTarget.h"
#include "VorellCore/Capture/Display.h"
#include "VorellCore/Capture/PixelSize.h"
#include "VorellCore/Placement/MessagePlacement.h"
#include "VorellCore/Recording/PauseTimeline.h"
#include "VorellCore/Recording/RecordingOptions.h"
#include "VorellCore/Recording/RecordingPhase.h"

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QScreen>
#include <QString>
#include <QTimeZone>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Vorell {

class CaptureStore;
class HotkeyCenter;
class RecordingFrameOverlay;
class RecordingToolbar;
class ScreenDraw;
class SelectionOverlay;
class SettingsStore;

// Screen recording as the user sees it: the area is chosen with the selection overlay, then
// the recording frame and the toolbar stand over the chosen screen, where the area can be
// moved, resized or set to a standard size, while the session holds its hot keys. Recording
// counts down, runs the recorder with drawing on the screen, pauses and resumes, and ends by
// saving the file or throwing the take away; ending the session tidies everything away. One
// session at a time; main thread only. Every step that follows an answer of the recorder checks
// that the session still holds that very recorder before it acts.
class RecordingCoordinator {
public:
  using Answer = std::function<void(std::optional<CaptureTarget>)>;
  // A running timer; dropping the handle stops it.
  using Timer = std::shared_ptr<void>;

  // What the coordinator reads of and does to the system; tests give their own.
  struct Sources {
    // True when the screen may be read; otherwise asks for it, says so and answers false.
    std::function<bool()> ensureScreenRecordingPermission;
    std::function<std::vector<Display>()> displays;
    // Opens the selection; the answer comes once, on the main thread.
    std::function<void(Answer)> beginSelection;
    // Ends an open selection without an answer.
    std::function<void()> endSelection;
    // Qt's screen that shows the display (the RandR monitor of the same name); none when none.
    std::function<QScreen*(const Display&)> screenOf;
    std::function<bool()> compositingManagerRuns;
    // The display as it was pictured when the area began to be chosen; none when it was not.
    std::function<std::optional<QImage>(const Display&)> pictureAtStart;
    std::function<void(const QString& text, NoticeKind kind, const MessagePlace& place, double seconds)> showNotice;
    // The selection overlay behind beginSelection, when it is the real one.
    std::shared_ptr<SelectionOverlay> overlay;
    // Runs the closure on the main loop after the seconds, again and again when it repeats,
    // until the handle is dropped.
    std::function<Timer(double seconds, bool repeats, std::function<void()> fire)> startTimer;
    // Wall-clock seconds, for the time shown on the toolbar.
    std::function<double()> now;
    // The moment and the time zone a recording's file is named after.
    std::function<std::chrono::system_clock::time_point()> date;
    std::function<QTimeZone()> timeZone;
    std::function<Permission::State()> microphonePermission;
    // Asks for the microphone; the answer, whichever it is, comes on the main thread.
    std::function<void(std::function<void()>)> askMicrophone;
    std::function<std::shared_ptr<Recorder>(const RecordingOptions&, const std::filesystem::path&)> makeRecorder;
    // Starts the sounds asked for while the count-down runs, for the recorder that follows to
    // take; they stop when the handle goes. Unset: nothing is started early.
    std::function<std::shared_ptr<void>(bool computerSound, bool microphone)> warmUpSound;
    // Makes the drawing on the screen of a take; the real one when unset.
    std::function<std::unique_ptr<ScreenDraw>(SettingsStore&, const QRectF& frame, bool translucent)> makeScreenDraw;

    // The live system: a selection overlay of its own over the owner's hot-key centre.
    static Sources live(HotkeyCenter& hotkeys, SettingsStore& settings);
  };

  // One session: the recorded display and its screen, the frame over it and the toolbar. The
  // area is the frame view's region, in points from the display's top-left corner.
  struct Session {
    Display display;
    QPointer<QScreen> screen;
    std::unique_ptr<RecordingFrameOverlay> frame;
    std::unique_ptr<RecordingToolbar> toolbar;
    RecordingPhase phase = RecordingPhase::ready;
    // From the start of recording until it is stopped or thrown away.
    std::shared_ptr<Recorder> recorder;
    // Drawing on the screen, while recording.
    std::unique_ptr<ScreenDraw> draw;
    Timer countdownTimer;
    // The sounds started during the count-down, until the recorder has started.
    std::shared_ptr<void> warmSound;
    Timer clockTimer;
    // Paused time on the wall clock, for the time shown.
    PauseTimeline clock;
    // When the recorder started (wall clock); 0 until then.
    double startedAt = 0;

    Session();
    ~Session();
    Session(Session&&) noexcept;
    Session& operator=(Session&&) noexcept;
  };

  RecordingCoordinator(SettingsStore& settings, CaptureStore& store, HotkeyCenter& hotkeys, Sources sources);
  // The coordinator of the running application; the three outlive it.
  static std::unique_ptr<RecordingCoordinator> live(SettingsStore& settings, CaptureStore& store,
                                                    HotkeyCenter& hotkeys);
  ~RecordingCoordinator();
  RecordingCoordinator(const RecordingCoordinator&) = delete;
  RecordingCoordinator& operator=(const RecordingCoordinator&) = delete;

  // The record command: stops a running recording, or starts choosing an area.
  void recordCommand();
  // Brings the coordinator to rest (the selection ended, the session ended) and runs the
  // closure once it is idle; a closure kept earlier and not yet run is dropped.
  void finishRecordingThen(std::function<void()> done);

  // Set by the owner.
  std::function<void(const std::filesystem::path&)> onVideoSaved;
  // True while recording or paused.
  std::function<void(bool)> onCapturingChanged;
  // True while an area is being chosen or a session exists.
  std::function<void(bool)> onActiveChanged;

  bool isSelecting() const { return isSelecting_; }
  const Session* session() const { return session_.get(); }
  bool isActive() const { return session_ != nullptr || isSelecting_; }
  bool isCapturing() const { return session_ != nullptr && session_->phase.isCapturing(); }
  bool holdsEscape() const { return holdsEscape_; }
  // Null when the selection comes from elsewhere (tests).
  SelectionOverlay* overlay() const { return sources_.overlay.get(); }
  // The scale the area is turned into pixels at: 1 when HiDPI video is scaled down, else the
  // display's own.
  double effectiveScale() const;

  // The session's steps, for its closures and the phases that follow.
  void areaChosen(std::optional<CaptureTarget> target, const std::vector<Display>& displays);
  void enterReady();
  void presetFitCheck(PixelSize size);
  void showRegionSize();
  void placeToolbarByRegion();
  void handleRecordingEvent(RecordingPhase::Event event);
  void toggleFromHotkey();
  void updateEscapeHotkey();
  void updateActive();
  void updateCapturing();
  void prepareScreenDraw();
  void toggleScreenDraw();
  void screenDrawDone();
  void closeScreenDraw();
  void endRecordingSession();

  // Running a recording.
  void runCountdown(int number);
  void setRecordingPaused(bool paused);
  void startRecorder();
  void updateRecordingClock();
  void stopAndSave();
  void stopTimers();
  void recorderStarted(const std::shared_ptr<Recorder>& recorder);
  void recorderFailedToStart(const RecorderFailure& failure, const std::shared_ptr<Recorder>& recorder);
  void recordingSaved(const Recorder::Saved& saved);
  void savingFailed(const RecorderFailure& failure);
  void recorderFailed(const std::shared_ptr<Recorder>& recorder);
  // A sound of the take stopped coming; the take goes on.
  void soundLost(MovieTrack track);

private:
  // Asks for the microphone when it is wanted and was never asked, then runs the step.
  void microphoneQuestionThen(void (RecordingCoordinator::*step)());
  // Stops the timers and the drawing, then cancels the recorder (its file removed) before the
  // step that follows; the frame and toolbar stay until then.
  void throwTakeAway(void (RecordingCoordinator::*then)());
  // Cancels a recorder no longer wanted, keeping it until it has finished.
  static void letGo(std::shared_ptr<Recorder> recorder, std::function<void()> then = {});
  static Recorder* keepUntilAnswered(std::shared_ptr<Recorder> recorder);
  static void release(Recorder* recorder);
  void startCountdown();
  void failureNotice(const std::string& description);
  void beginRecordingSession(const Display& display, QScreen* screen, const QRectF& rect);
  void sessionRegionChanged();
  QRectF area() const;
  QRectF displayBounds() const;
  // A closure that runs the step while the coordinator lives.
  std::function<void()> guarded(void (RecordingCoordinator::*step)());

  SettingsStore& settings_;
  // Names the recorded files.
  CaptureStore& store_;
  HotkeyCenter& hotkeys_;
  Sources sources_;
  std::unique_ptr<Session> session_;
  bool isSelecting_ = false;
  bool wasActive_ = false;
  bool announcedCapturing_ = false;
  bool holdsEscape_ = false;
  std::function<void()> whenIdle_;
  // The sounds of the take being recorded or saved that stopped coming, said again when it is saved.
  std::vector<MovieTrack> lostSound_;
  std::shared_ptr<bool> alive_;
};

}  // namespace Vorell
