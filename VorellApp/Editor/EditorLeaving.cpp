/*
 * Decides when the editor may let go of captures with unsaved edits. setDeparture() stores a
 * departure, and startDeparture() runs it if nothing is left to ask about; otherwise it presents a
 * prompt for one capture. Discarding or saving a copy acknowledges that capture and starts the
 * departure again, so several captures are asked about one after another, while staying or a
 * failed copy cancels it. Quitting and moving a capture to the Trash take the same path as
 * departures of their own. Acknowledgements last for one departure and are cleared when it
 * finishes or is cancelled.
 */
#include "VorellApp/Editor/EditorLeaving.h"

#include "VorellApp/Editor/HeldVideo.h"
#include "VorellCore/Document/EditorDocument.h"
#include "VorellCore/Document/PictureCopy.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace Vorell {

using HeldCapture::Standing;

// What an open prompt is about: the departure it was asked for and the capture, so that a late
// answer can tell whether it still counts.
struct EditorLeaving::Asked {
  // Held weakly, so that an answer still to come does not keep a replaced departure alive.
  std::weak_ptr<EditorDeparture> departure;
  // Copied from the departure, so that it can still be read after the departure is gone.
  bool quitting = false;
  std::weak_ptr<EditorDocument> picture;
  // Held strongly, unlike the picture: the video lives at least as long as the callbacks carrying
  // this struct, while the picture may be gone by the time an answer comes.
  std::shared_ptr<HeldVideo> video;
  std::filesystem::path url;
};

std::shared_ptr<EditorLeaving> EditorLeaving::make(Host host) {
  // A shared_ptr must own the object from the start, because starting, finishing and cancelling a
  // departure call shared_from_this().
  return std::shared_ptr<EditorLeaving>(new EditorLeaving(std::move(host)));
}

// --- What needs review ---------------------------------------------------------------------------

std::shared_ptr<EditorDocument> EditorLeaving::pictureNeedingReview() {
  auto document = host_.document ? host_.document() : nullptr;
  if (!document) return nullptr;
  // During a quit the quit review alone decides what was acknowledged, and it stores the edit
  // beside the picture. Outside a quit, acknowledging the document is enough.
  if (quitReview_) {
    if (quitReview_->covers(*document)) return nullptr;
  } else if (acknowledgedPicture_.lock() == document) {
    return nullptr;
  }
  if (!document->hasUnkeptChanges()) return nullptr;
  // A removal concerns only the capture being removed, so unsaved edits to another picture do not
  // hold it up.
  if (pendingDeparture_ && pendingDeparture_->removal && !pendingDeparture_->removal->matchesPicture(*document)) {
    return nullptr;
  }
  return document;
}

std::vector<std::shared_ptr<HeldVideo>> EditorLeaving::unkeptVideos() {
  // A host that supplies no list counts as holding no videos.
  std::vector<std::shared_ptr<HeldVideo>> held = host_.heldVideos ? host_.heldVideos() : decltype(held){};
  std::erase_if(held, [](const std::shared_ptr<HeldVideo>& video) { return !video || !video->hasUnkeptChanges(); });
  return held;
}

bool EditorLeaving::isAcknowledged(const HeldVideo& video) const {
  // Videos are compared by address. An expired entry locks to null and so matches no video.
  return std::any_of(acknowledgedVideos_.begin(), acknowledgedVideos_.end(),
                     [&video](const std::weak_ptr<HeldVideo>& known) { return known.lock().get() == &video; });
}

std::shared_ptr<HeldVideo> EditorLeaving::videoNeedingReview() {
  for (const auto& video : unkeptVideos()) {
    // The video that the pending departure is itself reviewing does not count as an obstacle to
    // it.
    if (pendingDeparture_ && pendingDeparture_->reviewingVideo == video) continue;
    if (quitReview_ ? quitReview_->covers(*video) : isAcknowledged(*video)) continue;
    if (pendingDeparture_ && pendingDeparture_->removal &&
        !pendingDeparture_->removal->matches(video->openedIdentity(), video->currentURL())) {
      continue;
    }
    return video;
  }
  return nullptr;
}

std::optional<EditorError> EditorLeaving::requireNothingUnreviewed() {
  // While a departure runs after something was acknowledged, checks made from inside its step must
  // pass, or the edits just given up would block it again.
  if (discardingForDeparture_) return std::nullopt;
  // The text being typed is committed first because it can add an edit, and outside changes are
  // applied next. Asking about unsaved edits before either would judge an outdated state.
  if (host_.finishTextEditing) host_.finishTextEditing();
  const bool reloaded = host_.applyPendingReload ? host_.applyPendingReload() : true;
  if (auto picture = pictureNeedingReview()) {
    // A reload that could not be applied is reported as a conflict even when the picture's own
    // standing does not say so.
    if (!reloaded || picture->inspect().standing == Standing::inConflict) return EditorError::inConflict();
    return EditorError::unkeptChanges();
  }
  auto onShow = host_.videoOnShow ? host_.videoOnShow() : nullptr;
  auto video = videoNeedingReview();
  // A conflict is reported only for the video on show; other held videos are reported as having
  // unsaved edits.
  if (video && video == onShow && video->inspect().standing == Standing::inConflict) return EditorError::inConflict();
  if (video) return EditorError::unkeptChanges();
  return std::nullopt;
}

bool EditorLeaving::isCoveredBy(const EditorQuitReview& review) {
  if (auto document = host_.document ? host_.document() : nullptr) {
    // Only unsaved edits need covering. With an unchanged picture and no unsaved videos the result
    // is true, since all_of holds for an empty list.
    if (document->hasUnkeptChanges() && !review.covers(*document)) return false;
  }
  const auto videos = unkeptVideos();
  return std::all_of(videos.begin(), videos.end(), [&review](const auto& video) { return review.covers(*video); });
}

QString EditorLeaving::leaveReason(Standing standing, const std::optional<EditorError>& refusal, bool isVideo) {
  const InterfaceLanguage language = currentInterfaceLanguage();
  // A refusal is the more specific explanation, so it takes precedence over the standing.
  if (refusal) return QString::fromStdString(refusal->errorDescription(language));
  switch (standing) {
    case Standing::temporarilyUnavailable:
      return QString::fromStdString(EditorError::temporarilyUnavailable().errorDescription(language));
    case Standing::changedElsewhere:
      return QString::fromStdString(EditorError::changedElsewhere().errorDescription(language));
    case Standing::inConflict:
      return QString::fromStdString(EditorError::inConflict().errorDescription(language));
    case Standing::asHeld:
      break;
  }
  if (isVideo) {
    return phrase(u"這份編輯只留在畫面上。請另存一份、放掉未存編輯，或留在這支。",
                  u"This edit is held only here. Save a copy, discard the unsaved edits, or stay here.", language);
  }
  return QString::fromStdString(EditorError::unkeptChanges().errorDescription(language));
}

// --- Installing, resolving and ending a departure ------------------------------------------------

void EditorLeaving::setDeparture(std::shared_ptr<EditorDeparture> departure) {
  if (!departure) return;
  if (resolvingDeparture_) {
    needsRecovery();
    // While the prompt is up only a plain open may redirect the pending one; the rest is refused.
    const bool pendingHolds = pendingDeparture_ && (pendingDeparture_->quitting || pendingDeparture_->carriesDocument ||
                                                    pendingDeparture_->removal);
    // With a prompt up for opening A, a request to open B replaces A, and the answer then decides
    // about B. A pending quit, removal or departure that carries a document stays, and the
    // newcomer is refused; a new removal is refused in either case.
    if (pendingHolds || departure->removal) {
      departure->refuse();
      return;
    }
  }
  // The new departure is in place before the old one is refused, because the refusal may call back
  // and set yet another. The check below starts this one only if it is still the pending one.
  auto replaced = std::exchange(pendingDeparture_, departure);
  if (replaced) replaced->refuse();
  if (pendingDeparture_ == departure && !resolvingDeparture_) startDeparture();
}

void EditorLeaving::startDeparture() {
  // A step run from here may let go of the window that holds this.
  const auto keep = shared_from_this();
  if (!pendingDeparture_) return;
  if (!requireNothingUnreviewed()) {
    // Taken out of the member before it runs, so that the step can set a new departure without
    // replacing the one being carried out.
    auto departure = std::exchange(pendingDeparture_, nullptr);
    resolvingDeparture_ = false;
    std::vector<std::shared_ptr<HeldVideo>> acknowledged;
    for (const auto& video : acknowledgedVideos_) {
      if (auto alive = video.lock()) acknowledged.push_back(alive);
    }
    // Set only when something was acknowledged; finishDeparture() clears it again after the step.
    discardingForDeparture_ = !acknowledgedPicture_.expired() || !acknowledgedVideos_.empty();
    // Acknowledged videos are let go here for a plain departure only. A removal forgets its own
    // videos once the file has been moved, and a quit leaves them held at this point.
    if (!departure->removal && !departure->quitting && !acknowledged.empty() && host_.forgetVideos) {
      host_.forgetVideos(acknowledged);
    }
    departure->takeRefusal();
    if (departure->run) departure->run();
    finishDeparture();
    return;
  }

  Asked asked;
  asked.departure = pendingDeparture_;
  asked.quitting = pendingDeparture_->quitting;
  // The picture is asked about before any video, and each prompt concerns one capture; the next is
  // found when startDeparture() runs again after the answer.
  if (auto picture = pictureNeedingReview()) {
    asked.picture = picture;
    asked.url = picture->currentURL();
  } else if (auto video = videoNeedingReview()) {
    asked.video = video;
    asked.url = video->currentURL();
  }
  // With no capture to name there is nothing to ask, so the departure is refused rather than left
  // pending without a prompt.
  if (asked.url.empty()) {
    cancelDeparture();
    return;
  }
  // Set before the prompt is presented, so that a request arriving while it is up is treated as a
  // redirect or refused.
  resolvingDeparture_ = true;

  Standing standing = Standing::asHeld;
  std::optional<EditorError> refusal;
  if (auto picture = asked.picture.lock()) {
    const auto inspection = picture->inspect();
    standing = inspection.standing;
    refusal = inspection.refusal;
    // Edits that can only leave from memory are held only here, and a copy takes them.
    if (PictureCopy::isHeldOnlyInMemory(inspection)) {
      standing = Standing::asHeld;
      refusal.reset();
    }
    recoveryPromptModel_ = picture.get();
  } else {
    const auto inspection = asked.video->inspect();
    standing = inspection.standing;
    refusal = inspection.refusal;
    recoveryPromptModel_ = asked.video.get();
  }
  const bool isVideo = asked.video != nullptr;
  // A copy is offered only where this window can write one.
  const bool writesCopies = isVideo ? static_cast<bool>(host_.saveVideoCopy) : static_cast<bool>(host_.savePictureCopy);
  std::weak_ptr<EditorLeaving> weak = weak_from_this();
  // Saving a copy is enabled only for the standing asHeld: a capture in conflict leaves discard
  // and stay. The callback carries its own copy of what was asked, so the answer is applied to
  // that capture even if another is on show by then.
  auto prompt = EditorLeavePrompt::make(
      QString::fromStdString(asked.url.filename().string()), leaveReason(standing, refusal, isVideo),
      standing == Standing::asHeld && writesCopies, isVideo, [weak, asked](Choice choice) {
        if (auto self = weak.lock()) self->leavePromptAnswered(choice, asked);
      });
  recoveryPrompt_ = prompt;
  if (standing == Standing::temporarilyUnavailable && host_.startAvailabilityRetry) host_.startAvailabilityRetry();
  needsRecovery();
  if (host_.recoveryInteraction.present) host_.recoveryInteraction.present(prompt, window());
}

bool EditorLeaving::answerStillCounts(const Asked& asked) const {
  if (!window()) return false;
  // A quit that was superseded or cancelled meanwhile takes no late answer.
  if (asked.quitting && (asked.departure.expired() || asked.departure.lock() != pendingDeparture_)) return false;
  return true;
}

void EditorLeaving::leavePromptAnswered(Choice choice, const Asked& asked) {
  if (!answerStillCounts(asked)) return;
  // Cleared before acting on the answer, since acknowledging may put up the prompt for the next
  // capture and store it in the same members.
  recoveryPrompt_.reset();
  recoveryPromptModel_ = nullptr;
  switch (choice) {
    case Choice::discard:
      if (asked.video) {
        acknowledge(asked.video);
      } else {
        acknowledge(asked.picture.lock());
      }
      return;
    case Choice::stay:
      cancelDeparture();
      return;
    case Choice::saveCopy:
      break;
  }
  if (!host_.recoveryInteraction.destination) {
    cancelDeparture();
    return;
  }
  std::weak_ptr<EditorLeaving> weak = weak_from_this();
  // resolvingDeparture_ stays true while the destination is being chosen, so new requests meet the
  // same rules as while the prompt was up.
  host_.recoveryInteraction.destination(asked.url, asked.video != nullptr, window(),
                                        [weak, asked](const std::optional<std::filesystem::path>& url) {
                                          if (auto self = weak.lock()) self->copyDestinationChosen(url, asked);
                                        });
}

void EditorLeaving::copyDestinationChosen(const std::optional<std::filesystem::path>& url, const Asked& asked) {
  if (!answerStillCounts(asked)) return;
  // Choosing no destination counts as staying.
  if (!url) {
    cancelDeparture();
    return;
  }
  if (asked.video) {
    if (!host_.saveVideoCopy) {
      cancelDeparture();
      return;
    }
    if (asked.quitting && host_.onQuitWaiting) host_.onQuitWaiting();
    std::weak_ptr<EditorLeaving> weak = weak_from_this();
    host_.saveVideoCopy(asked.video, *url, [weak, asked](bool saved) {
      auto self = weak.lock();
      // The save reports back through a callback, and the window may have closed or the quit been
      // cancelled by then, so the answer is checked again.
      if (!self || !self->answerStillCounts(asked)) return;
      if (saved) {
        self->acknowledge(asked.video);
      } else {
        self->cancelDeparture();
      }
    });
    return;
  }
  auto picture = asked.picture.lock();
  const auto onShow = host_.document ? host_.document() : nullptr;
  // savePictureCopy() receives just the destination, so the picture asked about must still be the
  // one on show, or a different one could be written. Any failure here cancels the departure and
  // the edits stay held.
  if (picture && picture == onShow && host_.savePictureCopy && host_.savePictureCopy(*url)) {
    acknowledge(picture);
    return;
  }
  cancelDeparture();
}

void EditorLeaving::acknowledge(const std::shared_ptr<EditorDocument>& picture) {
  // A picture that no longer exists needs no acknowledgement, but the departure must still go on.
  if (picture) {
    acknowledgedPicture_ = picture;
    if (quitReview_) {
      quitReview_->picture = picture;
      // The edit is recorded with the picture, so that the quit review can tell which state was
      // acknowledged.
      quitReview_->pictureEdit = picture->history().current;
    }
  }
  // Reset first; startDeparture() sets it again if another capture needs a prompt.
  resolvingDeparture_ = false;
  startDeparture();
}

void EditorLeaving::acknowledge(const std::shared_ptr<HeldVideo>& video) {
  if (video) {
    if (quitReview_) {
      // An earlier entry for the same video is replaced, so the list keeps one entry per video
      // with the edit acknowledged last.
      std::erase_if(quitReview_->videos, [&video](const auto& pair) { return pair.first.lock() == video; });
      quitReview_->videos.emplace_back(video, video->currentEdit());
    }
    if (!isAcknowledged(*video)) acknowledgedVideos_.push_back(video);
  }
  resolvingDeparture_ = false;
  startDeparture();
}

void EditorLeaving::cancelDeparture() {
  // A step run from here may let go of the window that holds this.
  const auto keep = shared_from_this();
  // The state is cleared before refuse(), whose callback may set a new departure; clearing
  // afterwards would wipe out that one's state.
  auto old = std::exchange(pendingDeparture_, nullptr);
  resolvingDeparture_ = false;
  acknowledgedPicture_.reset();
  acknowledgedVideos_.clear();
  quitReview_.reset();
  if (old) old->refuse();
  runPendingRebuild();
  runAfterDeparture();
}

void EditorLeaving::finishDeparture() {
  // A step run from here may let go of the window that holds this.
  const auto keep = shared_from_this();
  // Ends the pass granted to checks made during the step, before queued work runs and may ask
  // about unsaved edits again.
  discardingForDeparture_ = false;
  acknowledgedPicture_.reset();
  acknowledgedVideos_.clear();
  quitReview_.reset();
  runPendingRebuild();
  runAfterDeparture();
}

void EditorLeaving::runAfterDeparture() {
  // The list is emptied before the steps run, so a step that queues another adds to a fresh list
  // instead of changing the one being walked.
  for (auto& step : std::exchange(afterDeparture_, {})) {
    if (step) step();
  }
}

void EditorLeaving::runPendingRebuild() {
  // If a refusal or a finished step has started another departure, the rebuild stays stored until
  // that one ends.
  if (pendingDeparture_ || resolvingDeparture_) return;
  if (auto rebuild = std::exchange(pendingRebuild_, nullptr)) rebuild();
}

// --- Quitting --------------------------------------------------------------------------------------

void EditorLeaving::departForQuit(std::shared_ptr<EditorQuitReview> review, std::function<bool()> stillPending,
                                  std::function<void(bool)> completion) {
  std::weak_ptr<EditorLeaving> weak = weak_from_this();
  auto begin = [weak, review, stillPending, completion] {
    if (auto self = weak.lock()) {
      self->beginQuitDeparture(review, stillPending, completion);
    } else {
      completion(false);
    }
  };
  if (!pendingDeparture_ && !resolvingDeparture_) {
    begin();
    return;
  }
  // A departure already under way is left to finish or be cancelled first; both endings run this
  // queue, so the quit gets its turn and its completion is called.
  afterDeparture_.push_back(std::move(begin));
  needsRecovery();
}

void EditorLeaving::beginQuitDeparture(const std::shared_ptr<EditorQuitReview>& review,
                                       const std::function<bool()>& stillPending,
                                       const std::function<void(bool)>& completion) {
  // Asked again here because the quit may have been called off while this waited in the queue.
  if (!window() || (stillPending && !stillPending())) {
    completion(false);
    return;
  }
  // Must be set before setDeparture(), which may start at once and consult it to see what is
  // already acknowledged.
  quitReview_ = review;
  auto departure =
      std::make_shared<EditorDeparture>([completion] { completion(true); }, [completion] { completion(false); });
  departure->quitting = true;
  setDeparture(std::move(departure));
}

void EditorLeaving::cancelQuitDeparture() {
  if (!pendingIsQuitting()) return;
  if (auto prompt = recoveryPrompt_) {
    // Answering through the prompt closes its dialog, and its callback cancels the departure. If
    // the prompt was already answered and the destination is being chosen, recoveryPrompt_ is
    // empty and the departure is cancelled directly below; the late destination is then ignored.
    prompt->finish(Choice::stay);
    if (prompt->answer()) return;
  }
  cancelDeparture();
}

// --- Moving a capture to the Trash ----------------------------------------------------------------

void EditorLeaving::departForRemoval(const std::filesystem::path& url, Removal removal, RemovalDone completion) {
  if (host_.quitIsPending && host_.quitIsPending()) {
    needsRecovery();
    completion({EditorRemovalEnd::Case::failed, TrashError(RemovalRefusal::quitting)});
    return;
  }
  // The scope is fixed when the removal is requested, so that removalRun() can tell whether the
  // path still leads to the same file after the user has answered.
  auto scope = std::make_shared<const EditorRemovalScope>(EditorRemovalScope::of(url));
  std::weak_ptr<EditorLeaving> weak = weak_from_this();
  auto departure = std::make_shared<EditorDeparture>(
      [weak, scope, removal, completion] {
        if (auto self = weak.lock()) {
          self->removalRun(scope, removal, completion);
        } else {
          completion({});
        }
      },
      [completion] { completion({}); });
  departure->removal = scope;
  setDeparture(std::move(departure));
}

void EditorLeaving::removalRun(const std::shared_ptr<const EditorRemovalScope>& scope, const Removal& removal,
                               const RemovalDone& completion) {
  if (!window()) {
    completion({});
    return;
  }
  // A file replaced or moved since the request is not the one the user meant.
  if (scope->identity && fileIdentity(scope->url) != scope->identity) {
    completion({EditorRemovalEnd::Case::failed, TrashError(std::string(std::strerror(ENOENT)))});
    return;
  }
  // Everything tied to the file is gathered before it is moved, while its path and identity can
  // still be compared with what is held.
  std::vector<std::shared_ptr<HeldVideo>> collected;
  for (const auto& video : host_.heldVideos ? host_.heldVideos() : decltype(collected){}) {
    if (video && scope->matches(video->openedIdentity(), video->currentURL())) collected.push_back(video);
  }
  if (auto onShow = host_.videoOnShow ? host_.videoOnShow() : nullptr) {
    if (scope->matches(onShow->openedIdentity(), onShow->currentURL()) &&
        std::find(collected.begin(), collected.end(), onShow) == collected.end()) {
      collected.push_back(onShow);
    }
  }
  const auto shown = host_.shownCapture ? host_.shownCapture() : std::nullopt;
  // Identities decide when both are known; otherwise the two paths are compared.
  const bool showsRemoved = shown && (scope->identity && shown->first ? *shown->first == *scope->identity
                                                                      : isSameFile(shown->second, scope->url));
  // A failed move returns before anything is forgotten, so the unsaved edits stay held.
  if (auto failure = removal ? removal() : std::optional<TrashError>()) {
    completion({EditorRemovalEnd::Case::failed, std::move(failure)});
    return;
  }
  if (!collected.empty() && host_.forgetVideos) host_.forgetVideos(collected);
  if (showsRemoved && host_.leaveRemovedCapture) host_.leaveRemovedCapture();
  completion({EditorRemovalEnd::Case::moved, std::nullopt});
}

}  // namespace Vorell
