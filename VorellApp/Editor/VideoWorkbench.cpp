/*
 * Ties the video session to the timeline, the playback, the tool bar and the floating panels. User
 * actions arrive through the timeline's callbacks and are passed to the helper that handles them;
 * changes come back through refreshControls(), which brings the whole interface up to date from
 * the session and then calls onChange. Before a scrub moves the picture, checkShownSession() makes
 * sure the files still stand as held and the playback is current. The helpers keep a reference to
 * this object, so they are created with it and stopped in its destructor.
 */
#include "VorellApp/Editor/VideoWorkbench.h"

#include "VorellApp/Editor/StretchNote.h"
#include "VorellApp/Editor/VideoBubbleFrames.h"
#include "VorellApp/Editor/VideoFilmstrip.h"
#include "VorellApp/Editor/VideoLoading.h"
#include "VorellApp/Editor/VideoPlayback.h"
#include "VorellApp/Editor/VideoStanding.h"
#include "VorellApp/Editor/VideoTimelineKeys.h"
#include "VorellApp/Editor/VideoTimelineView.h"
#include "VorellApp/Editor/VideoToolBarButtons.h"
#include "VorellApp/Editor/VideoViews.h"
#include "VorellApp/Editor/TimelinePanels.h"
#include "VorellApp/Editor/VideoStage.h"
#include "VorellApp/Interface/GlassButton.h"
#include "VorellApp/Interface/GlassPanel.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellApp/Interface/Screens.h"
#include "VorellCore/Interface/InterfaceColors.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Settings/SettingsStore.h"
#include "VorellCore/Video/VideoSaveNames.h"

#include <QPointer>

#include <algorithm>

namespace Vorell {

// --- Construction --------------------------------------------------------------------------------

VideoWorkbench::VideoWorkbench(SettingsStore* settings, QObject* parent)
    : QObject(parent),
      settings_(settings),
      toolBar_(*this),
      keys_(*this),
      filmstrip_(std::make_unique<VideoFilmstrip>(*this)),
      bubbles_(std::make_unique<VideoBubbleFrames>(*this)),
      loader_(std::make_unique<VideoLoading>(*this)),
      standing_(std::make_unique<VideoStanding>(*this)),
      playback_(std::make_unique<VideoPlayback>(*this)) {
  // A window may own the views and outlive the workbench, so the callbacks hold a QPointer and do
  // nothing once it is null.
  QPointer<VideoWorkbench> self(this);
  views_ = std::make_unique<VideoViews>(
      [self] {
        if (self) self->playback_->togglePlay();
      },
      [self] {
        if (self) self->showHowToChoose();
      });
  // The order matters from here: the wiring needs timeline_, and refreshControls() uses the views,
  // the tool bar buttons and the helpers, so it comes last.
  timeline_ = views_->timeline();
  toolBar_.build();
  wireTimeline();
  refreshControls();
}

VideoWorkbench::~VideoWorkbench() {
  *alive_ = false;
  filmstrip_->cancel();
  loader_->stop(false);
  // The panels go while the timeline they are placed over still exists; views_ is released after
  // them, with the helpers still alive.
  hidePanels(true);
  views_.reset();
}

void VideoWorkbench::wireTimeline() {
  QPointer<VideoWorkbench> self(this);
  timeline_->onScrub = [self](double time) {
    if (!self) return;
    VideoPlayback& playback = *self->playback_;
    playback.pause();
    // The check may render again at the timeline's old position, so the new time is set and sought
    // after it. If the check fails, the scrub moves nothing here.
    if (!self->checkShownSession(true)) {
      self->timeline_->setPosition(time);
      playback.seekExactly(time);
      playback.showTime();
    }
    playback.refreshButton();
  };
  timeline_->onSelect = [self](std::optional<VideoEdit::Stretch> stretch) {
    if (!self) return;
    // Clearing the selection does not pause; choosing or adjusting a stretch does. Either way the
    // refresh below also places or hides the stretch note.
    if (stretch) self->playback_->pause();
    self->refreshControls();
  };
  timeline_->onHover = [self](std::optional<double> time) {
    if (self) self->bubbles_->show(time);
  };
  timeline_->onKey = [self](VideoTimelineView::Key key) {
    if (self) self->keys_.handleKey(key);
  };
  timeline_->onUndo = [self] {
    if (self && self->undo) self->undo();
  };
  timeline_->onRedo = [self] {
    if (self && self->redo) self->redo();
  };
  timeline_->onRestore = [self](int index) {
    if (self) self->keys_.restoreFromTimeline(index);
  };
  timeline_->onHold = [self](bool held) {
    if (self) self->playback_->hold(held);
  };
  timeline_->onPress = [self] {
    if (!self) return;
    self->playback_->pause();
    self->playback_->refreshButton();
  };
  timeline_->onResize = [self] {
    if (!self) return;
    // The note sits at an x worked out from the timeline's width, so a resize moves it.
    self->placeStretchNote();
    self->filmstrip_->refitLater();
  };
}

// --- State ---------------------------------------------------------------------------------------

bool VideoWorkbench::hasPictureOnShow() const {
  return session_ && session_->hasPicture();
}

double VideoWorkbench::editedLength() const {
  return session_ ? session_->currentEdit().editedDuration(session_->duration()) : 0;
}

bool VideoWorkbench::hasEdits() const {
  return session_ && !session_->currentEdit().isOriginal();
}

// With no session the answer is yes. With one, editing needs a sharing state that is known and
// false: a missing record, an empty lastKnown and a lastKnown of true all refuse.
bool VideoWorkbench::canEdit() const {
  if (!session_) return true;
  if (session_->isFromLaterVersion()) return false;
  const auto& sharing = session_->captureFiles().sharingAtOpen();
  if (!sharing) return false;
  // lastKnown is tested and read under one lock, so it cannot change between the two for anyone
  // who takes the same lock.
  std::lock_guard lock(sharing->lock);
  return sharing->lastKnown.has_value() && !*sharing->lastKnown;
}

// Without a session this gives no picture, no sound and an original, yet editable stays true;
// rules that need a video must look at hasPicture as well.
VideoWorkbench::ControlState VideoWorkbench::controlState() const {
  ControlState state;
  state.hasPicture = hasPictureOnShow();
  state.isSaving = isSaving_;
  state.editable = canEdit();
  state.hasSound = session_ && session_->hasSound();
  state.removesSound = session_ && session_->currentEdit().removesSound;
  state.isOriginal = !session_ || session_->currentEdit().isOriginal();
  return state;
}

void VideoWorkbench::setSaving(bool saving) {
  if (isSaving_ == saving) return;
  isSaving_ = saving;
  refreshControls();
}

void VideoWorkbench::setLocked(bool locked) {
  const bool was = isLocked_;
  isLocked_ = locked;
  // The refresh depends on the value before the call: going from true to false refreshes the
  // controls, going from false to true just stores the flag.
  if (was) refreshControls();
}

// --- Controls ------------------------------------------------------------------------------------

void VideoWorkbench::refreshControls() {
  playback_->refreshButton();
  playback_->showTime();
  views_->playButton()->setEnabled(hasPictureOnShow());
  toolBar_.refresh();
  timeline_->setEditable(canEdit());
  timeline_->update();
  timeline_->updateToolTips();
  // The hover bubble and the stretch note do not show together. A bubble on show is shown again at
  // the same hover time, so that it follows the new state; otherwise the note gets its turn.
  if (bubbles_->isShowing() && timeline_->hover()) {
    bubbles_->show(timeline_->hover());
  } else {
    placeStretchNote();
  }
  // Called last, so a listener finds the controls already up to date.
  if (onChange) onChange();
}

void VideoWorkbench::tell(const QString& text, NoticeKind kind, double seconds) {
  MessagePlace place = MessagePlace::bottom();
  // madeStage() rather than stage(), so that a notice does not create the stage. With no stage, or
  // one in a hidden window, the notice stays at the bottom.
  const VideoStage* stage = views_->madeStage();
  if (stage && stage->window() != nullptr && stage->window()->isVisible()) {
    // Notices are placed in placement space (bottom-left, from the primary screen's corner).
    const QPoint corner = stage->mapToGlobal(QPoint(0, 0));
    place = MessagePlace::atTopOf(currentPlacementScreens().toPlacement(QRectF(corner, QSizeF(stage->size()))));
  }
  if (onTell) {
    onTell(text, kind, place, seconds);
  } else {
    showNotice(text, kind, place, seconds);
  }
}

void VideoWorkbench::tellAtBottom(const QString& text, NoticeKind kind, double seconds) {
  if (onTell) {
    onTell(text, kind, MessagePlace::bottom(), seconds);
  } else {
    showNotice(text, kind, MessagePlace::bottom(), seconds);
  }
}

void VideoWorkbench::showHowToChoose() {
  if (!hasPictureOnShow()) return;
  timeline_->showHowTo();
  tell(VideoControls::howToText(), NoticeKind::info, 5);
}

void VideoWorkbench::offerHowTo() {
  if (!canEdit() || settings_ == nullptr || settings_->shownHowToChooseAStretch()) return;
  // Stored before the hint is shown, so the offer is made once. Call this with a picture on show,
  // since showHowToChoose() returns early without one.
  settings_->setShownHowToChooseAStretch(true);
  showHowToChoose();
}

bool VideoWorkbench::isStillAsHeld(bool announce) {
  // More than a question: the check can show a notice, clear the player or render the edit again.
  return !checkShownSession(announce).has_value();
}

// An empty result means the caller may go on: the files stand as held and the playback matches the
// edit. Any error means it should stop; the cases for a changed standing have by then been passed
// to standing_.
std::optional<EditorError> VideoWorkbench::checkShownSession(bool announce) {
  if (!session_) return EditorError::sourceUnavailable();
  const VideoSession::Inspection inspection = session_->inspect();
  // A source that is gone empties player and timeline. Other refusals are not handled here and
  // fall through to the standing.
  if (inspection.refusal && inspection.refusal->kind() == EditorError::Case::sourceUnavailable) {
    clearPlayer(false, 0);
    tell(errorWords(*inspection.refusal), NoticeKind::warning, 3);
    return EditorError::sourceUnavailable();
  }
  switch (inspection.standing) {
    case Standing::temporarilyUnavailable:
      standing_->show(inspection.standing, announce, timeline_->position());
      return EditorError::temporarilyUnavailable();
    case Standing::changedElsewhere:
      standing_->show(inspection.standing, announce, timeline_->position());
      return EditorError::changedElsewhere();
    case Standing::inConflict:
      standing_->show(inspection.standing, announce, timeline_->position());
      return EditorError::inConflict();
    case Standing::asHeld:
      break;
  }
  // The files are as held again, so the notices are forgotten.
  standing_->forgetUnavailableNotice();
  standing_->forgetHeldCutsWarning();
  if (playback_->isCurrent()) return std::nullopt;
  if (playback_->render(timeline_->position())) return std::nullopt;
  return EditorError::sourceUnavailable();
}

void VideoWorkbench::clearPlayer(bool keepTimeline, double position) {
  playback_->clear();
  filmstrip_->stop();
  bubbles_->dropFrames();
  hidePanels(false);
  if (keepTimeline && session_) {
    const double length = editedLength();
    timeline_->setLength(length);
    // Keeps the playhead within the edited length: with a length of 10, a position of 12 becomes
    // 10 and -1 becomes 0.
    timeline_->setPosition(std::min(std::max(position, 0.0), length));
    timeline_->setMarks(session_->currentEdit().cutMarkTimes(session_->duration()));
  } else {
    emptyTimeline();
  }
  timeline_->update();
  timeline_->updateToolTips();
}

void VideoWorkbench::emptyTimeline() {
  timeline_->setLength(0);
  timeline_->setPosition(0);
  timeline_->setSelection(std::nullopt);
  timeline_->setMarks({});
}

void VideoWorkbench::placeStretchNote() {
  const auto& chosen = timeline_->selection();
  const bool bubbleShown = bubbles_->isShowing();
  QWidget* window = timeline_->window();
  if (chosen && hasPictureOnShow() && !bubbleShown && window != nullptr && window->isVisible()) {
    // Made on first need and kept while hidden, until hidePanels(true) drops it.
    if (!stretchNote_) stretchNote_ = std::make_unique<StretchNote>();
    const QString text =
        QString::fromStdString(VideoSaveNames::chosenLengthText(chosen->end - chosen->start, timeline_->length()));
    // Centred on the stretch: from 4 to 10 seconds the text is for a length of 6 and the note
    // points at the x of second 7.
    stretchNote_->show(text, timeline_, timeline_->xForTime((chosen->start + chosen->end) / 2));
    return;
  }
  if (stretchNote_) hideTimelinePanel(stretchNote_->panel());
}

void VideoWorkbench::hidePanels(bool forget) {
  bubbles_->hide(forget);
  if (stretchNote_) hideTimelinePanel(stretchNote_->panel());
  // Without forget the note is merely hidden and can be reused; with it, the next
  // placeStretchNote() makes a new one.
  if (forget) stretchNote_.reset();
}

}  // namespace Vorell
