#pragma once

#include "VorellCore/Phrases/InterfaceLanguage.h"
#include "VorellCore/Recording/RecordingError.h"

#include <optional>
#include <string>

namespace Vorell {

// Why the screen recorder did not start, stopped by itself or could not finish: one of its own
// errors, or the screen or the sound failing it with the system's reason, a finished English
// text. Texts follow the interface language of the moment they are asked for.
class RecorderFailure {
public:
  enum class Kind { recording, screenUnreadable, soundStopped, cancelled };

  static RecorderFailure of(RecordingError error) { return RecorderFailure(Kind::recording, std::move(error), {}); }
  static RecorderFailure screenUnreadable(std::string reason) {
    return RecorderFailure(Kind::screenUnreadable, std::nullopt, std::move(reason));
  }
  static RecorderFailure soundStopped(std::string reason) {
    return RecorderFailure(Kind::soundStopped, std::nullopt, std::move(reason));
  }
  // The start was called off by a cancel while it waited; nothing to tell the user.
  static RecorderFailure cancelled() { return RecorderFailure(Kind::cancelled, std::nullopt, {}); }

  Kind kind() const { return kind_; }
  const std::optional<RecordingError>& recordingError() const { return error_; }
  const std::string& reason() const { return reason_; }

  std::string description() const;
  std::string description(InterfaceLanguage language) const;

  friend bool operator==(const RecorderFailure&, const RecorderFailure&) = default;

private:
  RecorderFailure(Kind kind, std::optional<RecordingError> error, std::string reason)
      : kind_(kind), error_(std::move(error)), reason_(std::move(reason)) {}

  Kind kind_;
  std::optional<RecordingError> error_;
  std::string reason_;
};

}  // namespace Vorell
