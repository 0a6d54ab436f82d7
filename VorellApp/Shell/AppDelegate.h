#pragma once

#include "VorellCore/Commands/Command.h"
#include "VorellApp/Keys/HotkeyCenter.h"
#include "VorellApp/Permissions/AccessibilityQuestion.h"
#include "VorellCore/Keys/ShortcutAction.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellApp/Shell/AppTerminationWaiting.h"
#include "VorellApp/Shell/CommandParts.h"
#include "VorellApp/Shell/GlobalShortcuts.h"
#include "VorellApp/Shell/QuitParts.h"
#include "VorellApp/Shell/WindowsAside.h"
#include "VorellCore/Shell/AppTermination.h"
#include "VorellCore/Shell/TrashFailureText.h"
#include "VorellCore/Sidecars/CaptureItem.h"
#include "VorellCore/Welcome/Welcome.h"
#include "VorellApp/Welcome/WelcomeLanding.h"

#include <QObject>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace VorellPlatform {
class GlobalKeys;
}

namespace Vorell {

class BarPlacement;
class LauncherBar;
class StatusMenuController;
class UpdateCenter;
class WelcomeWindowController;
struct MainMenuActions;

// The hub of the application: owns the long-lived parts, runs the launch steps (LaunchSteps)
// once the event loop has started, and turns every command into work.
class AppDelegate : public QObject {
  Q_OBJECT

public:
  enum class CaptureOperation { captureAfterDelay, grabText };

  // Whether the process may read other applications' window parts, the question put to
  // the user, and the switch that only an Allow may turn; tests give their own.
  struct AccessibilityTrust {
    using Answered = std::function<void(AccessibilityQuestion::Answer)>;
    std::function<bool()> isTrusted;
    // Shows the question; false, showing nothing, when it cannot be shown now.
    std::function<bool(Answered)> ask;
    // Switches accessibility on for the whole desktop; false when the session refuses.
    std::function<bool()> switchOn;
    static AccessibilityTrust live();
  };

  // Makes nothing visible. Without keys the session's own are used.
  explicit AppDelegate(SettingsStore& settings, std::unique_ptr<CommandParts> parts = nullptr,
                       std::unique_ptr<VorellPlatform::GlobalKeys> keys = nullptr);
  ~AppDelegate() override;

  SettingsStore& settings() const { return settings_; }
  // The application's own global shortcuts; the coordinators register theirs in the same centre.
  HotkeyCenter& hotkeys() { return hotkeys_; }
  // The application's own global shortcuts, registered by the launch steps.
  GlobalShortcuts& globalShortcuts() { return globalShortcuts_; }
  WindowsAside& aside() { return aside_; }
  CommandParts& parts() { return *parts_; }
  // Keeps the bar out of the way of our windows and of full-screen windows.
  BarPlacement& barPlacement() { return *barPlacement_; }

  // The launch steps, in order, once launching has finished.
  void finishLaunching();

  // Every command from the bar, the panel, the menu and the shortcuts ends here.
  void perform(Command command);
  void runImageCapture(bool forcedMarkup);
  void runCaptureCommand(CaptureOperation operation);
  void toggleRecording();
  void openCapturesFolder();
  void chooseCaptureToOpen();
  void toggleLauncher();
  void showSettingsAt();
  void showAbout();
  void showLibrary();

  // Reactions to the capture coordinator and the recording.
  void busyChanged();
  void captureMade();
  void imageSaved(const std::filesystem::path& file);
  // A recording was saved: opened in the editor when the settings say so.
  void videoSaved(const std::filesystem::path& file);
  // A recording runs or is paused: the tray and the bar show it, and no sound of ours plays.
  void recordingChanged(bool isRecording);
  // A new recording starts: its video is handled as usual, whatever a cancelled quit stopped.
  void clearRecordingStoppedForQuit();
  // Once per user: asks whether accessibility, which picking window parts needs, may be
  // switched on; it is switched on only when the answer is Allow. Callable from anywhere
  // on the main thread; does nothing when trusted, asked before, or window parts are off.
  void offerAccessibility();
  void setAccessibilityTrust(AccessibilityTrust trust) { accessibilityTrust_ = std::move(trust); }

  // Another launch asked this copy to come forward.
  void answerAnotherLaunch();
  // The desktop turned light or dark, or asked for more contrast: the tray icon follows.
  void followAppearance();

  // --- Quitting ---------------------------------------------------------------------------
  // The answer to a terminate request: stay, terminate now, or the answer comes later.
  enum class TerminateReply { cancel = 0, now = 1, later = 2 };
  // Where a terminate request comes from: the session (its manager's request to save before
  // logging out, or SIGTERM or SIGINT), which waits for the quit's steps, or this program.
  enum class TerminateSource { session, program };

  TerminateReply shouldQuit(TerminateSource source);
  // Asks and, when the answer is now, terminates.
  void terminateRequested(TerminateSource source);
  // The Quit item of the menu and of the panel.
  void requestQuit();
  void aboutToQuit();

  // The steps the quit sequence runs.
  void prepareForQuit(std::function<void()> done);
  void reviewForQuit(std::function<void(bool)> done);
  bool readyToQuit() const;
  void finishQuit(bool allow);
  void continueQuitAfterMarkup(bool goOn, std::function<void(bool)> done);
  void resumeQuitWhenSettled(std::function<void(bool)> done);
  // The immediate test: nothing needs asking or waiting for.
  bool nothingHoldsQuit() const;
  void showQuitWaiting();
  void surfaceQuitBlocker();
  // After a cancelled quit: opens each capture, or names it in a notice.
  void presentSavedCaptures(const std::vector<std::filesystem::path>& urls);
  // The capture coordinator's busy state changed: work ended or began, and a waiting quit
  // learns whether the capture has settled.
  void captureBusyChanged();

  bool quitUnderWay() const { return termination_.underWay(); }
  AppTermination& termination() { return termination_; }
  AppTerminationWaiting& quitWaiting() { return quitWaiting_; }
  // The parts not in this build answer that nothing is unkept; tests and later parts set their own.
  QuitParts& quitParts() { return quitParts_; }
  void setQuitParts(QuitParts parts) { quitParts_ = std::move(parts); }
  // What terminating now does; the application's event loop ends.
  std::function<void()> terminateApplication;
  // Captures written while a quit was under way, shown if it is cancelled.
  std::vector<std::filesystem::path> savedDuringQuit;
  // The editor centre's own quit flags, kept here until the editor centre exists.
  bool editorQuitPending() const { return editorQuitPending_; }
  bool editorPreparingToQuit() const { return editorPreparingToQuit_; }

  // --- Moving captures to the Trash ---------------------------------------------------------
  // What a move to the Trash came to: moved, failed, or nothing to report.
  struct TrashOutcome {
    enum class Case { moved, failed, nothingToReport };
    Case kind = Case::moved;
    std::optional<TrashError> error;
  };
  // Moves the capture with its own sidecars; the files moved, or why nothing was.
  using TrashMover = std::function<std::variant<std::vector<std::filesystem::path>, TrashError>(const CaptureItem&)>;
  void trashCapture(const CaptureItem& item);
  void reportTrash(const TrashOutcome& outcome, const CaptureItem& item);
  // `moveCaptureToTrash` by default; tests give their own.
  TrashMover trashMover;
  // Called after every attempt, so the library and the editor's strip show the folder as it is.
  std::function<void()> refreshCaptureLists;

  // After a change of interface language or glass: every part of the interface is
  // built again in place.
  void rebuildInterface();
  // After any other settings change: the cached values and the parts that show them.
  void applySettings();
  // The seconds left of a delayed capture, or none when it stops counting.
  void countdownChanged(std::optional<int> seconds);

  // Made by the launch steps; none before.
  StatusMenuController* statusMenu() const { return statusMenu_.get(); }
  // Made on first use.
  LauncherBar& launcher();
  // Shows or puts the bar away by its setting, and tells how to bring it back.
  void flipLauncher();
  // Whether the desktop has a tray to hold the icon now; tests give their own answer.
  std::function<bool()> hasTray;
  // Without a tray the bar is the one way in: it shows for this run, whatever the settings
  // say, until the user puts it away. Nothing happens with a tray or a bar already shown.
  void showBarAsTheWayIn();
  bool barShowsAsTheWayIn() const { return barShowsAsTheWayIn_; }
  bool launcherIsAside() const { return launcherIsAside_; }
  // What the main menu's own items do.
  MainMenuActions mainMenuActions();

  // --- Updates ----------------------------------------------------------------------------
  // Made at launch, or on first use; without an update key it has no updater.
  UpdateCenter& updates();
  // Keeps the updater's automatic checks equal to the setting.
  void followAutomaticChecks();
  // The program an installed update starts once this copy has quit; none otherwise.
  const std::optional<std::filesystem::path>& relaunchAfterQuit() const { return relaunchAfterQuit_; }

  // --- The welcome --------------------------------------------------------------------------
  // Made on first use, wired to the bar, the tray, the captures and the interface.
  WelcomeWindowController& welcome();
  bool hasWelcome() const { return welcome_ != nullptr; }
  // Shows the welcome on request (the settings' Help pane), the bar put away while it is open.
  void showWelcome(Welcome::Page page);
  // Where the welcome's icon lands: the bar's handle, else the tray icon, else nowhere.
  std::optional<WelcomeLanding> welcomeLanding();
  void welcomeClosed();
  // While the welcome window is open the update centre keeps quiet.
  bool isWelcoming() const;
  // The launch's decision: the page the welcome opens at, or none.
  std::optional<Welcome::Page> welcomeAtLaunch() const { return welcomeAtLaunch_; }
  bool launcherAwayForWelcome() const { return launcherAwayForWelcome_; }
  bool welcomeIsTheFirst() const { return welcomeIsTheFirst_; }
  const Welcome::Trial& welcomeTrial() const { return welcomeTrial_; }
  // The tray icon's place on screen (placement space), when the tray tells it; tests give their own.
  std::function<std::optional<QRectF>()> trayIconPlace;
  // Plays the capture sound (as far as sounds are on); tests listen instead.
  std::function<void()> playSound;

private:
  // The launch steps make the tray's menu.
  friend class LaunchSteps;

  // The captures store follows the folder of the settings; the lists of captures show it.
  void followCapturesFolder();
  // The parts' state with this delegate's own quit.
  CommandState commandState() const;
  void accessibilityAnswered(AccessibilityQuestion::Answer answer);
  // The application is about to end: an open welcome keeps its page for the next launch.
  void willTerminate();

  SettingsStore& settings_;
  HotkeyCenter hotkeys_;
  GlobalShortcuts globalShortcuts_;
  WindowsAside aside_;
  AccessibilityTrust accessibilityTrust_ = AccessibilityTrust::live();
  AppTermination termination_;
  AppTerminationWaiting quitWaiting_;
  QuitParts quitParts_ = QuitParts::nothingUnkept();
  bool editorQuitPending_ = false;
  bool editorPreparingToQuit_ = false;
  std::uint64_t editorQuitSequence_ = 0;
  std::unique_ptr<StatusMenuController> statusMenu_;
  std::unique_ptr<LauncherBar> launcher_;
  bool launcherIsAside_ = false;
  // A still or text capture ran since the program was last idle.
  bool captureRan_ = false;
  bool barShowsAsTheWayIn_ = false;
  std::optional<Welcome::Page> welcomeAtLaunch_;
  bool launcherAwayForWelcome_ = false;
  bool welcomeIsTheFirst_ = false;
  Welcome::Trial welcomeTrial_;
  std::unique_ptr<WelcomeWindowController> welcome_;
  // After the bar, whose events it follows.
  std::unique_ptr<BarPlacement> barPlacement_;
  // Last: the parts register keys in `hotkeys_` and go before it.
  std::unique_ptr<CommandParts> parts_;
  // After the parts, which its callbacks ask.
  std::unique_ptr<UpdateCenter> updates_;
  std::optional<std::filesystem::path> relaunchAfterQuit_;
};

}  // namespace Vorell
