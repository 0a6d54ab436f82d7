#include "VorellApp/Editor/EditorWindowController.h"

#include "VorellApp/Interface/NoticeKind.h"
#include "VorellApp/Interface/Notices.h"
#include "VorellCore/Phrases/PhraseChooser.h"
#include "VorellCore/Placement/MessagePlacement.h"

namespace Vorell {

// --- Departures ------------------------------------------------------------------------------------

EditorWindowController::Departure::Departure(std::function<void()> run, std::function<void()> refusal)
    : run_(std::move(run)), refusal_(std::move(refusal)) {}

EditorWindowController::Departure::Departure(Departure&& other) noexcept
    : run_(std::exchange(other.run_, nullptr)), refusal_(std::exchange(other.refusal_, nullptr)) {}

EditorWindowController::Departure& EditorWindowController::Departure::operator=(Departure&& other) noexcept {
  if (this != &other) {
    refuse();
    run_ = std::exchange(other.run_, nullptr);
    refusal_ = std::exchange(other.refusal_, nullptr);
  }
  return *this;
}

EditorWindowController::Departure::~Departure() {
  refuse();
}

void EditorWindowController::Departure::run() {
  auto run = std::exchange(run_, nullptr);
  refusal_ = nullptr;
  if (run) run();
}

void EditorWindowController::Departure::refuse() {
  auto refusal = std::exchange(refusal_, nullptr);
  run_ = nullptr;
  if (refusal) refusal();
}

// Leaves the capture on show when nothing of it is unkept; otherwise it stays on show.
void EditorWindowController::startDeparture(Departure departure) {
  if (!document_ || !document_->hasUnkeptChanges()) {
    departure.run();
    return;
  }
  departure.refuse();
  showNotice(QString::fromStdString(EditorError::unkeptChanges().errorDescription(currentInterfaceLanguage())),
             NoticeKind::warning, MessagePlace::bottom(), 5);
}

}  // namespace Vorell
