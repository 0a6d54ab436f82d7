#pragma once

#include "Commands/Command.h"

#include <array>
#include <optional>
#include <string>

namespace Vorell {

// Every command in raw-value order.
inline constexpr std::array<Command, 10> allCommands{Command::capture, Command::markUp,  Command::delayed,
                                                     Command::grabText, Command::video,  Command::editor,
                                                     Command::library,  Command::folder, Command::bar,
                                                     Command::settings};

// The buttons of the launcher bar, in order; folder and bar are not among them.
inline constexpr std::array<Command, 8> barCommands{Command::capture, Command::markUp,  Command::delayed,
                                                    Command::grabText, Command::video,  Command::editor,
                                                    Command::library,  Command::settings};

// The command of a raw value 0…9; none for any other number.
std::optional<Command> commandFromRaw(long long raw);
int commandRawValue(Command command);
// The case's name as the log writes it ("grabText").
std::string caseName(Command command);
// The name of the icon its buttons show.
std::string commandSymbolName(Command command);

}  // namespace Vorell
