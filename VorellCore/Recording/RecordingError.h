#pragma once

#include "VorellCore/Phrases/InterfaceLanguage.h"

#include <string>

namespace Vorell {

// The recorder's own failures. Their texts follow the interface language of the moment they
// are asked for; the coordinator shows them after "Recording failed: ".
class RecordingError {
public:
  enum class Case { cannotWrite, displayNotFound, nothingRecorded };

  // The movie file could not be begun or finished; the reason is a finished text.
  static RecordingError cannotWrite(std::string reason) { return RecordingError(Case::cannotWrite, std::move(reason)); }
  static RecordingError displayNotFound() { return RecordingError(Case::displayNotFound, {}); }
  // No screen frame was written before Stop.
  static RecordingError nothingRecorded() { return RecordingError(Case::nothingRecorded, {}); }
  // The reason to give when the writer has none of its own.
  static std::string unknownReason();

  Case kind() const { return case_; }
  const std::string& reason() const { return reason_; }

  std::string errorDescription() const;
  std::string errorDescription(InterfaceLanguage language) const;

  friend bool operator==(const RecordingError&, const RecordingError&) = default;

private:
  RecordingError(Case kind, std::string reason) : case_(kind), reason_(std::move(reason)) {}

  Case case_;
  std::string reason_;
};

// A take kept only up to the last moment the file could be written: the movie plays to there.
struct RecordingCutShort {
  double keptSeconds = 0;
  // Why writing stopped, a finished text.
  std::string reason;

  // The warning shown instead of the plain "Recorded" notice.
  std::string warning() const;
  std::string warning(InterfaceLanguage language) const;

  friend bool operator==(const RecordingCutShort&, const RecordingCutShort&) = default;
};

}  // namespace Vorell
