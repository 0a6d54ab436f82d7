/*
 * Moves a capture to the Trash on request, but only after the editor has let go of it, and tells
 * the user how it went. While a quit is pending or running the request is refused and whatever
 * holds up the quit is brought forward. Otherwise the editor receives two callbacks, one that does
 * the move and one that hears the end, and both the refusal and the end go through reportTrash().
 */
#include "VorellApp/Shell/CaptureTrashing.h"

#include "VorellApp/Editor/EditorDeparture.h"
#include "VorellApp/Interface/NoticeCenter.h"
#include "VorellApp/Shell/AppQuitting.h"
#include "VorellApp/Shell/CommandParts.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Shell/MoveCaptureToTrash.h"

#include <QPointer>
#include <QString>

#include <string>
#include <utility>

namespace Vorell {

// The real move is only the starting value of trashMover, which can be replaced to move captures
// another way.
CaptureTrashing::CaptureTrashing(AppQuitting& quitting, CommandParts& parts)
    : trashMover(moveCaptureToTrash), quitting_(quitting), parts_(parts) {}

CaptureTrashing::~CaptureTrashing() = default;

void CaptureTrashing::trashCapture(const CaptureItem& item) {
  // Three tests, as the editor's own quit flags are kept apart from the termination's state and
  // either may be set alone.
  if (quitting_.editorQuitPending() || quitting_.editorPreparingToQuit() || quitting_.underWay()) {
    quitting_.quitParts().showQuitBlocker();
    reportTrash({TrashOutcome::Case::failed, TrashError(RemovalRefusal::quitting)}, item);
    return;
  }
  // The editor lets the capture go first, asking about unkept edits; the move happens only
  // once it has.
  QPointer<CaptureTrashing> self(this);
  parts_.letEditorGo(
      item.url,
      [self, item]() -> std::optional<TrashError> {
        // With this object gone the move is not attempted, and the editor is told it was refused
        // for quitting rather than that it succeeded.
        if (!self) return TrashError(RemovalRefusal::quitting);
        auto moved = self->trashMover(item);
        // The result is turned round for the editor: an error means the capture was not moved, and
        // an empty value means it was.
        if (auto* error = std::get_if<TrashError>(&moved)) return std::move(*error);
        return std::nullopt;
      },
      [self, item](const EditorRemovalEnd& end) {
        if (!self) return;
        switch (end.kind) {
          case EditorRemovalEnd::Case::moved:
            self->reportTrash({TrashOutcome::Case::moved, std::nullopt}, item);
            return;
          case EditorRemovalEnd::Case::failed:
            self->reportTrash({TrashOutcome::Case::failed, end.error}, item);
            return;
          case EditorRemovalEnd::Case::nothingToReport:
            self->reportTrash({TrashOutcome::Case::nothingToReport, std::nullopt}, item);
            return;
        }
      });
}

void CaptureTrashing::reportTrash(const TrashOutcome& outcome, const CaptureItem& item) {
  // Returns before afterAttempt too, so that callback runs after a move or a failure, including a
  // refusal during a quit, but not when there is nothing to tell.
  if (outcome.kind == TrashOutcome::Case::nothingToReport) return;
  const InterfaceLanguage language = currentInterfaceLanguage();
  if (outcome.kind == TrashOutcome::Case::moved) {
    const QString name = QString::fromStdString(item.url.filename().string());
    showNotice(phrase(QStringLiteral("已移到垃圾桶：") + name, QStringLiteral("Moved to the Trash: ") + name, language),
               NoticeKind::success, MessagePlace::bottom(), 2.4);
  } else {
    // A failure may arrive without an error, in which case one with an empty text is passed on.
    // The open prompt is reported as well, since the wording depends on it.
    const auto failure = trashFailureText(outcome.error.value_or(TrashError(std::string())),
                                          quitting_.quitParts().hasOpenLeavePrompt(), language);
    // A refusal is shown as a warning because the move was held back on purpose; other errors
    // appear as failures.
    showNotice(QString::fromStdString(failure.text), failure.isRefusal ? NoticeKind::warning : NoticeKind::failure,
               MessagePlace::bottom(), 4);
  }
  if (afterAttempt) afterAttempt();
}

}  // namespace Vorell
