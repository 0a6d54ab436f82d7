#pragma once

#include <filesystem>
#include <string>

namespace Vorell {

// One argument of a desktop entry's Exec key, written so that the launcher reads back
// exactly this text: quoted when it holds a reserved character, with `"`, `` ` ``, `$` and
// `\` escaped inside the quotes, `%` doubled (a lone one would be a field code), and then
// the value escapes of every desktop-entry string applied (backslash, newline, tab,
// carriage return).
std::string desktopEntryExecArgument(const std::string& argument);

// The whole autostart entry that starts the program at login.
std::string autostartEntryText(const std::string& name, const std::filesystem::path& program);

// $XDG_CONFIG_HOME/autostart/<bundle id>.desktop, with ~/.config when the variable is
// unset or not absolute.
std::filesystem::path autostartEntryPath(const std::string& bundleIdentifier);

}  // namespace Vorell
