#pragma once

#include "VorellCore/Commands/Command.h"
#include "VorellCore/Keys/ShortcutAction.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace Vorell {

// Every command in raw-value order.
inline constexpr std::array<Command, 10> allCommands{
    Command::capture, Command::markUp,  Command::delayed, Command::grabText, Command::video,
    Command::editor,  Command::library, Command::folder,  Command::bar,      Command::settings};

// The buttons of the launcher bar, in order; folder and bar are not among them.
inline constexpr std::array<Command, 8> barCommands{Command::capture,  Command::markUp,  Command::delayed,
                                                    Command::grabText, Command::video,   Command::editor,
                                                    Command::library,  Command::settings};

// The command of a raw value 0…9; none for any other number.
std::optional<Command> commandFromRaw(long long raw);
int commandRawValue(Command command);
// The case's name as the log writes it ("grabText").
std::string caseName(Command command);
// The name of the icon its buttons show.
std::string commandSymbolName(Command command);
// Caption and explanation in the interface language of this moment.
std::string commandLabel(Command command);
std::string commandTip(Command command);
// The shortcut whose combination belongs to the command; editor, library, folder and settings have none.
std::optional<ShortcutAction> commandShortcut(Command command);

// The caption of the delayed command while it counts down ("Cancel 3").
std::string commandCancelLabel(int seconds);
// Every caption a command button can show, so that buttons can be as wide as the widest.
std::vector<std::string> allCommandLabels();

}  // namespace Vorell
