#pragma once

#include "VorellCore/Commands/CommandLook.h"

#include <QString>

#include <optional>

namespace Vorell {

class GlassButton;

// Gives a command's button its look of this moment: the symbol in its colour and, when the
// command stands out, the fill. `words` are shown beside the symbol when given. The command
// panel and the launcher bar show their commands alike through this.
void showCommandLook(GlassButton& button, const CommandLook& look, const std::optional<QString>& words);

}  // namespace Vorell
