#pragma once

#include "VorellApp/Editor/EditorDeparture.h"
#include "VorellApp/Editor/EditorRecoveryInteraction.h"
#include "VorellCore/Document/EditorDocument.h"
#include "VorellCore/Sidecars/CaptureItem.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include <QUuid>

namespace Vorell {

class CaptureStore;
class EditorWindowController;
class SettingsStore;

// The only way into the application's one editor window: makes the window on first need and
// keeps it for the life of the process (closing hides it), counts it among the open windows,
// and refuses every opening while a quit is under way. Main thread only.
class EditorCenter {
public:
  EditorCenter(CaptureStore& store, SettingsStore& settings);
  ~EditorCenter();
  EditorCenter(const EditorCenter&) = delete;
  EditorCenter& operator=(const EditorCenter&) = delete;

  // Opens the capture in the editor, presenting it; a failure shows the open-failure notice.
  void open(const std::filesystem::path& url, std::shared_ptr<EditorDocument> document = nullptr);
  // Takes over quick mark-up's document; `done` tells whether the editor took it.
  void openTransferred(const std::filesystem::path& url, std::shared_ptr<EditorDocument> document,
                       std::function<void(bool)> done);
  // Shows the capture on show again, or the most recent capture that opens (the newest that
  // does not is named in a notice); false when there is none or a quit forbids it.
  bool showEditor();
  // Makes the window on the most recent capture without showing it.
  void prepareEditor();
  // A capture was taken: a window made ahead and not shown yet lets go of its older picture.
  void captureMade();
  void present(EditorWindowController& window);
  // Brings forward whatever the quit waits for.
  void showQuitBlocker();
  // After a change of interface language or glass: a new window in the new look takes over the
  // capture on show, its place, tool, style, zoom and scrolling.
  void rebuildForInterfaceChange();

  EditorWindowController* editor() const { return editor_.get(); }
  bool isOpen() const { return isOpen_; }

  // The quit's flags, written by the shell.
  bool quitPending = false;
  bool isPreparingToQuit = false;

  // How the editor asks the user and presents itself; every window it makes is given it.
  EditorRecoveryInteraction recovery = EditorRecoveryInteraction::standard();

  // --- Quitting ---------------------------------------------------------------------------------
  // Runs a closure once no video export is under way.
  using NextStep = std::function<void(std::function<void()>)>;
  // Number of the current editor step of a quit; a late answer of another step does nothing.
  std::uint64_t quitSequence = 0;
  // What the user reviewed during this quit; emptied when the quit ends without quitting.
  std::shared_ptr<EditorQuitReview> quitReview = std::make_shared<EditorQuitReview>();
  // The editor step of a quit, once the shell has made sure no other step runs: marks it under
  // way with a new number and asks the window to leave its capture; `done` tells whether the
  // quit may go on.
  void beginQuitStep(std::function<void(bool)> done, NextStep nextStep);
  void leaveForQuit(std::uint64_t step, std::function<void(bool)> done, std::shared_ptr<EditorQuitReview> review,
                    NextStep nextStep);
  void cancelQuit();
  // The shell's readiness test: no window, or nothing pending and every unkept edit reviewed.
  bool isReadyToQuit();
  // The window holds unkept edits this quit's review does not cover.
  bool holdsUnreviewedWork();
  bool hasOpenLeavePrompt() const;
  // Quick mark-up's unkept marks reviewed in a second, short-lived editor window; `answered`
  // tells whether the user let them go.
  void openMarkupQuitReview(std::shared_ptr<EditorDocument> document, std::shared_ptr<EditorQuitReview> review,
                            std::function<void(bool)> answered);
  EditorWindowController* markupQuitEditor() const { return markupQuitEditor_.get(); }

  std::function<void()> onQuitWaiting;
  std::function<void()> onQuitRecovery;
  std::function<void()> onShowLibrary;
  std::function<void(const CaptureItem&)> onTrash;
  // Gives a new editor window what every ordinary window of the application has (its menu bar).
  std::function<void(EditorWindowController&)> onWindowMade;

private:
  // Opens the capture at that place among the newest, else the next one that opens; false when
  // the list holds none there.
  bool openNewestFrom(std::size_t place);
  void attach(EditorWindowController& window);
  void editorClosed();
  bool quitting() const { return quitPending || isPreparingToQuit; }
  void rebuildEditor(EditorWindowController& old);
  // Quitting.
  void windowNeedsRecovery(EditorWindowController& window);
  bool stepIsCurrent(std::uint64_t step) const { return isPreparingToQuit && step == quitSequence; }
  void departForQuitStep(std::uint64_t step, std::function<void(bool)> done, std::shared_ptr<EditorQuitReview> review,
                         NextStep nextStep);
  void quitDepartureEnded(std::uint64_t step, bool left, const std::function<void(bool)>& done,
                          const std::shared_ptr<EditorQuitReview>& review, const NextStep& nextStep);
  void recheckAfterExports(std::uint64_t step, const std::function<void(bool)>& done,
                           const std::shared_ptr<EditorQuitReview>& review, const NextStep& nextStep);
  void markupQuitEnded(const QUuid& generation, bool left, const std::function<void(bool)>& answered);
  void closeMarkupQuitEditor();

  CaptureStore& store_;
  SettingsStore& settings_;
  std::unique_ptr<EditorWindowController> editor_;
  std::unique_ptr<EditorWindowController> markupQuitEditor_;
  std::optional<QUuid> markupQuitGeneration_;
  bool isOpen_ = false;
  // The window was made ahead and has not been shown since.
  bool madeAhead_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Vorell
