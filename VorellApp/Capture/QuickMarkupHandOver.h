#pragma once

#include "VorellApp/Editor/EditorDeparture.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Vorell {

class QuickMarkup;

// How the quick mark-up sheet hands its document to the editor: marks not kept yet go on in
// the editor while the sheet is locked and put away, and it comes back when the editor does not
// take them; before a quit, the editor's review of those marks, asked once however many quit
// steps wait for it. A review asked while a hand-over runs waits for its answer. Main thread
// only.
class QuickMarkupHandOver {
public:
  explicit QuickMarkupHandOver(QuickMarkup& sheet) : sheet_(sheet) {}

  // Puts the sheet away and hands the document to the editor; tells why when nobody can take it.
  void transferToEditor();
  bool transferInFlight() const { return transfer_.has_value(); }

  // Whether the sheet holds marks not kept yet that the quit's review does not cover.
  bool hasUnsavedMarks();
  // The quit begins: the text being typed and a waiting reload are settled, and the sheet is
  // locked and put away.
  void beginQuitReview();
  // Has the unkept marks reviewed; `continuation` is told whether the quit may go on.
  void reviewForQuit(std::function<void(bool)> continuation);
  // The quit was cancelled: the sheet comes back as it was, unless it ended or is handed over.
  void cancelQuitReview();
  bool quitReviewUnderWay() const { return quitReview_ != nullptr; }

private:
  void transferFinished(bool ok, const QUuid& id);
  void continueQuitReview(const std::shared_ptr<EditorQuitReview>& review);
  void quitReviewAnswered(bool answer, const std::shared_ptr<EditorQuitReview>& review);
  void finishQuitReview(bool answer, const std::shared_ptr<EditorQuitReview>& review);

  QuickMarkup& sheet_;
  std::optional<QUuid> transfer_;
  std::vector<QPointer<QWidget>> transferVisibleWindows_;
  std::shared_ptr<EditorQuitReview> quitReview_;
  std::vector<QPointer<QWidget>> quitVisibleWindows_;
  std::shared_ptr<EditorQuitReview> pendingQuitReview_;
  bool quitReviewInFlight_ = false;
  std::vector<std::function<void(bool)>> quitCompletions_;
};

}  // namespace Vorell
