#pragma once

#include "VorellCore/Shell/TrashFailureText.h"
#include "VorellCore/Sidecars/CaptureItem.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace Vorell {

class AppQuitting;
class CommandParts;

// Moves captures to the Trash at the library's and the editor's request: the editor lets the
// capture go first, a quit under way refuses, and every attempt ends in a notice. Main thread only.
class CaptureTrashing : public QObject {
  Q_OBJECT

public:
  // What a move to the Trash came to: moved, failed, or nothing to report.
  struct TrashOutcome {
    enum class Case { moved, failed, nothingToReport };
    Case kind = Case::moved;
    std::optional<TrashError> error;
  };
  // Moves the capture with its own sidecars; the files moved, or why nothing was.
  using TrashMover = std::function<std::variant<std::vector<std::filesystem::path>, TrashError>(const CaptureItem&)>;

  CaptureTrashing(AppQuitting& quitting, CommandParts& parts);
  ~CaptureTrashing() override;

  void trashCapture(const CaptureItem& item);
  void reportTrash(const TrashOutcome& outcome, const CaptureItem& item);

  // `moveCaptureToTrash` by default; tests give their own.
  TrashMover trashMover;
  // Called after every attempt, so the library and the editor's strip show the folder as it is.
  std::function<void()> afterAttempt;

private:
  AppQuitting& quitting_;
  CommandParts& parts_;
};

}  // namespace Vorell
