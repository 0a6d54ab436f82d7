#pragma once

#include "VorellCore/Commands/Command.h"
#include "VorellCore/Interface/NamedColor.h"
#include "VorellCore/Settings/SettingsStore.h"

#include <optional>
#include <string>

namespace Vorell {

// How a command's button looks at this moment; computed anew at every refresh.
struct CommandLook {
  std::string symbol;
  std::string label;
  // The hover tip and accessibility label, with the keys when there are any.
  std::string tip;
  // The command's current key combination; empty when it has no shortcut.
  std::string keys;
  // When present the button is filled with it and stands out.
  const NamedColor* tint = nullptr;
  // The colour the symbol is drawn in.
  const NamedColor* color = nullptr;
};

// isRecording: a screen recording runs; countdown: the seconds left of a delayed capture.
CommandLook commandLook(Command command, const SettingsStore& settings, bool isRecording, std::optional<int> countdown);
// The colour of the command's symbol when nothing makes it stand out.
const NamedColor& commandTint(Command command);

}  // namespace Vorell
