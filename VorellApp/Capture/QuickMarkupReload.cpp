/*
 * Collects marks reported along with an outside change to the capture's files, and later swaps in
 * a freshly opened document carrying them. Reports arriving before the reopening merge into one
 * pending list behind one scheduled turn. Whenever the fresh document cannot be used, the marks go
 * onto the document already on show, so they stay with the sheet either way.
 */
#include "VorellApp/Capture/QuickMarkupReload.h"

#include "VorellApp/Capture/QuickMarkup.h"
#include "VorellApp/Timing/RunAfterDelay.h"
#include "VorellCore/Phrases/PhraseChooser.h"

#include <algorithm>
#include <utility>

namespace Vorell {

namespace {

// Marks are matched by id and the known ones keep their place. Known 1, 2 with added 2, 3, 3 gives
// 1, 2, 3, since each mark is checked against the growing list.
std::vector<SharedAnnotation> withoutRepeats(std::vector<SharedAnnotation> known,
                                             const std::vector<SharedAnnotation>& added) {
  for (const SharedAnnotation& mark : added) {
    const bool listed = std::any_of(known.begin(), known.end(),
                                    [&](const SharedAnnotation& other) { return other->id() == mark->id(); });
    if (!listed) known.push_back(mark);
  }
  return known;
}

// Compares ids only, not contents; with nothing wanted the answer is true.
bool holdsEveryMark(const std::vector<SharedAnnotation>& marks, const std::vector<SharedAnnotation>& wanted) {
  return std::all_of(wanted.begin(), wanted.end(), [&](const SharedAnnotation& mark) {
    return std::any_of(marks.begin(), marks.end(),
                       [&](const SharedAnnotation& other) { return other->id() == mark->id(); });
  });
}

}  // namespace

void QuickMarkupReload::filesChangedElsewhere(HeldCapture::Standing standing,
                                              const std::vector<SharedAnnotation>& marks) {
  switch (standing) {
    case HeldCapture::Standing::asHeld:
      return;
    case HeldCapture::Standing::changedElsewhere: {
      pendingAdditions_ = withoutRepeats(std::move(pendingAdditions_), marks);
      if (reloadScheduled_) return;
      reloadScheduled_ = true;
      // Never inside the document's own callback: the reopen waits for the next turn.
      std::weak_ptr<QuickMarkup> weak = sheet_.weak_from_this();
      runAfterDelay(0, [weak] {
        // The flag is checked again because reloadChangedFiles may have run before this turn, as
        // when a quit begins, leaving nothing to do.
        auto sheet = weak.lock();
        if (sheet && sheet->reload().reloadScheduled()) sheet->finish(QuickMarkup::Outcome::toEditor);
      });
      return;
    }
    case HeldCapture::Standing::inConflict:
      sheet_.noticeError(EditorError::inConflict(), NoticeKind::failure, 6);
      return;
    case HeldCapture::Standing::temporarilyUnavailable:
      sheet_.temporarilyUnavailable();
      return;
  }
}

bool QuickMarkupReload::reloadChangedFiles() {
  if (!reloadScheduled_) return false;
  // Committed while the flag still stands: if this makes the document report another change, its
  // marks join the pending list, taken just below, and no second turn is scheduled.
  sheet_.canvas_->model().commitTextEditing();
  reloadScheduled_ = false;
  const std::vector<SharedAnnotation> additions = std::exchange(pendingAdditions_, {});
  const std::shared_ptr<EditorDocument>& document = sheet_.document_;
  // Reopening would lose the unkept changes, so the additions join them on the current document.
  if (document->hasUnkeptChanges()) {
    document->addAnnotations(additions);
    return true;
  }
  auto next = document->afterInspection(document->inspect());
  if (std::holds_alternative<EditorError>(next)) {
    document->addAnnotations(additions);
    return true;
  }
  auto fresh = std::get<std::shared_ptr<EditorDocument>>(std::move(next));
  // Both identities must be present as well as equal, since two empty ones would also compare
  // equal.
  const bool trusted = document->openedIdentity() && fresh->openedIdentity() &&
                       document->openedIdentity() == fresh->openedIdentity() && !fresh->isFromLaterVersion();
  if (!trusted) {
    document->addAnnotations(additions);
    return true;
  }
  if (!additions.empty()) {
    PictureEdit edit = fresh->history().current;
    edit.annotations = withoutRepeats(std::move(edit.annotations), additions);
    fresh->apply(edit);
    // The additions are looked up in the fresh history after applying; if even one is missing, the
    // current document stays and receives them all.
    if (!holdsEveryMark(fresh->history().current.annotations, additions)) {
      document->addAnnotations(additions);
      return true;
    }
  }
  if (fresh != document) sheet_.replaceDocument(fresh);
  // The reference reads the sheet's own pointer, so after a replacement this asks the document now
  // held. Unkept changes there end the call without the notice.
  if (document->hasUnkeptChanges()) return true;
  sheet_.notice(
      QString::fromStdString(
          additions.empty()
              ? phrase("沒有做：這個擷取的檔案在別處被改過，已照現在的樣子重新打開。看過再試一次",
                       "Not done: this capture's files were changed elsewhere, so it was opened again as they now "
                       "are. Look it over and try again",
                       currentInterfaceLanguage())
              : phrase("這個擷取的檔案在別處被改過，已照現在的樣子重新打開，剛才加的標註也加了上去。看過再繼續",
                       "This capture's files were changed elsewhere, so it was opened again as they now are, and "
                       "the marks just added were put on it too. Look it over and go on",
                       currentInterfaceLanguage())),
      NoticeKind::warning, 5);
  return true;
}

}  // namespace Vorell
