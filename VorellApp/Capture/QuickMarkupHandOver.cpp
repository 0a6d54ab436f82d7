/*
 * Passes the sheet's document to the editor, or has its unkept marks reviewed before a quit,
 * through callbacks the owner sets and answers in its own time. Both paths lock the sheet, note
 * which windows were visible, then put them away. They can overlap: a review asked during a
 * transfer is parked until the editor answers, and is then answered true if the document was taken
 * or continued if it was refused. Answers are matched by the transfer's id or the review object,
 * so an outdated one settles nothing.
 */
#include "VorellApp/Capture/QuickMarkupHandOver.h"

#include "VorellApp/Capture/QuickMarkup.h"
#include "VorellApp/Interface/HoverTip.h"
#include "VorellCore/Log/Log.h"

#include <utility>

namespace Vorell {

// --- Handing over to the editor ---------------------------------------------------------------

void QuickMarkupHandOver::transferToEditor() {
  if (!sheet_.onTransfer) {
    sheet_.noticeError(EditorError::unkeptChanges(), NoticeKind::failure, 6);
    return;
  }
  // The answer must bring back this id while transfer_ still holds it. The first answer clears
  // transfer_, so a repeated or outdated one does nothing.
  const QUuid id = QUuid::createUuid();
  transfer_ = id;
  sheet_.setLocked(true);
  HoverTip::shared().hide();
  // Read before the windows go off the screen, because a refusal shows exactly this list again.
  transferVisibleWindows_ = sheet_.windows_->visible();
  sheet_.windows_->takeOffScreen();
  std::weak_ptr<QuickMarkup> weak = sheet_.weak_from_this();
  sheet_.onTransfer(sheet_.document_, [weak, id](bool ok) {
    if (auto sheet = weak.lock()) sheet->handOver().transferFinished(ok, id);
  });
}

void QuickMarkupHandOver::transferFinished(bool ok, const QUuid& id) {
  if (!transfer_ || *transfer_ != id || sheet_.isOver_) return;
  transfer_.reset();
  // Ending the sheet can make its owner release it, and this object with it; the local reference
  // keeps both alive until the return.
  const auto keep = sheet_.shared_from_this();
  const std::vector<QPointer<QWidget>> visible = std::exchange(transferVisibleWindows_, {});
  const std::shared_ptr<EditorQuitReview> waiting = std::exchange(pendingQuitReview_, nullptr);
  if (ok) {
    sheet_.end(QuickMarkup::Outcome::toEditor);
    if (waiting) finishQuitReview(true, waiting);
    return;
  }
  sheet_.wireCallbacks();
  sheet_.setLocked(quitReview_ != nullptr);
  sheet_.canvas_->model().reloadMarks();
  sheet_.toolbar_->refresh();
  if (waiting && waiting == quitReview_) {
    continueQuitReview(waiting);
    return;
  }
  // A quit still holds the sheet without a parked review, so it stays put away; cancelQuitReview
  // shows it again.
  if (quitReview_) return;
  if (!visible.empty() && sheet_.sources_.comeForward) sheet_.sources_.comeForward();
  sheet_.windows_->showAgain(visible, sheet_.canvas_);
}

// --- Quitting ---------------------------------------------------------------------------------

bool QuickMarkupHandOver::hasUnsavedMarks() {
  if (sheet_.isOver_) return false;
  // Text still being typed is committed first, or the check below would miss it.
  sheet_.canvas_->model().commitTextEditing();
  EditorDocument& document = *sheet_.document_;
  if (!document.hasUnkeptChanges()) return false;
  if (!quitReview_) return true;
  return !quitReview_->covers(document);
}

void QuickMarkupHandOver::beginQuitReview() {
  if (sheet_.isOver_ || quitReview_) return;
  sheet_.canvas_->model().commitTextEditing();
  sheet_.reload_->reloadChangedFiles();
  quitReview_ = std::make_shared<EditorQuitReview>();
  // During a transfer the windows are already off the screen, so the transfer's list is what a
  // cancelled quit has to restore.
  quitVisibleWindows_ = transfer_ ? transferVisibleWindows_ : sheet_.windows_->visible();
  sheet_.setLocked(true);
  HoverTip::shared().hide();
  sheet_.windows_->takeOffScreen();
}

void QuickMarkupHandOver::reviewForQuit(std::function<void(bool)> continuation) {
  if (sheet_.isOver_) {
    continuation(true);
    return;
  }
  beginQuitReview();
  quitCompletions_.push_back(std::move(continuation));
  if (!transfer_) {
    continueQuitReview(quitReview_);
  } else {
    pendingQuitReview_ = quitReview_;
  }
}

void QuickMarkupHandOver::continueQuitReview(const std::shared_ptr<EditorQuitReview>& review) {
  // With two reviewForQuit calls in a row, the first opens the review and the second stops here,
  // its continuation already queued; the one answer then calls both.
  if (review != quitReview_ || quitReviewInFlight_) return;
  const std::shared_ptr<EditorDocument>& document = sheet_.document_;
  if (!document->hasUnkeptChanges() || review->covers(*document)) {
    finishQuitReview(true, review);
    return;
  }
  if (!sheet_.onQuitReview) {
    // Marks nobody has looked at are never dropped by a quit.
    log("markup: no review of unkept marks can be opened; the quit waits");
    finishQuitReview(false, review);
    return;
  }
  quitReviewInFlight_ = true;
  std::weak_ptr<QuickMarkup> weak = sheet_.weak_from_this();
  sheet_.onQuitReview(document, review, [weak, review](bool answer) {
    if (auto sheet = weak.lock()) sheet->handOver().quitReviewAnswered(answer, review);
  });
}

void QuickMarkupHandOver::quitReviewAnswered(bool answer, const std::shared_ptr<EditorQuitReview>& review) {
  if (sheet_.isOver_) return;
  sheet_.wireCallbacks();
  if (review != quitReview_) return;
  quitReviewInFlight_ = false;
  finishQuitReview(answer, review);
}

void QuickMarkupHandOver::finishQuitReview(bool answer, const std::shared_ptr<EditorQuitReview>& review) {
  if (review != quitReview_) return;
  // The member list is emptied before the calls, so a completion that queues another or cancels
  // the review does not alter the vector being walked.
  for (auto& completion : std::exchange(quitCompletions_, {})) completion(answer);
}

void QuickMarkupHandOver::cancelQuitReview() {
  if (!quitReview_) return;
  quitReview_.reset();
  pendingQuitReview_.reset();
  // Continuations still waiting are dropped without being called.
  quitCompletions_.clear();
  quitReviewInFlight_ = false;
  const std::vector<QPointer<QWidget>> visible = std::exchange(quitVisibleWindows_, {});
  if (sheet_.isOver_) return;
  sheet_.wireCallbacks();
  // A transfer still running keeps the sheet locked and put away; transferFinished shows it again
  // if the editor refuses.
  sheet_.setLocked(transfer_.has_value());
  if (!transfer_) sheet_.windows_->showAgain(visible, sheet_.canvas_);
}

}  // namespace Vorell
