#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace Vorell {

// A string value of a desktop entry as written: backslash, newline, tab and carriage return
// escaped, which every value goes through last.
std::string desktopEntryValue(const std::string& text);

// The class part of the windows' WM_CLASS, which a launcher matches an entry's StartupWMClass
// against: Qt takes it from the application name, which the program sets to the product name.
std::string windowClass();

// One argument of a desktop entry's Exec key, written so that the launcher reads back
// exactly this text: quoted when it holds a reserved character, with `"`, `` ` ``, `$` and
// `\` escaped inside the quotes, `%` doubled (a lone one would be a field code), and then
// the value escapes of every desktop-entry string applied (backslash, newline, tab,
// carriage return).
std::string desktopEntryExecArgument(const std::string& argument);

// The Exec value that starts the program with no arguments, in a form both the desktop entry
// rules and GLib's launcher read back as that program, whatever characters its path holds.
std::string autostartExecValue(const std::filesystem::path& program);

// The whole autostart entry that starts the program at login.
std::string autostartEntryText(const std::string& name, const std::filesystem::path& program);

// Whether the desktop starts an autostart entry of this text at login: not when its
// [Desktop Entry] group says Hidden=true or X-GNOME-Autostart-enabled=false, which is how
// the desktops' own settings switch an entry off without removing it.
bool autostartEntryStarts(std::string_view text);

// $XDG_CONFIG_HOME/autostart/<bundle id>.desktop, with ~/.config when the variable is
// unset or not absolute.
std::filesystem::path autostartEntryPath(const std::string& bundleIdentifier);

}  // namespace Vorell
