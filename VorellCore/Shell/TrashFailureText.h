#pragma once

#include "VorellCore/Phrases/InterfaceLanguage.h"
#include "VorellCore/Sidecars/CaptureSidecars.h"

#include <string>
#include <variant>

namespace Vorell {

// Why the editor side refuses to let a capture go to the Trash. The editor centre names it
// as its own `RemovalRefusal` once it exists.
enum class RemovalRefusal { quitting };

// Why moving a capture to the Trash failed: a refusal, a folder scan that could not decide, or
// another error given by its text.
using TrashError = std::variant<RemovalRefusal, CaptureSidecars::ScanFailure, std::string>;

struct TrashFailureText {
  bool isRefusal = false;
  std::string text;
  bool operator==(const TrashFailureText&) const = default;
};

// The notice of a failed move to the Trash.
TrashFailureText trashFailureText(const TrashError& error, bool hasOpenLeavePrompt, InterfaceLanguage language);

// The refusal while a quit runs: it waits for work, or for an answer to a question.
std::string quittingRefusalText(bool waitsForAnswer, InterfaceLanguage language);

}  // namespace Vorell
