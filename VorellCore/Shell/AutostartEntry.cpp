/*
 * Writes and reads the desktop entry that starts the program at login. Text passes through two
 * layers on the way out: desktopEntryExecArgument applies the quoting of a command line, then
 * desktopEntryValue the escapes of any entry string, in that order because a launcher undoes them
 * in reverse. autostartEntryStarts goes the other way and judges whether an existing entry is
 * switched on, and autostartEntryPath says where the entry belongs.
 */
#include "VorellCore/Shell/AutostartEntry.h"

#include "VorellCore/Base/Product.h"

#include <QDir>

#include <cstdlib>
#include <string_view>

namespace Vorell {

namespace {

// Any of these forces quotes around an argument. The percent sign is not among them, since it is
// doubled with or without quotes.
constexpr std::string_view reservedCharacters = " \t\n\"'\\><~|&;$*?#()`";

}  // namespace

std::string desktopEntryValue(const std::string& text) {
  std::string escaped;
  // Going byte by byte is sound for UTF-8, where no byte of a multibyte character equals one of
  // these ASCII characters.
  for (char character : text) {
    switch (character) {
      case '\\':
        escaped += "\\\\";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\t':
        escaped += "\\t";
        break;
      case '\r':
        escaped += "\\r";
        break;
      default:
        escaped += character;
    }
  }
  return escaped;
}

std::string windowClass() {
  return Product::name;
}

std::string desktopEntryExecArgument(const std::string& argument) {
  // An empty argument is quoted too, as it would otherwise vanish from the command line.
  const bool quoted = argument.empty() || argument.find_first_of(reservedCharacters) != std::string::npos;
  std::string written;
  if (quoted) written += '"';
  for (char character : argument) {
    if (character == '%') {
      written += "%%";
    } else if (quoted && (character == '"' || character == '`' || character == '$' || character == '\\')) {
      written += '\\';
      written += character;
    } else {
      written += character;
    }
  }
  if (quoted) written += '"';
  // Backslashes added for the quoting are doubled here. The argument a$b first becomes "a\$b" in
  // quotes and is written as "a\\$b"; a single backslash in the argument ends up as four.
  return desktopEntryValue(written);
}

std::string autostartExecValue(const std::filesystem::path& program) {
  const std::string path = program.string();
  // With a percent sign the path goes to sh -c as its $0, and exec puts the program in the shell's
  // place. The quotes around $0 keep a path with spaces in one piece.
  if (path.find('%') == std::string::npos) return desktopEntryExecArgument(path);
  // Launchers expand "%%" to "%" only when they start the entry; GLib looks the unexpanded
  // first word up as a program before that and refuses the entry when it is not found. A shell
  // that runs its first argument keeps the doubled percent out of the first word.
  return desktopEntryExecArgument("/bin/sh") + " -c " + desktopEntryExecArgument("exec \"$0\"") + " " +
         desktopEntryExecArgument(path);
}

std::string autostartEntryText(const std::string& name, const std::filesystem::path& program) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" +
         desktopEntryValue(name) +
         "\n"
         "Exec=" +
         autostartExecValue(program) +
         "\n"
         "StartupWMClass=" +
         desktopEntryValue(windowClass()) +
         "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

bool autostartEntryStarts(std::string_view text) {
  const auto trimmed = [](std::string_view part) {
    while (!part.empty() && (part.front() == ' ' || part.front() == '\t')) part.remove_prefix(1);
    while (!part.empty() && (part.back() == ' ' || part.back() == '\t' || part.back() == '\r')) part.remove_suffix(1);
    return part;
  };
  bool inMainGroup = false;
  while (!text.empty()) {
    // On a last line without a newline, end is npos: substr takes the whole rest and text becomes
    // empty, which ends the loop.
    const std::size_t end = text.find('\n');
    const std::string_view line = trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.starts_with('[')) {
      // Each group header sets this anew, so the same keys in another group, such as an action's,
      // don't count.
      inMainGroup = line == "[Desktop Entry]";
      continue;
    }
    const std::size_t equals = line.find('=');
    if (!inMainGroup || line.starts_with('#') || equals == std::string_view::npos) continue;
    const std::string_view key = trimmed(line.substr(0, equals));
    const std::string_view value = trimmed(line.substr(equals + 1));
    // One such line settles it, whatever follows. The comparison is exact and case-sensitive, and
    // a text with neither line, even an empty one, counts as starting.
    if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false")) return false;
  }
  return true;
}

std::filesystem::path autostartEntryPath(const std::string& bundleIdentifier) {
  std::filesystem::path config;
  // An empty variable fails the slash test as well and falls back to the home folder.
  if (const char* home = std::getenv("XDG_CONFIG_HOME"); home != nullptr && home[0] == '/') {
    config = home;
  } else {
    config = std::filesystem::path(QDir::homePath().toStdString()) / ".config";
  }
  // The ending is appended, not set as an extension, because identifiers contain dots: a.b becomes
  // a.b.desktop.
  return config / "autostart" / (bundleIdentifier + ".desktop");
}

}  // namespace Vorell
