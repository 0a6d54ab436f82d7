/*
 * Carries the editor through a quit in numbered steps: the window is asked to leave its capture,
 * exports are waited out through nextStep, and the window is checked again before done reports
 * true. Answers can arrive late, so stepIsCurrent compares them with quitSequence and drops those
 * of an older or cancelled step. The review object travels through the whole chain, which lets a
 * repeated question skip what was already settled. Quick mark-up's marks are asked about in a
 * second window, which is guarded by its own generation id instead of the step number.
 */
#include "VorellApp/Editor/EditorCenter.h"
#include "VorellApp/Editor/EditorLeavePrompt.h"
#include "VorellApp/Editor/EditorLeaving.h"
#include "VorellApp/Editor/EditorWindowController.h"

#include <QPointer>
#include <QTimer>

namespace Vorell {

// --- A question of a window ------------------------------------------------------------------------

void EditorCenter::windowNeedsRecovery(EditorWindowController& window) {
  if (&window == markupQuitEditor_.get()) {
    // The mark-up review's window comes forward only while its own review is still the current one.
    if (markupQuitGeneration_) {
      if (onQuitRecovery) onQuitRecovery();
      if (recovery.presentEditor) recovery.presentEditor(window, false);
    }
    // Returns even when no generation is set, so the review's window never falls through to the
    // rules for the main editor below.
    return;
  }
  if (!quitting()) {
    present(window);
    return;
  }
  // During a quit the window comes forward only if it has a departure to settle; otherwise the
  // mark-up review or the plain waiting state gets the attention.
  if (window.leaving().hasPendingDeparture() || window.leaving().isResolving()) {
    if (onQuitRecovery) onQuitRecovery();
    present(window);
  } else if (markupQuitEditor_) {
    showQuitBlocker();
  } else if (onQuitWaiting) {
    onQuitWaiting();
  }
}

void EditorCenter::showQuitBlocker() {
  // The mark-up review is asked before the main editor. A window without an onNeedsRecovery
  // handler is passed over, so the last resort is the waiting callback.
  if (markupQuitEditor_ && markupQuitEditor_->onNeedsRecovery) {
    markupQuitEditor_->onNeedsRecovery();
    return;
  }
  if (editor_ && (editor_->leaving().hasPendingDeparture() || editor_->leaving().isResolving()) &&
      editor_->onNeedsRecovery) {
    editor_->onNeedsRecovery();
    return;
  }
  if (onQuitWaiting) onQuitWaiting();
}

bool EditorCenter::hasOpenLeavePrompt() const {
  return (markupQuitEditor_ && EditorLeavePrompt::hasOpenPrompt(markupQuitEditor_->window())) ||
         (editor_ && EditorLeavePrompt::hasOpenPrompt(editor_->window()));
}

// --- The editor's step of a quit --------------------------------------------------------------------

void EditorCenter::beginQuitStep(std::function<void(bool)> done, NextStep nextStep) {
  // Both flags must be set before leaveForQuit, because stepIsCurrent needs isPreparingToQuit;
  // without it the step would return without ever calling done.
  isPreparingToQuit = true;
  quitPending = true;
  // With quitSequence at 4 this step becomes 5, and an answer still carrying 4 is ignored from
  // here on.
  const std::uint64_t step = ++quitSequence;
  if (onQuitWaiting) onQuitWaiting();
  leaveForQuit(step, std::move(done), quitReview, std::move(nextStep));
}

void EditorCenter::leaveForQuit(std::uint64_t step, std::function<void(bool)> done,
                                std::shared_ptr<EditorQuitReview> review, NextStep nextStep) {
  if (!stepIsCurrent(step)) return;
  if (!editor_) {
    // No window means nothing to leave. quitPending stays true, so quitting() still holds after
    // this step has ended.
    isPreparingToQuit = false;
    done(true);
    return;
  }
  departForQuitStep(step, std::move(done), std::move(review), std::move(nextStep));
}

void EditorCenter::departForQuitStep(std::uint64_t step, std::function<void(bool)> done,
                                     std::shared_ptr<EditorQuitReview> review, NextStep nextStep) {
  // The callbacks may outlive this object, so the raw pointer is used only after the weak flag has
  // locked.
  std::weak_ptr<bool> alive = alive_;
  EditorCenter* center = this;
  editor_->leaving().departForQuit(
      review, [alive, center, step] { return alive.lock() && center->stepIsCurrent(step); },
      [alive, center, step, done, review, nextStep](bool left) {
        if (alive.lock()) center->quitDepartureEnded(step, left, done, review, nextStep);
      });
}

void EditorCenter::quitDepartureEnded(std::uint64_t step, bool left, const std::function<void(bool)>& done,
                                      const std::shared_ptr<EditorQuitReview>& review, const NextStep& nextStep) {
  if (!stepIsCurrent(step)) return;
  if (!left) {
    isPreparingToQuit = false;
    quitPending = false;
    // A new review object replaces the old one, so answers given in this abandoned quit do not
    // count in the next.
    quitReview = std::make_shared<EditorQuitReview>();
    done(false);
    return;
  }
  if (onQuitWaiting) onQuitWaiting();
  std::weak_ptr<bool> alive = alive_;
  EditorCenter* center = this;
  // Everything is captured by copy, since nextStep may run the closure after the referenced
  // parameters are gone.
  auto recheck = [alive, center, step, done, review, nextStep] {
    if (alive.lock()) center->recheckAfterExports(step, done, review, nextStep);
  };
  if (nextStep) {
    nextStep(std::move(recheck));
  } else {
    recheck();
  }
}

// Ends the step if the window is still settled, or departs again under the same step number, so
// the round of leaving, exporting and checking repeats until it settles or the user refuses.
void EditorCenter::recheckAfterExports(std::uint64_t step, const std::function<void(bool)>& done,
                                       const std::shared_ptr<EditorQuitReview>& review, const NextStep& nextStep) {
  if (!stepIsCurrent(step)) return;
  if (!editor_ || editor_->settledForQuit(*review)) {
    isPreparingToQuit = false;
    done(true);
    return;
  }
  // An export or a reload left a newly unkept edit meanwhile: the window asks again.
  departForQuitStep(step, done, review, nextStep);
}

bool EditorCenter::isReadyToQuit() {
  return !editor_ || editor_->settledForQuit(*quitReview);
}

bool EditorCenter::holdsUnreviewedWork() {
  return editor_ && !editor_->leaving().isCoveredBy(*quitReview);
}

void EditorCenter::cancelQuit() {
  // The number moves on and the generation is cleared before the departures are cancelled, so
  // refusals they trigger arrive stale and call neither done nor answered.
  ++quitSequence;
  isPreparingToQuit = false;
  quitPending = false;
  quitReview = std::make_shared<EditorQuitReview>();
  markupQuitGeneration_.reset();
  if (markupQuitEditor_) {
    markupQuitEditor_->leaving().cancelQuitDeparture();
    closeMarkupQuitEditor();
  }
  if (editor_) editor_->leaving().cancelQuitDeparture();
}

// --- Quick mark-up's review -------------------------------------------------------------------------

void EditorCenter::openMarkupQuitReview(std::shared_ptr<EditorDocument> document,
                                        std::shared_ptr<EditorQuitReview> review, std::function<void(bool)> answered) {
  if (!document) {
    answered(false);
    return;
  }
  std::optional<EditorWindowController::LoadFailure> failure;
  auto window = std::make_unique<EditorWindowController>(document->currentURL(), store_, settings_, document, failure);
  if (failure) {
    answered(false);
    return;
  }
  // An earlier review is closed only once the new window has loaded; a failure above leaves it in
  // place.
  if (markupQuitEditor_) closeMarkupQuitEditor();
  attach(*window);
  // Not one of the counted windows: it comes forward only when its question needs the user.
  window->onClose = nullptr;
  const QUuid generation = QUuid::createUuid();
  markupQuitGeneration_ = generation;
  // Window and generation are stored before departForQuit, because markupQuitEnded drops an answer
  // that finds either one missing.
  markupQuitEditor_ = std::move(window);
  std::weak_ptr<bool> alive = alive_;
  EditorCenter* center = this;
  markupQuitEditor_->leaving().departForQuit(
      std::move(review),
      [alive, center, generation] { return alive.lock() && center->markupQuitGeneration_ == generation; },
      [alive, center, generation, answered](bool left) {
        if (alive.lock()) center->markupQuitEnded(generation, left, answered);
      });
}

void EditorCenter::markupQuitEnded(const QUuid& generation, bool left, const std::function<void(bool)>& answered) {
  if (markupQuitGeneration_ != generation || !markupQuitEditor_) return;
  // State is cleared before answered runs, so that callback can already start another review.
  markupQuitGeneration_.reset();
  closeMarkupQuitEditor();
  answered(left);
}

void EditorCenter::closeMarkupQuitEditor() {
  if (!markupQuitEditor_) return;
  // The window may be answering from inside its own departure; it goes once the loop is back.
  std::shared_ptr<EditorWindowController> closing(markupQuitEditor_.release());
  closing->onClose = nullptr;
  closing->loading().clearShownCapture();
  closing->window()->close();
  // The empty lambda exists only to hold the last reference until the timer has fired.
  QTimer::singleShot(0, [closing] {});
}

}  // namespace Vorell
