/*
 * Connects the controller to EditorLeaving, which carries out the departures from a capture.
 * leaving() builds that object on first use and gives it a host of callbacks into the controller;
 * the departure methods below forward to it, so calling one of them is enough to create it.
 * Control comes back through the host, for instance to commit text, settle a reload, save a copy
 * or show a neighbour after a removal.
 */
#include "VorellApp/Editor/EditorWindowController.h"
#include "VorellApp/Editor/HeldVideo.h"

#include <QPointer>

namespace Vorell {

// --- Leaving a capture -------------------------------------------------------------------------------

EditorLeaving& EditorWindowController::leaving() {
  if (leaving_) return *leaving_;
  // The callbacks hold a QPointer because leaving_ is shared and may outlive the controller; once
  // the controller is gone they answer with null, false or nothing.
  QPointer<EditorWindowController> self(this);
  EditorLeaving::Host host;
  host.window = [self]() -> QWidget* { return self ? self->window_ : nullptr; };
  host.recoveryInteraction = EditorRecoveryInteraction::standard();
  host.document = [self] { return self ? self->document_ : nullptr; };
  // This build shows no video workbench, so no video is ever held.
  host.heldVideos = [] { return std::vector<std::shared_ptr<HeldVideo>>{}; };
  host.videoOnShow = [] { return std::shared_ptr<HeldVideo>(); };
  host.finishTextEditing = [self] {
    if (self && self->canvas_) self->canvas_->model().commitTextEditing();
  };
  // A controller that is gone counts as settled, so true is returned here where the other
  // yes-or-no callbacks return false.
  host.applyPendingReload = [self] { return !self || self->settlePendingReload(); };
  host.startAvailabilityRetry = [self] {
    if (self) self->scheduleAvailabilityRetry();
  };
  host.savePictureCopy = [self](const std::filesystem::path& destination) {
    return self && self->saveCopy(self->document_, destination);
  };
  // Without a location there is no capture to name; with one, the identity may still be missing.
  host.shownCapture = [self]() -> std::optional<std::pair<std::optional<FileIdentity>, std::filesystem::path>> {
    if (!self) return std::nullopt;
    const auto location = self->currentLocation();
    if (!location) return std::nullopt;
    return std::make_pair(self->currentIdentity(), *location);
  };
  host.leaveRemovedCapture = [self] {
    if (self) self->leaveRemovedCapture();
  };
  // The controller's hook is looked up at the time of the call, so it can be set or replaced after
  // leaving_ has been built.
  host.onNeedsRecovery = [self] {
    if (self && self->onNeedsRecovery) self->onNeedsRecovery();
  };
  host.onQuitWaiting = [self] {
    if (self && self->onQuitWaiting) self->onQuitWaiting();
  };
  host.quitIsPending = [self] { return self && self->quitIsPending && self->quitIsPending(); };
  leaving_ = EditorLeaving::make(std::move(host));
  return *leaving_;
}

void EditorWindowController::setRecoveryInteraction(EditorRecoveryInteraction interaction) {
  leaving().host().recoveryInteraction = std::move(interaction);
}

bool EditorWindowController::isDiscardingForDeparture() const {
  // Asks leaving_ directly, so the question alone does not build it.
  return leaving_ && leaving_->isDiscarding();
}

void EditorWindowController::setDeparture(std::shared_ptr<Departure> departure) {
  leaving().setDeparture(std::move(departure));
}

void EditorWindowController::cancelDeparture() {
  leaving().cancelDeparture();
}

void EditorWindowController::departForQuit(std::shared_ptr<QuitReview> review, std::function<bool()> stillPending,
                                           std::function<void(bool)> completion) {
  leaving().departForQuit(std::move(review), std::move(stillPending), std::move(completion));
}

void EditorWindowController::departForRemoval(const std::filesystem::path& url, EditorLeaving::Removal removal,
                                              EditorLeaving::RemovalDone completion) {
  // The path is tidied by its text alone: /a/b/../c.png becomes /a/c.png, without following links
  // on disk.
  leaving().departForRemoval(url.lexically_normal(), std::move(removal), std::move(completion));
}

void EditorWindowController::setPendingRebuild(std::function<void()> rebuild) {
  leaving().setPendingRebuild(std::move(rebuild));
}

void EditorWindowController::runPendingRebuild() {
  leaving().runPendingRebuild();
}

// The order matters: committing text can add an edit or queue a reload, and a reload can change
// the document, so the review's coverage is judged last. A departure still pending or being
// resolved answers false before anything is touched.
bool EditorWindowController::settledForQuit(const QuitReview& review) {
  EditorLeaving& state = leaving();
  if (state.hasPendingDeparture() || state.isResolving()) return false;
  if (canvas_) canvas_->model().commitTextEditing();
  if (state.host().applyPendingReload && !state.host().applyPendingReload()) return false;
  return state.isCoveredBy(review);
}

void EditorWindowController::leaveRemovedCapture() {
  // The list is refreshed before the strip is asked for a neighbour.
  refreshHistory();
  if (strip_) strip_->showNeighbourAfterRemoval();
}

}  // namespace Vorell
